// The option callback: options of a lease become keys of the provisioning
// file with one "file ready" frame each; an on-demand request is answered to
// the panel application with the outbound-proxy pair.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "dhcp_handle.h"
#include "file_handle.h"
#include "frame_listener.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

using namespace std::string_literals;

const char kUrl[] = "/tmp/provagent_url";

// The engine's form: length byte, value, closing zero.
std::string EngineValue(const std::string &bytes) {
  return std::string(1, static_cast<char>(bytes.size())) + bytes + '\0';
}

void Deliver(int code, const std::string &bytes) {
  std::string value = EngineValue(bytes);
  CDhcpHandle::get_option_callback(code, &value[0]);
}

class OptionCallbackTest : public ::testing::Test {
 protected:
  explicit OptionCallbackTest(int peer = IPC_ID_PROVAGENT) : peer_(peer) {}
  void SetUp() override {
    vz_log_reset_level(7);
    ipc_register(IPC_ID_LINKWARDEN);  // what the handlers send goes out from the daemon
  }
  void TearDown() override {
    ipc_unregister();
    CDhcpHandle::DestroyInstance();
    CFileHandle::DestroyInstance();
    CMessageHandle::DestroyInstance();
  }
  int ReadyFrames() {
    int n = 0;
    for (const Frame &f : peer_.Frames()) {
      n += f.id == static_cast<int>(MSG_N2PROV_DHCP_OPTION_READY) && f.param1 == 0 &&
           f.param2 == 0 && f.data.empty();
    }
    return n;
  }
  bool Logged(const std::string &text) {
    for (const auto &line : root_.Lines("/var/log/messages")) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempRoot root_;
  FrameListener peer_;
};

TEST_F(OptionCallbackTest, OneAndTwoOptionsGiveTheseFiles) {
  Deliver(43, "  http://10.77.0.1/prov \n");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=http://10.77.0.1/prov\n");
  EXPECT_EQ(ReadyFrames(), 1);
  Deliver(66, "tftp.lan\0ignored"s);
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=http://10.77.0.1/prov\nOption66=tftp.lan\n");
  EXPECT_EQ(ReadyFrames(), 2);
  EXPECT_TRUE(Logged("option 66 written up to its first zero byte"));
  EXPECT_TRUE(Logged("option 43 written without its control bytes"));
}

TEST_F(OptionCallbackTest, SameTextIsNotWrittenAgainUnlessItChangesOrTheFileWentAway) {
  Deliver(43, "http://a/");
  Deliver(43, "http://a/");
  EXPECT_EQ(ReadyFrames(), 1);
  Deliver(43, "http://b/");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=http://b/\n");
  EXPECT_EQ(ReadyFrames(), 2);
  unlink(root_.Host(kUrl).c_str());
  Deliver(43, "http://b/");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=http://b/\n");
  EXPECT_EQ(ReadyFrames(), 3);
}

TEST_F(OptionCallbackTest, LineBreaksCannotAddKeys) {
  Deliver(43, "x\r\nOption66=evil\n[other]");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=xOption66=evil[other]\n");
}

TEST_F(OptionCallbackTest, CustomCodeOnlyOnceSetAndNeverInPlaceOf43Or66) {
  Deliver(200, "before");
  Deliver(120, "\x01\x0a\x00\x00\x01"s);
  EXPECT_EQ(root_.Read(kUrl), "") << "only 43 and 66 before a custom code is set";
  CDhcpHandle::Instance()->SetCustomOptionCode(200);
  Deliver(200, "custom value");
  CDhcpHandle::Instance()->SetCustomOptionCode(66);
  Deliver(66, "tftp.lan");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\n200=custom value\nOption66=tftp.lan\n");
  EXPECT_EQ(ReadyFrames(), 2);
}

TEST_F(OptionCallbackTest, NullValueIsLoggedAndIgnored) {
  CDhcpHandle::get_option_callback(43, nullptr);
  EXPECT_TRUE(Logged("get_option_callback failed, optionstr is NULL!"));
  EXPECT_EQ(root_.Read(kUrl), "");
  EXPECT_EQ(ReadyFrames(), 0);
}

TEST_F(OptionCallbackTest, FailedWriteSendsNoReadyFrame) {
  root_.MakeDir(std::string(kUrl) + "/");  // a folder where the file should be
  Deliver(43, "http://a/");
  EXPECT_EQ(ReadyFrames(), 0);
  EXPECT_TRUE(Logged("Option43 not written to /tmp/provagent_url"));
}

TEST_F(OptionCallbackTest, RequestOfAnotherThreadLeavesLeaseOptionsToTheFile) {
  std::thread queue([] { CDhcpHandle::Instance()->SetPendingRequest(9); });
  queue.join();
  Deliver(43, "http://a/");
  EXPECT_EQ(root_.Read(kUrl), "[DHCP]\nOption43=http://a/\n");
  EXPECT_EQ(ReadyFrames(), 1);
}

class OnDemandAnswerTest : public OptionCallbackTest {
 protected:
  OnDemandAnswerTest() : OptionCallbackTest(IPC_ID_PANELAPP) {}
};

TEST_F(OnDemandAnswerTest, PendingRequestIsAnsweredWithBothTexts) {
  const struct {
    std::string bytes;
    const char *first;
    const char *second;
  } cases[] = {
      {"\x01\x0a\x00\x00\x01\x0a\x00\x00\x02"s, "10.0.0.1", "10.0.0.2"},
      {"\x01\x0a\x00\x00\x01"s, "10.0.0.1", ""},
      {"\x00\x03sip\x03lan\x00"s, "sip.lan", ""},
      {"\x02xyz"s, "", ""},
  };
  CDhcpHandle::Instance()->SetPendingRequest(17);
  for (const auto &c : cases) Deliver(120, c.bytes);
  std::vector<Frame> frames = peer_.Frames();
  ASSERT_EQ(frames.size(), 2 * (sizeof cases / sizeof cases[0]));
  for (size_t i = 0; i < frames.size(); i++) {
    const Frame &f = frames[i];
    EXPECT_EQ(f.id, static_cast<int>(MSG_N2P_OUTBOUND_PROXY));
    EXPECT_EQ(f.param1, 17);
    EXPECT_EQ(f.param2, static_cast<int>(i % 2));
    ASSERT_EQ(f.data.size(), 256u) << "the whole text buffer";
    const auto &c = cases[i / 2];
    EXPECT_STREQ(f.data.c_str(), i % 2 ? c.second : c.first) << i;
    EXPECT_EQ(f.data.find_first_not_of('\0', strlen(f.data.c_str())), std::string::npos);
  }
  EXPECT_EQ(root_.Read(kUrl), "") << "an answer writes no file";
}

}  // namespace
