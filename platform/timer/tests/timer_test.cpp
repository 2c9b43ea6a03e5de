#include "timer_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "temp_root.h"
#include "timer_list.h"

namespace {

// A timer list on a clock the test moves by hand.
struct ManualList {
  int64_t now = 1000;
  TimerList list{[this] { return now; }};
};

std::vector<int> TakeAll(TimerList *list) {
  std::vector<int> ids;
  while (TimerRecord *r = list->TakeExpired()) {
    ids.push_back(r->id);
    free_timer(r);
  }
  return ids;
}

void Count(TimerRecord *record) { ++*static_cast<std::atomic<int> *>(record->user); }

}  // namespace

TEST(TimerList, ExpiredTimersComeOutOneAtATimeInDueOrder) {
  ManualList m;
  int late = m.list.Arm(300, false, nullptr, nullptr);
  int early = m.list.Arm(100, false, nullptr, nullptr);
  int tie_a = m.list.Arm(200, false, nullptr, nullptr);
  int tie_b = m.list.Arm(200, false, nullptr, nullptr);
  EXPECT_EQ(m.list.TakeExpired(), nullptr);
  m.now += 99;
  EXPECT_EQ(m.list.TakeExpired(), nullptr);
  m.now += 1;
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{early});
  m.now += 500;
  EXPECT_EQ(TakeAll(&m.list), (std::vector<int>{tie_a, tie_b, late}));
  EXPECT_EQ(m.list.Armed(), 0u);
}

TEST(TimerList, RecordCarriesCallbackOwnerAndUser) {
  ManualList m;
  int owner, user;
  m.list.SetOwner(&owner);
  int id = m.list.Arm(0, false, Count, &user);
  TimerRecord *r = m.list.TakeExpired();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, id);
  EXPECT_EQ(r->callback, Count);
  EXPECT_EQ(r->owner, &owner);
  EXPECT_EQ(r->user, &user);
  EXPECT_EQ(r->repeat, 0);
  free_timer(r);
  free_timer(nullptr);
}

TEST(TimerList, KillStopsATimerOnce) {
  ManualList m;
  int a = m.list.Arm(10, false, nullptr, nullptr);
  int b = m.list.Arm(10, true, nullptr, nullptr);
  EXPECT_EQ(m.list.Kill(a), 0);
  EXPECT_EQ(m.list.Kill(a), -1);
  EXPECT_EQ(m.list.Kill(12345), -1);
  m.now += 10;
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{b});
  EXPECT_EQ(m.list.Kill(b), 0);  // a repeating timer stays armed until killed
  m.now += 100;
  EXPECT_TRUE(TakeAll(&m.list).empty());
}

TEST(TimerList, RepeatingTimerSkipsMissedPeriods) {
  ManualList m;
  int id = m.list.Arm(100, true, nullptr, nullptr);
  m.now += 100;
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{id});
  m.now += 99;
  EXPECT_TRUE(TakeAll(&m.list).empty());
  m.now += 1;
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{id});
  m.now += 1000;  // ten periods pass unobserved: one expiry, not ten
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{id});
  m.now += 99;
  EXPECT_TRUE(TakeAll(&m.list).empty());
  m.now += 1;
  EXPECT_EQ(TakeAll(&m.list), std::vector<int>{id});
}

TEST(TimerList, RefusesBadIntervalsAndAFullList) {
  ManualList m;
  EXPECT_EQ(m.list.Arm(-1, false, nullptr, nullptr), -1);
  EXPECT_EQ(m.list.Arm(0, true, nullptr, nullptr), -1);
  std::set<int> ids;
  for (size_t i = 0; i < TimerList::kMaxTimers; i++) ids.insert(m.list.Arm(5, false, nullptr, nullptr));
  EXPECT_EQ(ids.size(), TimerList::kMaxTimers);
  EXPECT_EQ(ids.count(-1), 0u);
  EXPECT_EQ(m.list.Arm(5, false, nullptr, nullptr), -1);
}

TEST(TimerService, LoopRunsCallbacksOnTheMonotonicClock) {
  int owner;
  EXPECT_EQ(timer_init(&owner), 0);
  std::atomic<int> fired{0};
  int once = set_timer(20, 0, Count, &fired);
  int every = set_timer(5, 1, Count, &fired);
  int killed = set_timer(20, 0, Count, &fired);
  ASSERT_GT(once, 0);
  ASSERT_GT(every, 0);
  EXPECT_EQ(kill_timer(killed), 0);
  // The owner's loop: one expired timer per pass.
  std::set<int> seen;
  EXPECT_TRUE(WaitFor([&] {
    if (TimerRecord *r = get_next_timeout_timer(0)) {
      EXPECT_EQ(r->owner, &owner);
      seen.insert(r->id);
      if (r->callback) r->callback(r);
      free_timer(r);
    }
    return seen.count(once) && fired >= 4;
  }));
  EXPECT_EQ(seen.count(killed), 0u);
  EXPECT_EQ(kill_timer(every), 0);
  EXPECT_EQ(kill_timer(once), -1);  // a one-shot timer is gone once handed out
}

TEST(TimerService, ArmingAndTakingFromManyThreads) {
  std::atomic<int> fired{0};
  std::vector<std::thread> armers;
  for (int t = 0; t < 4; t++) {
    armers.emplace_back([&] {
      for (int i = 0; i < 200; i++) ASSERT_GT(set_timer(i % 3, 0, Count, &fired), 0);
    });
  }
  std::atomic<bool> done{false};
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::thread taker([&] {
    while ((!done || fired < 800) && std::chrono::steady_clock::now() < give_up) {
      if (TimerRecord *r = get_next_timeout_timer(0)) {
        r->callback(r);
        free_timer(r);
      }
    }
  });
  for (auto &t : armers) t.join();
  done = true;
  taker.join();
  EXPECT_EQ(fired, 800);
  EXPECT_EQ(get_next_timeout_timer(0), nullptr);
}
