// The ARP probe and the conflict watch on a veth LAN in a network namespace
// of the benchmark's own: a probe of a held address beside BusyBox
// "arping -D -c 1" on the same pair; the time from a LAN host's claim to
// state 2 while the peer floods 5,000 ARP frames a second; the watch
// thread's CPU time at 25,000 frames a second; and the defences and state
// broadcasts in 20 s of two flapping claimants. Every wait has a deadline
// and every step that a lost frame could stall is sent again; times are
// reported as the mean, with the max beside it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "arp_lan.h"
#include "arp_probe.h"
#include "cfg.h"
#include "config_keys.h"
#include "ipconflict_handle.h"
#include "status_listener.h"
#include "temp_root.h"
#include "vzlog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kOwnIp = "10.77.0.20";
constexpr int kTries = 3;
ArpLan *g_lan = nullptr;
StatusListener *g_panel = nullptr;
const EthFrame kBroadcast(6, 0xff);
const EthFrame kNoMac(6, 0);

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times each iteration of step (true: done) with up to kTries tries; mean
// and max in milliseconds.
void TimeWithRetries(benchmark::State &state, const std::function<bool()> &step) {
  double max = 0;
  long retries = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    int tries = 0;
    while (!step() && ++tries < kTries) ++retries;
    if (tries == kTries) state.SkipWithError("no answer after the retries");
    double took = Since(start);
    max = std::max(max, took);
    state.SetIterationTime(took);
  }
  state.counters["max_ms"] = max * 1000;
  state.counters["retries"] = static_cast<double>(retries);
}

void BM_IsIpFreeHeldAddress(benchmark::State &state) {
  TimeWithRetries(state, [] { return IsIpFree(kPeerIp, "br0") == 0; });
}
BENCHMARK(BM_IsIpFreeHeldAddress)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BusyboxArpingHeldAddress(benchmark::State &state) {
  // Exit status 1: the address is in use.
  TimeWithRetries(state, [] {
    return RunProgram(
               {"busybox", "arping", "-q", "-D", "-c", "1", "-w", "2", "-I", "br0", kPeerIp}) == 1;
  });
}
BENCHMARK(BM_BusyboxArpingHeldAddress)->Unit(benchmark::kMillisecond)->UseManualTime();

// CPU seconds of the thread named name in this process.
double ThreadCpu(const char *name) {
  DIR *dir = opendir("/proc/self/task");
  if (!dir) return 0;
  double cpu = 0;
  while (dirent *entry = readdir(dir)) {
    std::string task = std::string("/proc/self/task/") + entry->d_name;
    FILE *f = fopen((task + "/comm").c_str(), "re");
    if (!f) continue;
    char comm[32] = {0};
    bool match = fgets(comm, sizeof comm, f) && std::string(comm) == std::string(name) + "\n";
    fclose(f);
    if (!match || !(f = fopen((task + "/stat").c_str(), "re"))) continue;
    unsigned long utime = 0, stime = 0;
    int fields =
        fscanf(f, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    fclose(f);
    if (fields == 2) cpu = static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
  }
  closedir(dir);
  return cpu;
}

int NetworkState() { return cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, -1); }

// ARP requests between other hosts from the peer, per_second of them, until
// the object ends.
class Flood {
 public:
  explicit Flood(int per_second) : start_(Clock::now()) {
    thread_ = std::thread([this, per_second] {
      EthFrame other = MacBytes("02:00:00:00:01:00");
      const int batch = per_second / 100;
      auto next = Clock::now();
      while (!stop_) {
        for (int i = 0; i < batch; ++i) {
          other[4] = static_cast<unsigned char>(i >> 8);
          other[5] = static_cast<unsigned char>(i);
          std::string from = "10.77.1." + std::to_string(i % 250);
          if (g_lan->SendFromPeer(ArpFrame(1, kBroadcast, other, from, kNoMac, "10.77.2.1")))
            ++sent_;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  double PerSecond() const { return sent_.load() / Since(start_); }

 private:
  Clock::time_point start_;
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::thread thread_;
};

// A fresh own address per use, so that each claim starts a new conflict.
std::string NextOwnAddress() {
  static int next = 0;
  std::string ip = "10.77.0." + std::to_string(20 + next++ % 200);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, ip.c_str());
  return ip;
}

// The claim is sent again every 50 ms; up to 1 s for state 2.
bool ClaimSeen(const EthFrame &peer, const std::string &ip) {
  EthFrame claim = ArpFrame(1, kBroadcast, peer, ip, kNoMac, ip);
  auto start = Clock::now();
  while (Since(start) < 1.0) {
    g_lan->SendFromPeer(claim);
    auto sent = Clock::now();
    while (Since(sent) < 0.05) {
      if (NetworkState() == NETWORK_STATE_IP_CONFLICT) return true;
      usleep(100);
    }
  }
  return false;
}

void BM_ClaimToStateTwoUnderFlood(benchmark::State &state) {
  EthFrame peer(g_lan->peer_mac(), g_lan->peer_mac() + 6);
  Flood flood(5000);
  usleep(200000);
  double cpu_start = ThreadCpu("IPconflict");
  auto wall_start = Clock::now();
  double max = 0;
  for (auto _ : state) {
    std::string ip = NextOwnAddress();
    cfg_set_int(CONFIG_SECTION_STATUS, STATUS_KEY_NETWORK_STATE, NETWORK_STATE_UP);
    auto start = Clock::now();
    if (!ClaimSeen(peer, ip)) state.SkipWithError("state 2 not reached within 1 s");
    double took = Since(start);
    max = std::max(max, took);
    state.SetIterationTime(took);
    usleep(100000);
  }
  state.counters["max_ms"] = max * 1000;
  state.counters["watch_cpu_pct"] =
      100.0 * (ThreadCpu("IPconflict") - cpu_start) / Since(wall_start);
  state.counters["flood_per_s"] = flood.PerSecond();
}
BENCHMARK(BM_ClaimToStateTwoUnderFlood)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

void BM_WatchCpuAt25000FramesPerSecond(benchmark::State &state) {
  for (auto _ : state) {
    Flood flood(25000);
    usleep(500000);
    double cpu_start = ThreadCpu("IPconflict");
    auto start = Clock::now();
    sleep(10);
    double wall = Since(start);
    state.counters["watch_cpu_pct"] = 100.0 * (ThreadCpu("IPconflict") - cpu_start) / wall;
    state.counters["flood_per_s"] = flood.PerSecond();
    state.SetIterationTime(wall);
  }
}
BENCHMARK(BM_WatchCpuAt25000FramesPerSecond)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Two hosts take the address and give it up again, four frames a second.
void BM_FlappingClaimantFor20Seconds(benchmark::State &state) {
  for (auto _ : state) {
    std::string ip = NextOwnAddress();
    const EthFrame a = MacBytes("02:00:00:00:00:66"), b = MacBytes("02:00:00:00:00:67");
    const EthFrame frames[] = {ArpFrame(1, kBroadcast, a, ip, kNoMac, ip),
                               ArpFrame(1, kBroadcast, a, "10.77.0.251", kNoMac, ip),
                               ArpFrame(1, kBroadcast, b, ip, kNoMac, ip),
                               ArpFrame(1, kBroadcast, b, "10.77.0.252", kNoMac, ip)};
    g_lan->ClearFrames();
    g_panel->Clear();
    auto start = Clock::now();
    for (int i = 0; Since(start) < 20.0; ++i) {
      g_lan->SendFromPeer(frames[i % 4]);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * (i + 1)));
    }
    state.SetIterationTime(Since(start));
    state.counters["defences"] = static_cast<double>(g_lan->DeviceFrames().size());
    state.counters["broadcasts"] = static_cast<double>(g_panel->States().size());
  }
}
BENCHMARK(BM_FlappingClaimantFor20Seconds)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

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
  StatusListener panel;
  g_panel = &panel;
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_IP, kOwnIp);
  cfg_set_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, kDeviceMac);
  CIpConflictHandle::Instance()->StartIpConflictCheck();
  benchmark::RunSpecifiedBenchmarks();
  CIpConflictHandle::DestroyInstance();
  benchmark::Shutdown();
  return 0;
}
