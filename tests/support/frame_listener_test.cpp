// Frames() waits for everything sent before it, and its markers stay out
// of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_listener.h"
#include "ipc.h"
#include "temp_root.h"

namespace {

TEST(FrameListenerTest, FramesHoldEveryEarlierFrameInOrderAndClearForgetsThem) {
  TempRoot root;
  FrameListener listener(IPC_ID_DEBUG);
  ASSERT_TRUE(listener.ok());
  ipc_register(IPC_ID_PANELAPP);
  constexpr int kSent = 50;  // within the listen backlog: ipc_send does not wait
  for (int i = 0; i < kSent; i++) {
    std::string text = "frame " + std::to_string(i);
    ASSERT_EQ(ipc_send(IPC_ID_DEBUG, 0x100 + i, i, -i, text.data(), static_cast<int>(text.size())), 0);
  }
  std::vector<Frame> frames = listener.Frames();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kSent));
  for (int i = 0; i < kSent; i++) {
    const Frame &f = frames[static_cast<size_t>(i)];
    EXPECT_EQ(f.id, 0x100 + i);
    EXPECT_EQ(f.from, IPC_ID_PANELAPP);
    EXPECT_EQ(f.param1, i);
    EXPECT_EQ(f.param2, -i);
    EXPECT_EQ(f.data, "frame " + std::to_string(i));
  }
  EXPECT_EQ(listener.Frames().size(), static_cast<size_t>(kSent)) << "markers stay out";

  listener.Clear();
  ipc_send(IPC_ID_DEBUG, 0x200, 0, 0, nullptr, 0);
  frames = listener.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 0x200);
  EXPECT_EQ(frames[0].len, IPC_HEADER_SIZE);
  ipc_unregister();
}

}  // namespace
