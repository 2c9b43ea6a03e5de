// The store shared by real processes: visibility, restarts, killed writers,
// concurrent writers.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cfg.h"
#include "forked_children.h"
#include "section_text.h"
#include "temp_root.h"

namespace {

std::string Get(int section, int key) {
  char buf[256];
  if (cfg_get_string(section, key, buf, sizeof buf, "") != 0) return "<absent>";
  return buf;
}

// A restart of the device: the RAM disk is cleared and all processes start anew.
void Restart(const TempRoot &root) { std::filesystem::remove_all(root.Host("/tmp")); }

}  // namespace

TEST(CfgProcesses, ChildSetIsSeenAtOnceWithoutSave) {
  TempRoot root;
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 1, "aaaa"), 0);
  // Same length every round, so only the file's identity tells versions apart.
  for (int round = 0; round < 20; round++) {
    std::string want(4, static_cast<char>('b' + round));
    ASSERT_EQ(Get(CONFIG_SECTION_NETWORK, 1), std::string(4, static_cast<char>('a' + round)));
    ASSERT_EQ(RunChild([&] {
                cfg_set_string(CONFIG_SECTION_NETWORK, 2, "x");
                return cfg_set_string(CONFIG_SECTION_NETWORK, 1, want.c_str());
              }),
              0);
    ASSERT_EQ(Get(CONFIG_SECTION_NETWORK, 1), want) << round;
  }
  ASSERT_EQ(RunChild([] { return cfg_set_int(CONFIG_SECTION_STATUS, 5, 3); }), 0);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, 5, 0), 3);
  EXPECT_FALSE(std::filesystem::exists(root.Host("/config/etc/5.conf")));
}

TEST(CfgProcesses, RestartKeepsSavedSectionsOnlyAndNeverStatus) {
  TempRoot root;
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_NETWORK, 1, 10), 0);
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_STATUS, 19, 1), 0);
  ASSERT_EQ(cfg_save(CONFIG_SECTION_NETWORK), 0);
  EXPECT_EQ(cfg_save(CONFIG_SECTION_STATUS), 0);
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_NETWORK, 2, 20), 0);  // after the save
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_SYSTEM, 9, 1), 0);    // never saved
  EXPECT_EQ(root.Read("/config/etc/5.conf"), "1=10\n");
  EXPECT_FALSE(std::filesystem::exists(root.Host("/config/etc/29.conf")));

  Restart(root);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, 1, -1), 10);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, 2, -1), -1);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, 9, -1), -1);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, 19, -1), -1);
  EXPECT_EQ(RunChild([] { return cfg_get_int(CONFIG_SECTION_NETWORK, 1, -1); }), 10);

  // A set after the restart starts from the saved values.
  ASSERT_EQ(cfg_set_int(CONFIG_SECTION_NETWORK, 3, 30), 0);
  EXPECT_EQ(cfg_get_int(CONFIG_SECTION_NETWORK, 1, -1), 10);
  // Saving with nothing changed since the restart keeps the saved file.
  Restart(root);
  EXPECT_EQ(cfg_save(CONFIG_SECTION_NETWORK), 0);
  EXPECT_EQ(root.Read("/config/etc/5.conf"), "1=10\n");
}

TEST(CfgProcesses, SaveRecreatesTheFolderAFactoryResetRemoved) {
  TempRoot root;
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_SYSTEM, 13, "Asia/Tokyo"), 0);
  ASSERT_EQ(cfg_save(CONFIG_SECTION_SYSTEM), 0);
  std::filesystem::remove_all(root.Host("/config/etc"));
  Restart(root);
  EXPECT_EQ(Get(CONFIG_SECTION_SYSTEM, 13), "<absent>");
  ASSERT_EQ(cfg_set_string(CONFIG_SECTION_SYSTEM, 13, "Asia/Seoul"), 0);
  ASSERT_EQ(cfg_save(CONFIG_SECTION_SYSTEM), 0);
  Restart(root);
  EXPECT_EQ(Get(CONFIG_SECTION_SYSTEM, 13), "Asia/Seoul");
}

// A writer killed at any point leaves each file whole: every key present,
// each with its old or a new value.
TEST(CfgProcesses, KilledWriterNeverTearsASection) {
  TempRoot root;
  const int kKeys = 800;
  const std::string pad(80, 'x');
  auto value = [&](const std::string &gen, int key) {
    return gen + "-" + std::to_string(key) + pad;
  };
  cfg::SectionValues start;
  for (int k = 0; k < kKeys; k++) start[k] = value("old", k);
  root.Write("/config/etc/5.conf", cfg::FormatSection(start));

  auto check = [&](const std::string &text, const char *layer) {
    cfg::SectionValues got = cfg::ParseSection(text);
    ASSERT_EQ(got.size(), static_cast<size_t>(kKeys)) << layer;
    for (const auto &kv : got) {
      const std::string &v = kv.second;
      std::string tail = "-" + std::to_string(kv.first) + pad;
      ASSERT_TRUE(v.size() > tail.size() &&
                  v.compare(v.size() - tail.size(), tail.size(), tail) == 0)
          << layer << " key " << kv.first << ": " << v;
    }
  };
  for (int round = 0; round < 6; round++) {
    pid_t pid = StartChild([&] {
      for (int i = 0;; i++) {
        cfg_set_string(
            CONFIG_SECTION_NETWORK, (i * 7919) % kKeys,
            value("g" + std::to_string(round) + "." + std::to_string(i), (i * 7919) % kKeys)
                .c_str());
        if (i % 5 == 0) cfg_save(CONFIG_SECTION_NETWORK);
      }
      return 0;
    });
    // Readers meanwhile always find a whole section too.
    const std::string current = root.Host("/tmp/cfg/5");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(current); }));
    for (int reads = 0; reads < 12; reads++) check(root.Read("/tmp/cfg/5"), "read while writing");
    usleep(static_cast<useconds_t>(1000 + 3000 * round));
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitChild(pid), -1);
    check(root.Read("/tmp/cfg/5"), "current");
    check(root.Read("/config/etc/5.conf"), "saved");
    // The dead writer's lock is gone.
    ASSERT_EQ(cfg_set_string(CONFIG_SECTION_NETWORK, 0, value("parent", 0).c_str()), 0);
  }
}

TEST(CfgProcesses, ConcurrentWritersLoseNothing) {
  TempRoot root;
  const int kWriters = 6, kSets = 30;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; w++) {
    pids.push_back(StartChild([&] {
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) return 2;  // start all at once
      int failures = 0;
      for (int j = 0; j < kSets; j++) {
        failures += cfg_set_int(CONFIG_SECTION_SYSTEM, w * 1000 + j, w * 1000 + j) != 0;
        if (j % 10 == 9) failures += cfg_save(CONFIG_SECTION_SYSTEM) != 0;
      }
      return failures;
    }));
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid), 0);
  ASSERT_EQ(cfg_save(CONFIG_SECTION_SYSTEM), 0);
  for (int pass = 0; pass < 2; pass++) {
    for (int w = 0; w < kWriters; w++) {
      for (int j = 0; j < kSets; j++) {
        ASSERT_EQ(cfg_get_int(CONFIG_SECTION_SYSTEM, w * 1000 + j, -1), w * 1000 + j) << pass;
      }
    }
    Restart(root);  // second pass: the saved copy holds them all too
  }
}

TEST(CfgProcesses, ThreadsShareTheStore) {
  TempRoot root;
  const int kThreads = 4, kSets = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t] {
      for (int j = 0; j < kSets; j++) {
        cfg_set_int(CONFIG_SECTION_STATUS, t * 100 + j, j);
        cfg_get_int(CONFIG_SECTION_STATUS, ((t + 1) % kThreads) * 100 + j, 0);
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; t++) {
    for (int j = 0; j < kSets; j++)
      ASSERT_EQ(cfg_get_int(CONFIG_SECTION_STATUS, t * 100 + j, -1), j);
  }
}
