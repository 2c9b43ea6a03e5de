#include "arp_lan_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

void CheckOnArpLan(const TempRoot &root,
                   const std::function<std::string(ArpLan &, StatusListener &)> &body) {
  if (geteuid() != 0) GTEST_SKIP() << "namespaces need root";
  std::string failure = RunOnArpLan(root.Host("/lab"), [&](ArpLan &lan) {
    StatusListener listener;
    return body(lan, listener);
  });
  EXPECT_EQ(failure, "") << "commands:\n"
                         << root.Read("/var/log/commands") << "log:\n"
                         << root.Read("/var/log/messages");
}
