// The clock code against SNTP servers of the test's own, in a network
// namespace of its own (the servers listen on port 123 of loopback
// addresses there): the first synchronisation in summer and in winter, a
// later result, a silent first server and automatic time switched off while
// the query retries.
#include "system_time_handle.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cfg.h"
#include "child_process.h"
#include "config_keys.h"
#include "fake_sntp_server.h"
#include "file_handle.h"
#include "message_handle.h"
#include "ntp_handle.h"
#include "status_listener.h"
#include "temp_root.h"
#include "unique_fd.h"
#include "vzlog.h"
#include "wall_time.h"

extern char **environ;

namespace {

std::string LoopbackUp() {
  if (unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
  UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq req = {};
  snprintf(req.ifr_name, sizeof req.ifr_name, "lo");
  if (!sock.ok() || ioctl(sock.get(), SIOCGIFFLAGS, &req) != 0) return "lo flags";
  req.ifr_flags |= IFF_UP;
  if (ioctl(sock.get(), SIOCSIFFLAGS, &req) != 0) return "lo up failed";
  return "";
}

using Answer = FakeSntpServer::Answer;
constexpr int kNtpPort = 123;

int64_t Micros(long seconds) { return static_cast<int64_t>(seconds) * 1000000; }

// chronyd serving its local clock on 127.0.0.1:123 of the namespace it is
// started in, never controlling a clock itself (-x); its files stay in dir.
class Chronyd {
 public:
  explicit Chronyd(const std::string &dir) {
    std::string conf = dir + "/chrony.conf";
    FILE *f = fopen(conf.c_str(), "we");
    if (!f) return;
    fprintf(f,
            "local stratum 1\nallow 127.0.0.0/8\nbindaddress 127.0.0.1\nport 123\ncmdport 0\n"
            "bindcmdaddress %s/chronyd.sock\npidfile %s/chronyd.pid\ndriftfile %s/drift\n",
            dir.c_str(), dir.c_str(), dir.c_str());
    fclose(f);
    std::string log = dir + "/chronyd.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char *argv[] = {"chronyd", "-x", "-d", "-u", "root", "-f", conf.c_str(), nullptr};
    if (posix_spawn(&pid_, kPath, &actions, nullptr, const_cast<char **>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Chronyd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  static bool Installed() { return access(kPath, X_OK) == 0; }

 private:
  static constexpr const char *kPath = "/usr/sbin/chronyd";
  pid_t pid_ = -1;
};

#define REQUIRE(cond, text) \
  do {                      \
    if (!(cond)) return std::string(text) + " (" #cond ")"; \
  } while (0)

class SystemTimeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { vz_log_reset_level(7); }

  // Section 9 for automatic time with the zone Europe/Berlin (rule by zone).
  static void Settings(const char *server1, const char *server2) {
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER1, server1);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER2, server2);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+1:00");
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE_NAME, "Europe/Berlin");
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_DST_MODE, 2);
    CMessageHandle::Instance();
    CFileHandle::Instance();
    CSystemTimeHandle::Instance()->LoadTimeSettings();
  }
  // Work ticks every 10 ms until the clock journal has `lines` lines.
  std::vector<long> TickUntilSettings(size_t lines, int timeout_ms = 6000) {
    WaitFor(
        [&] {
          CSystemTimeHandle::Instance()->HandleTimerBase();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return root_.Lines("/var/log/clock").size() >= lines;
        },
        timeout_ms);
    std::vector<long> out;
    for (const std::string &line : root_.Lines("/var/log/clock")) out.push_back(atol(line.c_str()));
    return out;
  }
  bool Logged(const std::string &text) {
    return root_.Read("/var/log/messages").find(text) != std::string::npos;
  }
  static int Status(int key) { return cfg_get_int(CONFIG_SECTION_STATUS, key, -1); }
  // Runs the case in a child with its own network namespace.
  void InNamespace(const std::function<std::string()> &body) {
    std::string failure = RunInChild([&]() -> std::string {
      ForceDaylightSavingZone();
      std::string up = LoopbackUp();
      if (!up.empty()) return up;
      return body();
    });
    EXPECT_EQ(failure, "");
  }

  TempRoot root_;
};

TEST_F(SystemTimeE2eTest, FirstSummerSyncSetsClockAndRtcAndAnnouncesItThenLaterOnesAreSilent) {
  InNamespace([&]() -> std::string {
    FakeSntpServer silent("127.0.0.2", kNtpPort, Answer::kSilence, 0);
    FakeSntpServer server("127.0.0.1", kNtpPort, Answer::kGood,
                          Micros(WallSeconds(2024, 7, 1, 10)));
    REQUIRE(silent.bound() && server.bound(), "port 123");
    StatusListener listener;
    Settings("127.0.0.2", "127.0.0.1");
    std::vector<long> set = TickUntilSettings(1);
    REQUIRE(set.size() == 1, "no clock setting");
    // UTC plus the zone offset plus daylight saving.
    REQUIRE(labs(set[0] - WallSeconds(2024, 7, 1, 12)) <= 2, "clock " + WallText(set[0]));
    REQUIRE(silent.requests() >= 1, "server 1 was not asked first");
    REQUIRE(Status(STATUS_KEY_NTP_STATUS) == 1, "29/64");
    REQUIRE(Status(STATUS_KEY_DST_ACTIVE) == 1, "29/65");
    std::string rtc = root_.Read("/var/lib/rtc");
    REQUIRE(rtc.rfind(" 12 1 1 7 24 20\n") != std::string::npos, "RTC " + rtc);
    std::vector<int> states = listener.States();
    REQUIRE(states == (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_NTP_SYNCED}),
            "broadcasts");

    // An address change forces a new cycle; its result is applied silently.
    server.set_time(Micros(WallSeconds(2024, 7, 1, 10, 30)));
    CSystemTimeHandle::Instance()->OnNetworkAddressChanged();
    set = TickUntilSettings(2);
    REQUIRE(set.size() == 2, "no second setting");
    REQUIRE(labs(set[1] - WallSeconds(2024, 7, 1, 12, 30)) <= 2, "clock " + WallText(set[1]));
    REQUIRE(listener.States().size() == 2, "a later result was announced");
    return "";
  });
}

TEST_F(SystemTimeE2eTest, FirstWinterSyncAddsNoDaylightSaving) {
  InNamespace([&]() -> std::string {
    FakeSntpServer server("127.0.0.1", kNtpPort, Answer::kGood,
                          Micros(WallSeconds(2024, 1, 15, 10)));
    REQUIRE(server.bound(), "port 123");
    StatusListener listener;
    Settings("", "127.0.0.1");  // only server 2 is asked
    std::vector<long> set = TickUntilSettings(1);
    REQUIRE(set.size() == 1, "no clock setting");
    REQUIRE(labs(set[0] - WallSeconds(2024, 1, 15, 11)) <= 2, "clock " + WallText(set[0]));
    REQUIRE(Status(STATUS_KEY_NTP_STATUS) == 1, "29/64");
    REQUIRE(Status(STATUS_KEY_DST_ACTIVE) == -1, "29/65 written without a change");
    std::string rtc = root_.Read("/var/lib/rtc");
    REQUIRE(rtc.rfind(" 11 15 1 1 24 20\n") != std::string::npos, "RTC " + rtc);
    REQUIRE(listener.States() ==
                (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_NTP_SYNCED}),
            "broadcasts");
    return "";
  });
}

TEST_F(SystemTimeE2eTest, SwitchingAutomaticTimeOffStopsTheRetryingQuery) {
  InNamespace([&]() -> std::string {
    FakeSntpServer silent("127.0.0.2", kNtpPort, Answer::kSilence, 0);
    REQUIRE(silent.bound(), "port 123");
    Settings("127.0.0.2", "127.0.0.3");  // nobody answers
    REQUIRE(WaitFor(
                [&] {
                  CSystemTimeHandle::Instance()->HandleTimerBase();
                  return Logged("create ntp_thread successful.") && silent.requests() >= 1;
                },
                3000),
            "no query");
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 0);
    CSystemTimeHandle::Instance()->OnTimeZoneChanged();
    REQUIRE(Status(STATUS_KEY_NTP_STATUS) == 1, "29/64");
    REQUIRE(WaitFor([&] { return Logged(": quit ntp thread"); }, 3000), "query did not quit");
    for (int i = 0; i < 20; i++) CSystemTimeHandle::Instance()->HandleTimerBase();
    REQUIRE(root_.Read("/var/log/clock").empty(), "clock set");
    REQUIRE(CNtpHandle::Instance()->HasNtpResult() == 0, "result handed over");
    return "";
  });
}

TEST_F(SystemTimeE2eTest, FirstSyncWithARealNtpServer) {
  if (!Chronyd::Installed()) GTEST_SKIP() << "chronyd is not installed";
  InNamespace([&]() -> std::string {
    Chronyd chronyd(root_.path());
    REQUIRE(chronyd.started(), "chronyd did not start");
    // Serving starts once chronyd has set itself up.
    TimeSample probe;
    REQUIRE(WaitFor([&] { return vz_ntp("127.0.0.1", 123, tv{0, 200000}, &probe) == 0; }, 5000),
            "chronyd does not answer: " + root_.Read("/chronyd.log"));
    StatusListener listener;
    cfg_set_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_AUTO_TIME, 1);
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_NTP_SERVER1, "127.0.0.1");
    cfg_set_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TIMEZONE, "GMT+8:00");
    CMessageHandle::Instance();
    CFileHandle::Instance();
    CSystemTimeHandle::Instance()->LoadTimeSettings();
    std::vector<long> set = TickUntilSettings(1);
    REQUIRE(set.size() == 1, "no clock setting");
    struct timeval host;
    gettimeofday(&host, nullptr);
    // chronyd serves the host's clock: UTC plus eight hours.
    REQUIRE(labs(set[0] - (host.tv_sec + 8 * 3600)) <= 2, "clock " + WallText(set[0]));
    REQUIRE(Status(STATUS_KEY_NTP_STATUS) == 1, "29/64");
    REQUIRE(listener.States() ==
                (std::vector<int>{NETWORK_STATE_OBTAINING, NETWORK_STATE_NTP_SYNCED}),
            "broadcasts");
    return "";
  });
}

}  // namespace
