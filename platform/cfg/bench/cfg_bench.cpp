// Reads of an unchanged section cost one stat; sets rewrite the section.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cfg.h"

namespace {

// A private device root for the run.
class BenchRoot {
 public:
  BenchRoot() {
    char tmpl[] = "/tmp/cfgbench.XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    for (int k = 0; k < 200; k++) cfg_set_int(CONFIG_SECTION_NETWORK, k, k);
  }
  ~BenchRoot() {
    std::filesystem::remove_all(root_);
    unsetenv("DEVICE_ROOT");
  }

 private:
  std::string root_;
};

void BM_GetIntUnchanged(benchmark::State &state) {
  BenchRoot root;
  for (auto _ : state) benchmark::DoNotOptimize(cfg_get_int(CONFIG_SECTION_NETWORK, 17, 0));
}
BENCHMARK(BM_GetIntUnchanged);

void BM_GetString64Unchanged(benchmark::State &state) {
  BenchRoot root;
  char buf[64];
  for (auto _ : state) {
    cfg_get_string(CONFIG_SECTION_NETWORK, 42, buf, sizeof buf, "");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_GetString64Unchanged);

void BM_SetIntSection200Keys(benchmark::State &state) {
  BenchRoot root;
  int v = 0;
  for (auto _ : state) cfg_set_int(CONFIG_SECTION_NETWORK, 17, ++v);
}
BENCHMARK(BM_SetIntSection200Keys);

}  // namespace
