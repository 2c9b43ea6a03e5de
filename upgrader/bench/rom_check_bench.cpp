// The image check over an image as large as the staging segment, beside one
// plain read of the same bytes. Shell commands are answered by the runner's
// script, so only the check itself is timed.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "rom_builder.h"
#include "rom_check.h"
#include "scripted_device.h"

namespace {

constexpr size_t kSegmentSize = 0x3C00000;
constexpr size_t kImageSize = kSegmentSize - 8;  // the segment's ROM area
constexpr int kPartitions = 6;

// Six flash partitions filling the ROM area, all inside the ROM data span.
const std::vector<uint8_t> &SegmentImage() {
  static const std::vector<uint8_t> image = [] {
    romtool::ImagePlan plan;
    plan.rom_version = 0x01000002;
    plan.encrypt_type = 1;
    size_t room = kImageSize - 140 - kPartitions * 48;
    for (int n = 0; n < kPartitions; n++) {
      romtool::PartitionPlan part;
      part.id = static_cast<uint32_t>(n);
      part.version = 0x01000002;
      part.data.resize(n + 1 < kPartitions ? room / kPartitions : room - (kPartitions - 1) * (room / kPartitions));
      for (size_t i = 0; i < part.data.size(); i++) part.data[i] = static_cast<uint8_t>(i * 131 + n);
      plan.partitions.push_back(std::move(part));
    }
    std::vector<uint8_t> built = romtool::BuildImage(plan);
    if (built.size() != kImageSize) abort();
    return built;
  }();
  return image;
}

void BM_RomPackCheck(benchmark::State &state) {
  ScriptedDevice device(kPartitions);
  const std::vector<uint8_t> &image = SegmentImage();
  env_item env[ENV_TABLE_ROWS];
  rom_header header;
  partition_header parts[ROM_PARTITION_MAX];
  int32_t flags[ROM_PARTITION_MAX];
  for (auto _ : state) {
    int result = rom_pack_check(image.data(), image.size(), env, &header, parts, flags);
    if (result != 0) state.SkipWithError("the image was refused");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}

// One pass over the same bytes, 64-bit words summed in four lanes.
void BM_PlainRead(benchmark::State &state) {
  const std::vector<uint8_t> &image = SegmentImage();
  for (auto _ : state) {
    uint64_t lane[4] = {0, 0, 0, 0};
    size_t words = image.size() / 8;
    for (size_t i = 0; i + 4 <= words; i += 4) {
      uint64_t v[4];
      memcpy(v, image.data() + i * 8, sizeof v);
      lane[0] += v[0];
      lane[1] += v[1];
      lane[2] += v[2];
      lane[3] += v[3];
    }
    uint64_t sum = lane[0] + lane[1] + lane[2] + lane[3];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}

// The check word alone over the same bytes.
void BM_DataCheckWord(benchmark::State &state) {
  const std::vector<uint8_t> &image = SegmentImage();
  for (auto _ : state) {
    uint32_t sum = rom_data_check_word(image.data(), image.size());
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}

BENCHMARK(BM_RomPackCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataCheckWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
