// DumpNetStatus: the debug tool's view of the network state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cfg.h"
#include "config_keys.h"
#include "ipc.h"
#include "ipc_entry.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "singleton_fixture.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

class DumpNetStatusTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    vz_log_init("lw_dump_test", 7);
  }
  std::string Log() { return root_.Read("/var/log/messages"); }
};

TEST_F(DumpNetStatusTest, LogsStateAndAddresses) {
  cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, NETWORK_STATE_UP);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "10.1.2.3");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_NETMASK, "255.255.0.0");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_GATEWAY, "10.1.0.1");
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_DNS1, "10.1.0.53");
  CMessageHandle::DumpNetStatus();
  EXPECT_NE(Log().find("link=1, ip=10.1.2.3,mask=255.255.0.0, gatway=10.1.0.1, dns1=10.1.0.53, dns2=\n"),
            std::string::npos)
      << Log();
}

TEST_F(DumpNetStatusTest, UnsetKeysGiveDefaults) {
  CMessageHandle::DumpNetStatus();
  EXPECT_NE(Log().find("link=-1, ip=,mask=, gatway=, dns1=, dns2="), std::string::npos) << Log();
}

TEST_F(DumpNetStatusTest, LongStatusTextsAreCutToTheirBuffers) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, std::string(100, '9').c_str());
  CMessageHandle::DumpNetStatus();
  EXPECT_NE(Log().find("ip=" + std::string(47, '9') + ",mask="), std::string::npos) << Log();
}

TEST_F(DumpNetStatusTest, DebugToolGetsTheDumpAndALineOnStdout) {
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, "10.9.9.9");
  ipc_msg msg = {IPC_HEADER_SIZE, static_cast<int>(MSG_CONFIG_CHANGED), IPC_ID_DEBUG, CONFIG_SECTION_NETWORK, 0};
  testing::internal::CaptureStdout();
  ipc_handle(&msg, CMessageHandle::Instance());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "recv debug msg\n");
  EXPECT_NE(Log().find("ip=10.9.9.9,"), std::string::npos) << Log();
  EXPECT_TRUE(CMessageHandle::Instance()->QueuedMsgs().empty());
}

}  // namespace
