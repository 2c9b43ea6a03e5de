// Writing a 32 MiB partition to the simulated NAND device, beside dd of the
// same data onto the same kind of file (128 KiB blocks, no truncation).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boot_env.h"
#include "flash_writer.h"
#include "rom_check.h"
#include "temp_root.h"

namespace {

constexpr size_t kSize = 32u << 20;

std::vector<uint8_t> Data() {
  std::vector<uint8_t> data(kSize);
  uint32_t x = 12345;
  for (auto &b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  return data;
}

void Fill(const std::string &path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) perror(path.c_str());
  close(fd);
}

void BM_WriterToSimulatedNand(benchmark::State &state) {
  TempRoot root;
  std::vector<uint8_t> data = Data();
  root.Write("/dev/mtd2.nand", "");
  env_item env[ENV_TABLE_ROWS] = {};
  snprintf(env[0].name, sizeof env[0].name, "mtd2");
  env[0].start_addr = 0;
  env[0].end_addr = kSize;
  partition_header ph{};
  ph.partition_id = 2;
  ph.partition_size = kSize;
  g_encrypt_type = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(root.Host("/dev/mtd2"), kSize);
    state.ResumeTiming();
    int progress = 16;
    if (write_mtd_flash_with_progress(&ph, data.data(), env, &progress, 1, nullptr) != 0)
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_DdToAFile(benchmark::State &state) {
  TempRoot root;
  std::vector<uint8_t> data = Data();
  std::string source = root.Host("/data.bin"), target = root.Host("/dev/mtd2");
  root.MakeDir("/dev");
  FILE *f = fopen(source.c_str(), "wbe");
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
  std::string in = "if=" + source, out = "of=" + target;
  char *argv[] = {const_cast<char *>("dd"), &in[0], &out[0], const_cast<char *>("bs=128k"),
                  const_cast<char *>("conv=notrunc"), const_cast<char *>("status=none"), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    Fill(target, kSize);
    state.ResumeTiming();
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, "/bin/dd", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        status != 0)
      state.SkipWithError("dd failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_WriterToSimulatedNand)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DdToAFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
