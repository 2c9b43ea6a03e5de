#include "arp_lan_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ipconflict_handle.h"
#include "require.h"

void CheckOnArpLan(const TempRoot &root, const ArpLanBody &body) {
  if (geteuid() != 0) GTEST_SKIP() << "namespaces need root";
  std::string failure = RunOnArpLan(root.Host("/lab"), [&](ArpLan &lan) {
    StatusListener listener;
    return body(lan, listener);
  });
  EXPECT_EQ(failure, "") << "commands:\n"
                         << root.Read("/var/log/commands") << "log:\n"
                         << root.Read("/var/log/messages");
}

void CheckWatchOnArpLan(const TempRoot &root, const char *own, const ArpLanBody &body,
                        const std::function<std::string()> &before) {
  CheckOnArpLan(root, [&](ArpLan &lan, StatusListener &listener) -> std::string {
    REQUIRE(RunProgram({"ip", "addr", "add", std::string(own) + "/24", "dev", "br0"}) == 0,
            "own address");
    std::string prepared = before ? before() : "";
    REQUIRE(prepared.empty(), prepared);
    REQUIRE(CIpConflictHandle::Instance()->StartIpConflictCheck() == 0, "not started");
    usleep(300000);
    std::string result = body(lan, listener);
    CIpConflictHandle::DestroyInstance();
    return result;
  });
}
