#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "before_init_probe.h"
#include "escape_cases.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

constexpr int kMaxText = VZ_LOG_LINE_SIZE - 1;

int Tid() { return static_cast<int>(syscall(SYS_gettid)); }

std::string Prefix(const std::string &name, int level, int pid = getpid(), int tid = Tid()) {
  return name + " pid" + std::to_string(pid) + ",tid" + std::to_string(tid) + ",l" +
         std::to_string(level) + ": ";
}

// Calls the writer with a format the compiler cannot check.
void WriteV(int level, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vz_log_write(level, fmt, args);
  va_end(args);
}

class VzLogTest : public ::testing::Test {
 protected:
  void SetUp() override { vz_log_deinit(); }
  void TearDown() override { vz_log_deinit(); }
  std::vector<std::string> Lines() const { return root_.Lines("/var/log/messages"); }

  TempRoot root_;
};

TEST_F(VzLogTest, LineCarriesNamePidThreadIdAndLevel) {
  ASSERT_EQ(vz_log_init("upgrader", 7), 0);
  vz_log_info("value %d and %s", 42, "text");
  int worker_tid = 0;
  std::thread worker([&] {
    worker_tid = Tid();
    vz_log_warn("from worker");
  });
  worker.join();

  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "6 " + Prefix("upgrader", 6) + "value 42 and text");
  EXPECT_EQ(lines[1], "4 " + Prefix("upgrader", 4, getpid(), worker_tid) + "from worker");
  EXPECT_NE(worker_tid, Tid());
}

TEST_F(VzLogTest, EmitsWhenCurrentLevelIsAtLeastMessageLevel) {
  using LevelFunction = void (*)(const char *, ...);
  const LevelFunction functions[8] = {vz_log_emerg, vz_log_alert,  vz_log_crit, vz_log_err,
                                      vz_log_warn,  vz_log_notice, vz_log_info, vz_log_debug};
  ASSERT_EQ(vz_log_init("lv", 7), 0);
  // One call site per current level, so that none reaches the limit.
  const std::vector<std::string> formats(9, "cur %d msg %d");
  std::vector<std::string> expected;
  for (int current = -1; current <= 7; current++) {
    vz_log_reset_level(current);
    for (int message = 0; message <= 7; message++) {
      functions[message](formats[static_cast<size_t>(current + 1)].c_str(), current, message);
      if (current >= message) {
        expected.push_back(std::to_string(message) + " " + Prefix("lv", message) + "cur " +
                           std::to_string(current) + " msg " + std::to_string(message));
      }
    }
  }
  EXPECT_EQ(Lines(), expected);
}

TEST_F(VzLogTest, NullOrEmptyFormatEmitsNothing) {
  ASSERT_EQ(vz_log_init("empty", 7), 0);
  void (*err)(const char *, ...) = vz_log_err;
  err("");
  err(nullptr);
  WriteV(3, "");
  WriteV(3, nullptr);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(VzLogTest, NameIsCutToFifteenCharacters) {
  ASSERT_EQ(vz_log_init("abcdefghijklmnopqrst", 6), 0);
  vz_log_info("x");
  EXPECT_EQ(Lines(), std::vector<std::string>{"6 " + Prefix("abcdefghijklmno", 6) + "x"});
}

TEST_F(VzLogTest, SecondInitChangesNothingUntilDeinit) {
  ASSERT_EQ(vz_log_init("first", 6), 0);
  EXPECT_EQ(vz_log_init("second", 7), 0);
  vz_log_debug("dropped");
  vz_log_info("one");

  vz_log_deinit();
  vz_log_info("after deinit");  // name and level stay as they were
  ASSERT_EQ(vz_log_init("second", 7), 0);
  vz_log_debug("two");

  EXPECT_EQ(Lines(), (std::vector<std::string>{"6 " + Prefix("first", 6) + "one",
                                               "6 " + Prefix("first", 6) + "after deinit",
                                               "7 " + Prefix("second", 7) + "two"}));
}

TEST_F(VzLogTest, TextAndPrefixedFormatAreCutAt4095Characters) {
  ASSERT_EQ(vz_log_init("cut", 7), 0);
  const std::string prefix = Prefix("cut", 6);
  const size_t room = kMaxText - prefix.size();
  const std::string fits(room, 'f');
  const std::string over(room + 1, 'o');
  const std::string long_format(5000, 'y');

  vz_log_info("%s", fits.c_str());
  vz_log_info("%s", over.c_str());
  // A conversion past the cut is never expanded and consumes nothing.
  WriteV(6, (long_format + "%s").c_str(), "tail");

  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "6 " + prefix + fits);
  EXPECT_EQ(lines[1], "6 " + prefix + over.substr(0, room));
  EXPECT_EQ(lines[2], "6 " + prefix + long_format.substr(0, room));
}

// The cut at 4095 falls inside a conversion: the line is still emitted, ending
// before the conversion it cut.
TEST_F(VzLogTest, CutInsideAConversionStillEmitsTheLine) {
  ASSERT_EQ(vz_log_init("cut", 7), 0);
  const std::string prefix = Prefix("cut", 6);
  const size_t room = kMaxText - prefix.size();
  struct Case {
    size_t fill;       // characters before the conversions
    std::string tail;  // conversions straddling the cut
    std::string kept;  // what the tail becomes in the line
  } cases[] = {
      {room - 1, "%d", ""},         // cut after '%'
      {room - 1, "%%", ""},         // cut between the two signs
      {room - 3, "%5.2f", ""},      // cut after "%5."
      {room - 2, "%ld", ""},        // cut after the length modifier
      {room - 3, "%%%d", "%"},      // a whole "%%", then a cut conversion
      {room - 2, "%%x", "%"},       // "%%" ends right at the cut
      {room - 2, "%d", "7"},        // a conversion ends right at the cut
  };
  std::vector<std::string> expected;
  for (const Case &c : cases) {
    const std::string fill(c.fill, 'a');
    WriteV(6, (fill + c.tail).c_str(), 7, 2.5);
    expected.push_back("6 " + prefix + fill + c.kept);
  }
  EXPECT_EQ(Lines(), expected);
}

// Another thread logs while the library is opened again (a race for the
// thread sanitizer to find if the state were plain fields).
TEST_F(VzLogTest, InitWhileAnotherThreadLogs) {
  ASSERT_EQ(vz_log_init("race", 6), 0);
  std::atomic<bool> stop{false};
  int worker_tid = 0;
  int written = 0;
  // A call site of its own for each line: the limit holds back none.
  const std::vector<std::string> formats(20000, "line %d");
  std::thread worker([&] {
    worker_tid = Tid();
    for (; (!stop.load() || written < 50) && written < static_cast<int>(formats.size()); written++) {
      WriteV(6, formats[static_cast<size_t>(written)].c_str(), written);
    }
  });
  for (int i = 0; i < 20; i++) {
    vz_log_deinit();
    vz_log_init("race", 6);
  }
  stop.store(true);
  worker.join();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(written));
  for (int i = 0; i < written; i++) {
    EXPECT_EQ(lines[i], "6 " + Prefix("race", 6, getpid(), worker_tid) + "line " + std::to_string(i));
  }
}

// Lines are made in buffers the threads share: each line must still come
// out whole and as its own thread wrote it.
TEST_F(VzLogTest, ThreadsLoggingAtOnceEachKeepTheirWholeLine) {
  ASSERT_EQ(vz_log_init("crowd", 6), 0);
  constexpr int kThreads = 6;
  constexpr int kLinesEach = 18;  // a call site for each thread: under the limit
  std::vector<int> tids(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&tids, &waiting, t] {
      tids[static_cast<size_t>(t)] = Tid();
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      const std::string format = "%d %s\t";
      const std::string text(3000, static_cast<char>('a' + t));
      for (int i = 0; i < kLinesEach; i++) WriteV(6, format.c_str(), i, text.c_str());
    });
  }
  for (auto &thread : threads) thread.join();

  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string &line : lines) {
    size_t tid_at = line.find(",tid");
    ASSERT_NE(tid_at, std::string::npos) << line;
    int tid = std::stoi(line.substr(tid_at + 4));
    int t = 0;
    while (t < kThreads && tids[static_cast<size_t>(t)] != tid) t++;
    ASSERT_LT(t, kThreads) << line;
    int i = next[static_cast<size_t>(t)]++;
    EXPECT_EQ(line, "6 " + Prefix("crowd", 6, getpid(), tid) + std::to_string(i) + " " +
                        std::string(3000, static_cast<char>('a' + t)) + "\\t");
  }
}

TEST_F(VzLogTest, BeforeInitOnlyEmergencyEmitsWithEmptyNameAndPidZero) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char *argv[] = {VZLOG_BEFORE_INIT_PROBE_ARGV, nullptr};
    execvp(argv[0], const_cast<char *const *>(argv));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"0 " + Prefix("", 0, 0, child) + "first 1"});
}

// Every control byte but a final newline reaches the capture as an escape.
TEST_F(VzLogTest, ControlBytesAreEscapedByteForByte) {
  ASSERT_EQ(vz_log_init("esc", 6), 0);
  std::string expected;
  for (const EscapeCase &c : EscapeCases()) {
    vz_log_warn("%s", c.text.c_str());
    expected += "4 " + Prefix("esc", 4) + c.carried + "\n";
  }
  // The format itself is escaped as well.
  vz_log_warn("format\r\n%d", 1);
  expected += "4 " + Prefix("esc", 4) + "format\\r\\n1\n";
  EXPECT_EQ(root_.Read("/var/log/messages"), expected);
}

// An escape that does not fit whole below 4095 characters is left out.
TEST_F(VzLogTest, CutAt4095NeverSplitsAnEscape) {
  ASSERT_EQ(vz_log_init("cut", 6), 0);
  const std::string prefix = Prefix("cut", 6);
  const size_t room = kMaxText - prefix.size();
  struct Case {
    std::string text;
    std::string carried;
  } cases[] = {
      {std::string(room - 1, 'a') + "\x1b", std::string(room - 1, 'a')},
      {std::string(room - 3, 'b') + "\x1bz", std::string(room - 3, 'b')},
      {std::string(room - 4, 'c') + "\x1bz", std::string(room - 4, 'c') + "\\x1b"},
      {std::string(room - 1, 'd') + "\r\n", std::string(room - 1, 'd')},
      {std::string(room - 2, 'e') + "\r", std::string(room - 2, 'e') + "\\r"},
      {std::string(room - 1, 'f') + "\n", std::string(room - 1, 'f') + "\n"},
      {std::string(room, 'g') + "\n", std::string(room, 'g')},
  };
  std::string expected;
  for (const Case &c : cases) {
    vz_log_info("%s", c.text.c_str());
    expected += "6 " + prefix + c.carried + "\n";
  }
  EXPECT_EQ(root_.Read("/var/log/messages"), expected);
}

size_t Count(const std::vector<std::string> &lines, const std::string &what) {
  size_t n = 0;
  for (const std::string &line : lines) n += line.find(what) != std::string::npos;
  return n;
}

// One call site flooding: 20 lines in its second, then the count of the
// held-back ones before its next line; another site loses nothing.
TEST_F(VzLogTest, FloodingCallSiteIsHeldBackAndOthersAreNot) {
  ASSERT_EQ(vz_log_init("flood", 7), 0);
  constexpr int kFlood = 10000;
  constexpr int kOther = 20;
  auto start = std::chrono::steady_clock::now();
  std::thread other([] {
    for (int i = 0; i < kOther; i++) vz_log_info("other site %d", i);
  });
  for (int i = 0; i < kFlood; i++) vz_log_warn("flood %d", i);
  other.join();
  ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
      << "the flood must fit in one second";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  vz_log_warn("flood %d", kFlood);

  std::vector<std::string> lines = Lines();
  std::vector<std::string> flood, expected;
  for (const std::string &line : lines) {
    if (line.find(": flood ") != std::string::npos) flood.push_back(line);
  }
  for (int i = 0; i < 20; i++) expected.push_back("4 " + Prefix("flood", 4) + "flood " + std::to_string(i));
  expected.push_back("4 " + Prefix("flood", 4) + "flood 10000");
  EXPECT_EQ(flood, expected);
  EXPECT_EQ(Count(lines, ": other site "), static_cast<size_t>(kOther));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "4 " + Prefix("flood", 4) + "9980 similar lines suppressed");
  EXPECT_EQ(lines.size(), 20u + kOther + 2);
}

}  // namespace
