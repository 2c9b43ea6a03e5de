#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "escape_cases.h"
#include "frame_capture.h"
#include "mac_protocol.h"
#include "netns_child.h"
#include "vzlog.h"

namespace {

constexpr const char *kMacA = "02:11:22:33:44:55";
constexpr const char *kMacB = "02:aa:bb:cc:dd:ee";
const std::string kSourceA("\x02\x11\x22\x33\x44\x55", 6);

int Tid() { return static_cast<int>(syscall(SYS_gettid)); }

std::string Prefix(const std::string &name, int level, int tid = Tid()) {
  return name + " pid" + std::to_string(getpid()) + ",tid" + std::to_string(tid) + ",l" +
         std::to_string(level) + ": ";
}

std::string Payload(const std::string &frame) {
  return frame.size() >= MAC_LOG_HEADER_SIZE ? frame.substr(MAC_LOG_HEADER_SIZE) : "";
}

std::string Source(const std::string &frame) { return frame.substr(6, 6); }

// "" when the next frame is the marker, so nothing was sent before it.
std::string NothingBeforeMarker(FrameCapture &capture) {
  if (!SendMarkerFrame(kSendIf, "marker")) return "marker not sent";
  std::string frame = capture.Next();
  return Payload(frame) == "marker" ? "" : "a frame came before the marker: " + Payload(frame);
}

// Calls the writer with a format the compiler cannot check.
void WriteV(int level, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vz_log_write(level, fmt, args);
  va_end(args);
}

void ExpectPasses(const std::function<std::string()> &body) { EXPECT_EQ(RunInNetns(body), ""); }

class MacChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "packet sockets and namespaces need root";
  }
};

TEST_F(MacChannelTest, ShortLineGivesWholeFrameWithBroadcastHeader) {
  ExpectPasses([]() -> std::string {
    FrameCapture capture(kCaptureIf);
    vz_log_init("n", 7);
    // Only the low 16 bits of the ethertype count.
    if (vz_log_mac_protoco_init(0x10F123, kMacA, kSendIf) != 0) return "start failed";
    std::string prefix = Prefix("n", 6);
    std::string message(30 - prefix.size(), 'm');
    vz_log_info("%s", message.c_str());

    std::string frame = capture.Next();
    if (frame.size() != 44) return "frame size " + std::to_string(frame.size());
    if (frame.substr(0, 6) != std::string(6, '\xff')) return "destination";
    if (Source(frame) != kSourceA) return "source";
    if (frame[12] != '\xf1' || frame[13] != '\x23') return "ethertype bytes";
    if (Payload(frame) != prefix + message) return "payload " + Payload(frame);
    return "";
  });
}

TEST_F(MacChannelTest, LongLineIsCutTo1400BytesAndPrintfSkipsPrefixAndLevel) {
  ExpectPasses([]() -> std::string {
    FrameCapture capture(kCaptureIf);
    vz_log_init("upgrader", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) {
      return "start failed";
    }
    std::string prefix = Prefix("upgrader", 6);
    std::string message(2000 - prefix.size(), 'L');
    vz_log_info("%s", message.c_str());
    std::string frame = capture.Next();
    if (frame.size() != 1414) return "long frame size " + std::to_string(frame.size());
    if (Payload(frame) != (prefix + message).substr(0, 1400)) return "long payload";

    vz_log_reset_level(-1);
    vz_log_info("not emitted");
    vz_log_mac_printf("raw %d", 5);
    vz_log_mac_printf("%s", "");
    frame = capture.Next();
    if (Payload(frame) != "raw 5") return "printf payload " + Payload(frame);
    frame = capture.Next();
    if (frame.size() != MAC_LOG_HEADER_SIZE) return "empty text frame";
    return "";
  });
}

TEST_F(MacChannelTest, ControlBytesAreEscapedByteForByte) {
  ExpectPasses([]() -> std::string {
    FrameCapture capture(kCaptureIf);
    vz_log_init("esc", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) return "start failed";
    for (const EscapeCase &c : EscapeCases()) {
      vz_log_warn("%s", c.text.c_str());
      std::string payload = Payload(capture.Next());
      if (payload != Prefix("esc", 4) + c.carried) return std::string(c.name) + ": " + payload;
      vz_log_mac_printf("%.*s", static_cast<int>(c.text.size()), c.text.c_str());
      payload = Payload(capture.Next());
      if (payload != c.carried) return std::string(c.name) + " (printf): " + payload;
    }
    return "";
  });
}

TEST_F(MacChannelTest, SecondStartAnswersZeroAndChangesNothing) {
  ExpectPasses([]() -> std::string {
    FrameCapture capture(kCaptureIf);
    vz_log_init("n", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) {
      return "start failed";
    }
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacB, kCaptureIf) != 0) {
      return "second start not 0";
    }
    vz_log_info("still A");
    std::string frame = capture.Next();
    if (Source(frame) != kSourceA) return "source changed";
    return "";
  });
}

TEST_F(MacChannelTest, FailedOpenLeavesChannelClosedForGood) {
  struct Case {
    const char *mac;
    const char *ifname;
  };
  const Case cases[] = {{"02:11:22:33:44", kSendIf}, {kMacA, "nosuch0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mac) + " on " + c.ifname);
    ExpectPasses([&c]() -> std::string {
      FrameCapture capture(kCaptureIf);
      vz_log_init("n", 7);
      if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, c.mac, c.ifname) != -1) {
        return "first start not -1";
      }
      if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) {
        return "second start not 0";
      }
      vz_log_info("never sent");
      vz_log_mac_printf("never sent");
      return NothingBeforeMarker(capture);
    });
  }
}

TEST_F(MacChannelTest, DeinitReleasesChannelSoANewStartOpens) {
  ExpectPasses([]() -> std::string {
    FrameCapture capture(kCaptureIf);
    vz_log_init("n", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) {
      return "start failed";
    }
    vz_log_deinit();
    vz_log_info("no channel");
    if (std::string failure = NothingBeforeMarker(capture); !failure.empty()) {
      return failure;
    }
    vz_log_init("n", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacB, kSendIf) != 0) {
      return "new start failed";
    }
    vz_log_info("on B");
    std::string frame = capture.Next();
    if (Source(frame) != std::string("\x02\xaa\xbb\xcc\xdd\xee", 6)) return "source";
    return "";
  });
}

TEST_F(MacChannelTest, RefusedSocketIsReportedOnStandardOutput) {
  ExpectPasses([]() -> std::string {
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    fflush(stdout);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    if (setresuid(65534, 65534, 65534) != 0) return "setresuid";
    vz_log_init("n", 7);
    int rc = vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf);
    fflush(stdout);
    close(STDOUT_FILENO);
    char out[128] = {};
    ssize_t n = read(fds[0], out, sizeof out - 1);
    if (rc != -1) return "start not -1";
    if (n <= 0 || std::string(out) != "socket failed! error:1\n") {
      return std::string("stdout: ") + out;
    }
    return "";
  });
}

TEST_F(MacChannelTest, TextsFromManyThreadsStayWhole) {
  ExpectPasses([]() -> std::string {
    constexpr int kThreads = 4;
    constexpr int kTexts = 150;
    FrameCapture capture(kCaptureIf);
    vz_log_init("n", 7);
    if (vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, kMacA, kSendIf) != 0) {
      return "start failed";
    }
    auto text = [](int t, int i) {
      return "t" + std::to_string(t) + " n" + std::to_string(i) + " " +
             std::string(static_cast<size_t>(20 + (i * 97) % 1300), static_cast<char>('a' + t));
    };
    // A call site of its own for each text: the limit holds back none.
    const std::vector<std::string> formats(kThreads * kTexts, "%s");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kTexts; i++) {
          const char *format = formats[static_cast<size_t>(t * kTexts + i)].c_str();
          if (i % 10 == 0) {
            WriteV(6, format, text(t, i).c_str());
          } else {
            vz_log_mac_printf(format, text(t, i).c_str());
          }
        }
      });
    }
    for (std::thread &thread : threads) thread.join();

    std::set<std::string> seen;
    for (std::string frame; !(frame = capture.Next(300)).empty();) {
      std::string payload = Payload(frame);
      size_t start = payload.find(": t");
      start = start == std::string::npos ? 0 : start + 2;  // after a log prefix
      int t = 0, i = 0;
      if (sscanf(payload.c_str() + start, "t%d n%d", &t, &i) != 2 ||
          payload.substr(start) != text(t, i)) {
        return "mixed frame: " + payload.substr(0, 80);
      }
      seen.insert(payload.substr(start));
    }
    // A busy machine may drop frames in the veth backlog; what arrives must be whole.
    if (seen.size() < kThreads * kTexts / 2) return "texts seen " + std::to_string(seen.size());
    return "";
  });
}

}  // namespace
