// The staging segment and the upgrader's attach, each case in an IPC
// namespace of its own.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <string>

#include "child_process.h"
#include "upgrader_control.h"
#include "upgrader_device.h"
#include "upgrader_shm.h"

namespace {

#define CHECK(cond) \
  if (!(cond)) return std::string("failed: ") + #cond

std::string InOwnIpcNamespace(const std::function<std::string()> &body) {
  return RunInChild([&]() -> std::string {
    if (unshare(CLONE_NEWIPC) != 0) return "unshare(CLONE_NEWIPC) failed";
    return body();
  });
}

class RomStageTest : public ::testing::Test {
 protected:
  UpgraderDevice device_;
};

TEST_F(RomStageTest, CreateGivesAZeroedSegmentOfTheFixedSize) {
  EXPECT_EQ(InOwnIpcNamespace([]() -> std::string {
              void *segment = upgrader_shm_create();
              CHECK(segment != nullptr);
              CHECK(upgrader_shm_get_state(segment) == 0u);
              CHECK(upgrader_shm_rom(segment) == static_cast<unsigned char *>(segment) + 8);
              struct shmid_ds ds;
              CHECK(shmctl(shmget(SHM_KEY_UPGRADER, 0, 0), IPC_STAT, &ds) == 0);
              CHECK(ds.shm_segsz == UPGRADER_SHM_SIZE);
              upgrader_shm_set_state(segment, 0xFFFFFFFE);
              unsigned word;
              memcpy(&word, static_cast<char *>(segment) + 4, 4);
              CHECK(word == 0xFFFFFFFEu);
              CHECK(upgrader_shm_get_state(segment) == 0xFFFFFFFEu);
              upgrader_shm_destroy(segment);
              CHECK(shmget(SHM_KEY_UPGRADER, 0, 0) < 0);
              upgrader_shm_destroy(segment);  // no segment any more: nothing
              upgrader_shm_destroy(nullptr);
              return "";
            }),
            "");
  EXPECT_EQ(device_.Count("detach the shared memory"), 1);
  EXPECT_EQ(device_.Count("Size of memory segment is 62914560\n"), 1);
}

TEST_F(RomStageTest, CreateAttachesAnExistingSegmentAsItIs) {
  EXPECT_EQ(InOwnIpcNamespace([]() -> std::string {
              int id = shmget(SHM_KEY_UPGRADER, 4096, IPC_CREAT | 0666);
              CHECK(id >= 0);
              auto *first = static_cast<char *>(shmat(id, nullptr, 0));
              memcpy(first + 8, "ROM", 4);
              void *segment = upgrader_shm_create();
              CHECK(segment != nullptr);
              CHECK(memcmp(upgrader_shm_rom(segment), "ROM", 4) == 0);
              struct shmid_ds ds;
              CHECK(shmctl(id, IPC_STAT, &ds) == 0);
              CHECK(ds.shm_segsz == 4096);
              return "";
            }),
            "");
}

TEST_F(RomStageTest, TheUpgraderAttachesTheAlternativeKeyFirst) {
  EXPECT_EQ(InOwnIpcNamespace([]() -> std::string {
              CHECK(attach_rom_shm() == nullptr);
              CHECK(shmget(SHM_KEY_UPGRADER, 4096, IPC_CREAT | 0666) >= 0);
              unsigned long size = 0;
              void *main_key = attach_rom_shm(&size);
              CHECK(main_key != nullptr);
              CHECK(size == 4096);
              CHECK(shmget(SHM_KEY_UPGRADER_ALT, 8192, IPC_CREAT | 0666) >= 0);
              CHECK(attach_rom_shm(&size) != nullptr);
              CHECK(size == 8192);
              return "";
            }),
            "");
}

}  // namespace
