// Base of the fixtures that use linkwarden's singletons: each test runs
// under a device root of its own, logs at debug level, and ends with every
// singleton destroyed, so that the next test creates them afresh.
#ifndef LINKWARDEN_TESTS_SUPPORT_SINGLETON_FIXTURE_H
#define LINKWARDEN_TESTS_SUPPORT_SINGLETON_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "apipa_handle.h"
#include "dhcp_handle.h"
#include "dst_handle.h"
#include "file_handle.h"
#include "ipconflict_handle.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "ntp_handle.h"
#include "static_handle.h"
#include "system_time_handle.h"
#include "temp_root.h"
#include "timer_handle.h"
#include "vzlog.h"
#include "wifi_control.h"

class SingletonFixture : public ::testing::Test {
 protected:
  void SetUp() override { vz_log_reset_level(7); }
  void TearDown() override { DestroySingletons(); }

  // Users first, the facade and the queue last; a singleton never created
  // is skipped by its own DestroyInstance.
  static void DestroySingletons() {
    CSystemTimeHandle::DestroyInstance();
    CNtpHandle::DestroyInstance();
    CDstHandle::DestroyInstance();
    CTimerHandle::DestroyInstance();
    CNetStatusHandle::DestroyInstance();
    CDhcpHandle::DestroyInstance();
    CApipaHandle::DestroyInstance();
    CStaticHandle::DestroyInstance();
    CIpConflictHandle::DestroyInstance();
    CWifiControl::DestroyInstance();
    CFileHandle::DestroyInstance();
    CMessageHandle::DestroyInstance();
  }
  // True when the daemon's log holds text.
  bool Logged(const std::string &text) const {
    return root_.Read("/var/log/messages").find(text) != std::string::npos;
  }

  TempRoot root_;
};

#endif
