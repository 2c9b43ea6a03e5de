// The internal queue: what counts as a duplicate, what a node keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "linkwarden_msg.h"
#include "message_handle.h"
#include "singleton_fixture.h"
#include "temp_root.h"

namespace {

std::vector<unsigned> Ids(const std::vector<QueuedMsg> &msgs) {
  std::vector<unsigned> ids;
  for (const QueuedMsg &m : msgs) ids.push_back(m.id);
  return ids;
}

class MessageQueueTest : public SingletonFixture {
 protected:
  void SetUp() override {
    SingletonFixture::SetUp();
    queue_ = CMessageHandle::Instance();
  }

  CMessageHandle *queue_ = nullptr;
};

struct DedupCase {
  const char *name;
  std::vector<unsigned> queued;
  unsigned posted;
  bool kept;
};

TEST_F(MessageQueueTest, DuplicatesByIdBeforeTheFirstTick) {
  const DedupCase cases[] = {
      {"first of its id", {}, LINKWARDEN_MSG_HANDLE_NETWORK, true},
      {"same id queued", {LINKWARDEN_MSG_HANDLE_NETWORK}, LINKWARDEN_MSG_HANDLE_NETWORK, false},
      {"other id queued", {LINKWARDEN_MSG_HANDLE_NETWORK}, LINKWARDEN_MSG_TIMEZONE_CHANGED, true},
      {"same id behind other ids", {1, 2, 3}, 3, false},
      {"tick after tick", {LINKWARDEN_MSG_TIMER}, LINKWARDEN_MSG_TIMER, true},
      {"tick after ticks and others", {1, 7, 2, 7}, LINKWARDEN_MSG_TIMER, true},
      {"same id before a tick", {1, 7}, 1, false},
      {"same id only after a tick", {7, 1}, 1, true},
      {"panel request queued", {MSG_P2N_START_SCAN}, MSG_P2N_START_SCAN, false},
      {"panel request behind a tick", {7, MSG_P2N_START_SCAN}, MSG_P2N_START_SCAN, true},
      {"unknown panel id queued", {0x1A00FF}, 0x1A00FF, false},
      {"wifi status report", {MSG_WPA2N_REPORT_STATUS}, MSG_WPA2N_REPORT_STATUS, true},
      {"wifi scan report", {MSG_WPA2N_REPORT_SCAN}, MSG_WPA2N_REPORT_SCAN, true},
      {"any 0x37 id", {0x3700FF}, 0x3700FF, true},
  };
  for (const DedupCase &c : cases) {
    SCOPED_TRACE(c.name);
    CMessageHandle::DestroyInstance();
    queue_ = CMessageHandle::Instance();
    for (unsigned id : c.queued) queue_->PostMsg(id, 0, 0, nullptr, 0);
    ASSERT_EQ(Ids(queue_->QueuedMsgs()), c.queued);
    queue_->PostMsg(c.posted, 0, 0, nullptr, 0);
    std::vector<unsigned> expected = c.queued;
    if (c.kept) expected.push_back(c.posted);
    EXPECT_EQ(Ids(queue_->QueuedMsgs()), expected);
  }
}

TEST_F(MessageQueueTest, OtherParametersCountOnlyForOptionRequests) {
  queue_->PostMsg(MSG_P2N_START_SCAN, 1, 2, nullptr, 0);
  queue_->PostMsg(MSG_P2N_START_SCAN, 3, 4, "x", 1);  // only ids compared: dropped
  queue_->PostMsg(LINKWARDEN_MSG_GET_DHCP_OPTION, 17, 0x178, nullptr, 0);
  queue_->PostMsg(LINKWARDEN_MSG_GET_DHCP_OPTION, 18, 0x42, "x", 1);   // another request
  queue_->PostMsg(LINKWARDEN_MSG_GET_DHCP_OPTION, 17, 0x42, nullptr, 0);  // another code
  queue_->PostMsg(LINKWARDEN_MSG_GET_DHCP_OPTION, 17, 0x178, nullptr, 0);  // the same again
  std::vector<QueuedMsg> msgs = queue_->QueuedMsgs();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].wParam, 1) << "the first stays";
  const std::pair<int, int> requests[] = {{17, 0x178}, {18, 0x42}, {17, 0x42}};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(msgs[i + 1].id, LINKWARDEN_MSG_GET_DHCP_OPTION);
    EXPECT_EQ(std::make_pair(msgs[i + 1].wParam, msgs[i + 1].lParam), requests[i]) << i;
  }
  EXPECT_EQ(msgs[2].data, "x");
}

TEST_F(MessageQueueTest, NodeKeepsItsOwnCopyOfTheData) {
  char data[4] = {'a', '\0', 'b', 'c'};  // embedded NUL, no terminator
  queue_->PostMsg(MSG_WPA2N_REPORT_SCAN, 1, 2, data, sizeof data);
  memset(data, 'z', sizeof data);
  queue_->PostMsg(MSG_WPA2N_REPORT_SCAN, 0, 0, data, 0);        // size 0: no data
  queue_->PostMsg(MSG_WPA2N_REPORT_SCAN, 0, 0, nullptr, 16);    // no pointer: no data
  queue_->PostMsg(MSG_WPA2N_REPORT_SCAN, 0, 0, data, -5);       // negative: no data
  std::vector<QueuedMsg> msgs = queue_->QueuedMsgs();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].data, std::string("a\0bc", 4));
  for (size_t i = 1; i < msgs.size(); i++) EXPECT_EQ(msgs[i].data, "") << i;
}

TEST_F(MessageQueueTest, DispatchDrainsInOrderAndFreesTheNodes) {
  // Ticks, Wi-Fi reports and an unknown panel id: all handled or dropped
  // without touching the network.
  for (int i = 0; i < 20; i++) queue_->PostMsg(LINKWARDEN_MSG_TIMER, 0, 0, nullptr, 0);
  queue_->PostMsg(MSG_WPA2N_REPORT_STATUS, 0, 0, "abc", 3);
  queue_->PostMsg(0x1A00FF, 0, 0, nullptr, 0);
  EXPECT_EQ(queue_->QueuedMsgs().size(), 22u);
  queue_->DispatchMsgs();
  EXPECT_TRUE(queue_->QueuedMsgs().empty());
  // The drained queue takes the same ids again.
  queue_->PostMsg(0x1A00FF, 0, 0, nullptr, 0);
  EXPECT_EQ(queue_->QueuedMsgs().size(), 1u);
}

TEST_F(MessageQueueTest, DestroyingTheQueueFreesWhatIsStillQueued) {
  queue_->PostMsg(MSG_WPA2N_REPORT_STATUS, 0, 0, "abc", 3);
  queue_->PostMsg(LINKWARDEN_MSG_TIMER, 0, 0, nullptr, 0);
  CMessageHandle::DestroyInstance();  // LeakSanitizer checks the nodes
  queue_ = CMessageHandle::Instance();
  EXPECT_TRUE(queue_->QueuedMsgs().empty());
}

TEST_F(MessageQueueTest, FirstNtpSyncIsSetWhenTheQueueIsCreated) {
  CMessageHandle::SetFirstNtpSync(0);
  EXPECT_EQ(CMessageHandle::GetFirstNtpSync(), 0);
  CMessageHandle::DestroyInstance();
  queue_ = CMessageHandle::Instance();
  EXPECT_EQ(CMessageHandle::GetFirstNtpSync(), 1);
}

}  // namespace
