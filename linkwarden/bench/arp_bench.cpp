// The ARP probe and the conflict watch on a veth LAN in a network namespace
// of the benchmark's own: a probe of a held address beside BusyBox
// "arping -D -c 1" on the same pair, and the time from a claim to state 2
// while the peer floods 5,000 ARP frames a second, with the watch thread's
// CPU time.
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "arp_lan.h"
#include "arp_probe.h"
#include "cfg.h"
#include "config_keys.h"
#include "ipconflict_handle.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

constexpr const char *kOwnIp = "10.77.0.20";
ArpLan *g_lan = nullptr;

void BM_IsIpFreeHeldAddress(benchmark::State &state) {
  for (auto _ : state) {
    if (IsIpFree(kPeerIp, "br0") != 0) state.SkipWithError("answer missed");
  }
}
BENCHMARK(BM_IsIpFreeHeldAddress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BusyboxArpingHeldAddress(benchmark::State &state) {
  for (auto _ : state) {
    // Exit status 1: the address is in use.
    if (RunProgram({"busybox", "arping", "-D", "-c", "1", "-I", "br0", kPeerIp}) != 1) {
      state.SkipWithError("arping saw no answer");
    }
  }
}
BENCHMARK(BM_BusyboxArpingHeldAddress)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU seconds of the thread named name in this process.
double ThreadCpu(const char *name) {
  char comm_path[64];
  for (int tid = getpid(); tid < getpid() + 4096; ++tid) {
    snprintf(comm_path, sizeof comm_path, "/proc/self/task/%d/comm", tid);
    FILE *f = fopen(comm_path, "re");
    if (!f) continue;
    char comm[32] = {0};
    bool match = fgets(comm, sizeof comm, f) && std::string(comm) == std::string(name) + "\n";
    fclose(f);
    if (!match) continue;
    snprintf(comm_path, sizeof comm_path, "/proc/self/task/%d/stat", tid);
    f = fopen(comm_path, "re");
    if (!f) return 0;
    unsigned long utime = 0, stime = 0;
    int fields = fscanf(f, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                        &stime);
    fclose(f);
    return fields == 2 ? static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK) : 0;
  }
  return 0;
}

int NetworkState() { return cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1); }

void BM_ClaimToStateTwoUnderFlood(benchmark::State &state) {
  EthFrame peer(g_lan->peer_mac(), g_lan->peer_mac() + 6);
  EthFrame broadcast(6, 0xff), none(6, 0);
  std::atomic<bool> stop{false};
  std::atomic<long> flooded{0};
  std::thread flood([&] {
    EthFrame other = MacBytes("02:00:00:00:01:00");
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      for (int i = 0; i < 50; ++i) {
        other[5] = static_cast<unsigned char>(i);
        g_lan->SendFromPeer(ArpFrame(1, broadcast, other, "10.77.0." + std::to_string(100 + i), none,
                                     "10.77.0." + std::to_string(200 + i % 50)));
      }
      flooded += 50;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  EthFrame claim = ArpFrame(1, broadcast, peer, kOwnIp, none, kOwnIp);
  EthFrame gone = ArpFrame(1, broadcast, peer, kPeerIp, none, "10.77.0.99");
  double cpu_start = ThreadCpu("IPconflict");
  auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto sent = std::chrono::steady_clock::now();
    g_lan->SendFromPeer(claim);
    while (NetworkState() != NETWORK_STATE_IP_CONFLICT) usleep(100);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
    g_lan->SendFromPeer(gone);
    while (NetworkState() != NETWORK_STATE_UP) usleep(100);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  state.counters["watch_cpu_pct"] = 100.0 * (ThreadCpu("IPconflict") - cpu_start) / wall;
  stop = true;
  flood.join();
  state.counters["flood_per_s"] = flooded.load() / wall;
}
BENCHMARK(BM_ClaimToStateTwoUnderFlood)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(5.0);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
    fprintf(stderr, "arp_bench: needs root for a network namespace\n");
    return 1;
  }
  TempRoot root;
  vz_log_init("arp_bench", 3);
  ArpLan lan(root.Host("/lab"));
  std::string failure = lan.Setup();
  if (!failure.empty() ||
      RunProgram({"ip", "addr", "add", std::string(kOwnIp) + "/24", "dev", "br0"}) != 0) {
    fprintf(stderr, "arp_bench: %s\n", failure.c_str());
    return 1;
  }
  g_lan = &lan;
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kOwnIp);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, kDeviceMac);
  CIpConflictHandle::Instance()->StartIpConflictCheck();
  benchmark::RunSpecifiedBenchmarks();
  CIpConflictHandle::DestroyInstance();
  benchmark::Shutdown();
  return 0;
}
