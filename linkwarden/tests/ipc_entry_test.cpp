// ipc_handle: which messages are answered at once and which are queued, and
// that no frame is read beyond its length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "config_keys.h"
#include "file_handle.h"
#include "ipc.h"
#include "ipc_entry.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

// Found by ADL beside QueuedMsg.
static bool operator==(const QueuedMsg &a, const QueuedMsg &b) {
  return a.id == b.id && a.wParam == b.wParam && a.lParam == b.lParam && a.data == b.data;
}

static void PrintTo(const QueuedMsg &m, std::ostream *os) {
  *os << "{0x" << std::hex << m.id << std::dec << ", " << m.wParam << ", " << m.lParam << ", \""
      << m.data << "\"}";
}

namespace {

struct FreeMsg {
  void operator()(ipc_msg *m) const { free(m); }
};
using MsgPtr = std::unique_ptr<ipc_msg, FreeMsg>;

// A frame in a buffer of exactly its length, as the IPC reader hands it over.
MsgPtr Frame(unsigned id, int from, int p1, int p2, const std::string &data = "") {
  size_t len = IPC_HEADER_SIZE + data.size();
  ipc_msg *m = static_cast<ipc_msg *>(malloc(len));
  m->len = static_cast<int>(len);
  m->id = static_cast<int>(id);
  m->from = from;
  m->param1 = p1;
  m->param2 = p2;
  if (!data.empty()) memcpy(m->data, data.data(), data.size());
  return MsgPtr(m);
}

class IpcEntryTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    vz_log_init("lw_ipc_test", 6);
    vz_log_reset_level(6);
    queue_ = CMessageHandle::Instance();
  }
  void Handle(const MsgPtr &msg) { ipc_handle(msg.get(), queue_); }

  CMessageHandle *queue_ = nullptr;
};

struct DispatchCase {
  const char *name;
  unsigned id;
  int from;
  int p1;
  int p2;
  std::string data;
  std::vector<QueuedMsg> queued;
};

TEST_F(IpcEntryTest, DispatchTable) {
  const int kPanel = IPC_ID_PANELAPP;
  const DispatchCase cases[] = {
      {"dhcp option request", MSG_P2N_GET_DHCP_OPTION, kPanel, 17, 0x178, "ignored",
       {{LINKWARDEN_MSG_GET_DHCP_OPTION, 17, 0x178, ""}}},
      {"start scan", MSG_P2N_START_SCAN, kPanel, 1, 2, "", {{MSG_P2N_START_SCAN, 1, 2, ""}}},
      {"start dhcp server", MSG_P2N_START_DHCP_SERVER, kPanel, 0, 0, "", {{MSG_P2N_START_DHCP_SERVER, 0, 0, ""}}},
      {"handle network", MSG_P2N_HANDLE_NETWORK, kPanel, 0, 0, "", {{MSG_P2N_HANDLE_NETWORK, 0, 0, ""}}},
      {"handle wired", MSG_P2N_HANDLE_WIRED_NETWORK, kPanel, 0, 0, "", {{MSG_P2N_HANDLE_WIRED_NETWORK, 0, 0, ""}}},
      {"unknown panel id is queued", 0x1A00FF, kPanel, 3, 4, "", {{0x1A00FF, 3, 4, ""}}},
      {"wifi report with data", MSG_WPA2N_REPORT_STATUS, IPC_ID_WPA, 5, 6, "status",
       {{MSG_WPA2N_REPORT_STATUS, 5, 6, "status"}}},
      {"wifi scan", MSG_WPA2N_REPORT_SCAN, IPC_ID_WPA, 0, 0, "ssid\n", {{MSG_WPA2N_REPORT_SCAN, 0, 0, "ssid\n"}}},
      {"section 5", MSG_CONFIG_CHANGED, kPanel, CONFIG_SECTION_NETWORK, 0, "",
       {{LINKWARDEN_MSG_HANDLE_NETWORK, 0, 0, ""}}},
      {"section 9", MSG_CONFIG_CHANGED, kPanel, CONFIG_SECTION_SYSTEM, 0, "",
       {{LINKWARDEN_MSG_TIMEZONE_CHANGED, 0, 0, ""}}},
      {"section 4", MSG_CONFIG_CHANGED, kPanel, CONFIG_SECTION_PROVISIONING, 0, "",
       {{LINKWARDEN_MSG_PROVAGENT_SETTING, 0, 0, ""}}},
      {"other section", MSG_CONFIG_CHANGED, kPanel, CONFIG_SECTION_WEB, 0, "", {}},
      {"own id, section 5", MSG_CONFIG_CHANGED, IPC_ID_LINKWARDEN, CONFIG_SECTION_NETWORK, 0, "", {}},
      {"own id, panel family", MSG_P2N_START_SCAN, IPC_ID_LINKWARDEN, 0, 0, "", {}},
      {"own id, section 9", MSG_CONFIG_CHANGED, IPC_ID_LINKWARDEN, CONFIG_SECTION_SYSTEM, 0, "",
       {{LINKWARDEN_MSG_TIMEZONE_CHANGED, 0, 0, ""}}},
      {"debug tool dumps instead", MSG_CONFIG_CHANGED, IPC_ID_DEBUG, CONFIG_SECTION_NETWORK, 0, "", {}},
      {"panel request from the debug tool", MSG_P2N_START_SCAN, IPC_ID_DEBUG, 0, 0, "", {}},
      {"panel request from the aux peer", MSG_P2N_HANDLE_NETWORK, IPC_ID_AUX_PEER, 0, 0, "", {}},
      {"option request from the agent", MSG_P2N_GET_DHCP_OPTION, IPC_ID_WPA, 17, 1, "", {}},
      {"agent report from the panel", MSG_WPA2N_REPORT_STATUS, kPanel, 0, 0, "forged", {}},
      {"agent report from the aux peer", MSG_WPA2N_REPORT_SCAN, IPC_ID_AUX_PEER, 0, 0, "x", {}},
      {"kill self", MSG_KILL_SELF, kPanel, 0, 0, "", {}},
      {"log level", MSG_SET_LOG_LEVEL, kPanel, 6, 0, "", {}},
      {"sysmon ipc check", MSG_SYSMON_IPC_CHECK, kPanel, 0, 0, "", {}},
      {"sysmon request", MSG_SYSMON_REQUEST, kPanel, 0, 0, "", {}},
      {"sysmon set", MSG_SYSMON_SET, kPanel, 1, 0, "", {}},
      {"unknown id", 0x999, kPanel, 0, 0, "", {}},
      {"unknown family", 0x380001, kPanel, 0, 0, "", {}},
  };
  for (const DispatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    CMessageHandle::DestroyInstance();
    queue_ = CMessageHandle::Instance();
    Handle(Frame(c.id, c.from, c.p1, c.p2, c.data));
    EXPECT_EQ(queue_->QueuedMsgs(), c.queued);
  }
}

TEST_F(IpcEntryTest, ForgedSenderIsLogged) {
  Handle(Frame(MSG_WPA2N_REPORT_STATUS, IPC_ID_PANELAPP, 0, 0, "forged"));
  EXPECT_TRUE(Logged("msg 0x370001 from id 2, expected from id 70. dropped."));
  Handle(Frame(MSG_P2N_START_SCAN, IPC_ID_WPA, 0, 0));
  EXPECT_TRUE(Logged("msg 0x1A0002 from id 70, expected from id 2. dropped."));
}

TEST_F(IpcEntryTest, NullMessageOrUserIsRefused) {
  ipc_handle(nullptr, queue_);
  MsgPtr msg = Frame(MSG_P2N_START_SCAN, IPC_ID_PANELAPP, 0, 0);
  ipc_handle(msg.get(), nullptr);
  EXPECT_TRUE(queue_->QueuedMsgs().empty());
  EXPECT_TRUE(Logged("ipc_handle failed, the input msg or data is NULL!"));
}

TEST_F(IpcEntryTest, Section5FromAuxPeerOnlyWhenTheLanSettingsChanged) {
  auto post5 = [this](int from) {
    CMessageHandle::DestroyInstance();
    queue_ = CMessageHandle::Instance();
    Handle(Frame(MSG_CONFIG_CHANGED, from, CONFIG_SECTION_NETWORK, 0));
    return queue_->QueuedMsgs().size();
  };
  cfg_set_string(CONFIG_SECTION_NETWORK, CONFIG_KEY_LAN_IP, "192.168.1.20");
  EXPECT_EQ(post5(IPC_ID_AUX_PEER), 1u) << "first look after start: changed";
  EXPECT_EQ(post5(IPC_ID_AUX_PEER), 0u) << "unchanged";
  EXPECT_EQ(post5(IPC_ID_PANELAPP), 1u) << "other senders always post";
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIRED_IP_MODE, 2);
  EXPECT_EQ(post5(IPC_ID_AUX_PEER), 0u) << "5/15 is not a LAN setting";
  cfg_set_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_NET_22, 1);
  EXPECT_EQ(post5(IPC_ID_AUX_PEER), 1u) << "5/22 is";
  EXPECT_EQ(post5(IPC_ID_AUX_PEER), 0u);
}

TEST_F(IpcEntryTest, SetLogLevelChangesTheLevelAtOnce) {
  Handle(Frame(MSG_SET_LOG_LEVEL, IPC_ID_PANELAPP, 7, 0));
  vz_log_debug("probe at debug level");
  EXPECT_TRUE(Logged("probe at debug level"));
  Handle(Frame(MSG_SET_LOG_LEVEL, IPC_ID_PANELAPP, 3, 0));
  vz_log_info("probe at info level");
  EXPECT_FALSE(Logged("probe at info level"));
}

TEST_F(IpcEntryTest, KillSelfOnlyLogs) {
  Handle(Frame(MSG_KILL_SELF, IPC_ID_PANELAPP, 0, 0));
  EXPECT_TRUE(Logged("This is not error. Linkwarden process receives kill_self msg"));
}

// Frames hold exactly their length; ASan reports any read beyond it.
TEST_F(IpcEntryTest, ShortAndUnterminatedDataIsNeverOverRead) {
  Handle(Frame(MSG_WPA2N_REPORT_STATUS, IPC_ID_WPA, 0, 0, std::string(5, 'A')));
  Handle(Frame(MSG_WPA2N_REPORT_SCAN, IPC_ID_WPA, 0, 0, std::string(IPC_DATA_MAX, 'B')));
  Handle(Frame(MSG_WPA2N_REPORT_SCAN, IPC_ID_WPA, 0, 0, std::string(1, 'C')));
  Handle(Frame(MSG_WPA2N_REPORT_SCAN, IPC_ID_WPA, 0, 0));
  // A length below the header size carries no data.
  MsgPtr shorter = Frame(MSG_WPA2N_REPORT_STATUS, IPC_ID_WPA, 0, 0);
  shorter->len = 8;
  Handle(shorter);
  std::vector<QueuedMsg> msgs = queue_->QueuedMsgs();
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[0].data, std::string(5, 'A'));
  EXPECT_EQ(msgs[1].data.size(), static_cast<size_t>(IPC_DATA_MAX));
  EXPECT_EQ(msgs[2].data, "C");
  EXPECT_EQ(msgs[3].data, "");
  EXPECT_EQ(msgs[4].data, "");
  // The handlers get the copies, each followed by a NUL.
  queue_->DispatchMsgs();
  EXPECT_TRUE(queue_->QueuedMsgs().empty());
}

TEST_F(IpcEntryTest, DataLengthIsBoundedByTheFrame) {
  const struct {
    int len;
    int data;
  } cases[] = {{0, 0}, {8, 0}, {20, 0}, {21, 1}, {IPC_FRAME_MAX, IPC_DATA_MAX}, {IPC_FRAME_MAX + 1, IPC_DATA_MAX}};
  for (const auto &c : cases) {
    ipc_msg header = {c.len, 0, 0, 0, 0};
    EXPECT_EQ(IpcDataLength(&header), c.data) << c.len;
  }
}

// Senders with a text send and show no more than its length.
TEST_F(IpcEntryTest, TextSendersStayWithinTheirLength) {
  vz_log_reset_level(7);
  char text[256];
  memset(text, 'P', sizeof text);  // no NUL inside
  CMessageHandle::OnRecvOutboundProxyMsg(17, 0, text, sizeof text);
  EXPECT_TRUE(Logged("OnRecvOutboundProxyMsg: <" + std::string(256, 'P') + "> ok."));
  EXPECT_EQ(CMessageHandle::SendIpConflictMsg(nullptr, 10), -1);
  EXPECT_EQ(CMessageHandle::OnRecvOutboundProxyMsg(1, 0, nullptr, 256), -1);
  EXPECT_TRUE(Logged("SendIpConflictMsg failed, input is NULL."));
  EXPECT_TRUE(Logged("OnRecvOutboundProxyMsg failed, input is NULL."));
}

}  // namespace
