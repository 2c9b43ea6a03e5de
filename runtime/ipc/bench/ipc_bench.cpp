// Message rates of libipc against a bare Unix-socket loop, each with its
// receiver in another process, and the cost of one broadcast.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <new>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "device_root.h"
#include "ipc.h"

namespace {

constexpr int kSenderId = 1;
// Messages in flight at most; well inside the listen backlog of 64.
constexpr uint64_t kWindow = 32;

// Counters written by the listener processes.
struct Shared {
  std::atomic<uint64_t> received[4];
  std::atomic<int> ready[4];
};

Shared *g_shared = nullptr;

// A device root of the benchmark's own, removed at exit.
class BenchRoot {
 public:
  BenchRoot() {
    char tmpl[] = "/tmp/ipc_bench.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    path_ = tmpl;
    setenv("DEVICE_ROOT", path_.c_str(), 1);
    mkdir((path_ + "/var").c_str(), 0755);
    mkdir((path_ + "/var/ipc").c_str(), 0755);
  }
  ~BenchRoot() {
    nftw(path_.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
         8, FTW_DEPTH | FTW_PHYS);
  }

 private:
  std::string path_;
};

sockaddr_un AddressOf(int id) {
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  char device_path[32];
  snprintf(device_path, sizeof device_path, "/var/ipc/%d", id);
  if (devroot_path(device_path, addr.sun_path, sizeof addr.sun_path) != 0) abort();
  return addr;
}

void CountFrame(ipc_msg *, void *user) {
  static_cast<std::atomic<uint64_t> *>(user)->fetch_add(1, std::memory_order_release);
}

[[noreturn]] void RunIpcListener(int id, int slot) {
  ipc_register(id);
  if (ipc_run(CountFrame, &g_shared->received[slot]) != 0) _exit(2);
  g_shared->ready[slot].store(1);
  for (;;) pause();
}

// The plain loop that libipc is measured against: accept, one read, close.
[[noreturn]] void RunBareListener(int id, int slot) {
  sockaddr_un addr = AddressOf(id);
  int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
  unlink(addr.sun_path);
  if (bind(lfd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) _exit(2);
  if (listen(lfd, 64) != 0) _exit(3);
  g_shared->ready[slot].store(1);
  char buf[IPC_FRAME_MAX];
  for (;;) {
    int c = accept(lfd, nullptr, nullptr);
    if (c < 0) continue;
    ssize_t n = read(c, buf, sizeof buf);
    close(c);
    if (n > 0) g_shared->received[slot].fetch_add(1, std::memory_order_release);
  }
}

// Listener processes for one benchmark run, stopped when it ends.
class Listeners {
 public:
  template <typename Run>
  void Start(Run run, int id, int slot) {
    g_shared->received[slot].store(0);
    g_shared->ready[slot].store(0);
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      run(id, slot);
    }
    pids_[count_++] = pid;
    while (!g_shared->ready[slot].load()) sched_yield();
  }
  ~Listeners() {
    for (int i = 0; i < count_; i++) {
      kill(pids_[i], SIGKILL);
      waitpid(pids_[i], nullptr, 0);
    }
  }

 private:
  pid_t pids_[4] = {};
  int count_ = 0;
};

void WaitWindow(int slot, uint64_t sent, uint64_t window) {
  while (sent - g_shared->received[slot].load(std::memory_order_acquire) > window) sched_yield();
}

void BM_IpcSend(benchmark::State &state) {
  const int data_len = static_cast<int>(state.range(0));
  std::string data(static_cast<size_t>(data_len), 'd');
  Listeners listeners;
  listeners.Start(RunIpcListener, 2, 0);
  ipc_register(kSenderId);
  uint64_t sent = 0;
  for (auto _ : state) {
    WaitWindow(0, sent, kWindow - 1);
    while (ipc_send(2, 0x100, 1, 2, data.data(), data_len) != 0) sched_yield();
    sent++;
  }
  WaitWindow(0, sent, 0);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}

// Connections that send nothing, held open beside the traffic; the reader
// drops each after its deadline, so closed ones are opened again.
class SilentPeers {
 public:
  SilentPeers(int id, size_t count) : addr_(AddressOf(id)), fds_(count, -1) { Refresh(); }
  ~SilentPeers() {
    for (int fd : fds_) close(fd);
  }
  void Refresh() {
    for (int &fd : fds_) {
      if (fd >= 0 && !ClosedByReader(fd)) continue;
      if (fd >= 0) close(fd);
      fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(fd, reinterpret_cast<const sockaddr *>(&addr_), sizeof addr_) != 0) abort();
    }
  }

 private:
  static bool ClosedByReader(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  sockaddr_un addr_;
  std::vector<int> fds_;
};

// The message rate with 100 silent connections open, to be set beside BM_IpcSend.
void BM_IpcSendBesideSilentPeers(benchmark::State &state) {
  const int data_len = static_cast<int>(state.range(0));
  std::string data(static_cast<size_t>(data_len), 'd');
  Listeners listeners;
  listeners.Start(RunIpcListener, 4, 0);
  ipc_register(kSenderId);
  SilentPeers silent(4, 100);
  uint64_t sent = 0;
  for (auto _ : state) {
    if (sent % 4096 == 0) {
      state.PauseTiming();
      silent.Refresh();
      state.ResumeTiming();
    }
    WaitWindow(0, sent, kWindow - 1);
    while (ipc_send(4, 0x100, 1, 2, data.data(), data_len) != 0) sched_yield();
    sent++;
  }
  WaitWindow(0, sent, 0);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}

void BM_BareSocketLoop(benchmark::State &state) {
  const int data_len = static_cast<int>(state.range(0));
  char frame[IPC_FRAME_MAX] = {};
  ipc_msg hdr = {IPC_HEADER_SIZE + data_len, 0x100, kSenderId, 1, 2};
  memcpy(frame, &hdr, sizeof hdr);
  const size_t frame_len = static_cast<size_t>(hdr.len);
  Listeners listeners;
  listeners.Start(RunBareListener, 3, 0);
  const sockaddr_un addr = AddressOf(3);
  uint64_t sent = 0;
  for (auto _ : state) {
    WaitWindow(0, sent, kWindow - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        write(fd, frame, frame_len) != static_cast<ssize_t>(frame_len)) {
      state.SkipWithError("bare send failed");
    }
    close(fd);
    sent++;
  }
  WaitWindow(0, sent, 0);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}

void BM_IpcBroadcast(benchmark::State &state) {
  Listeners listeners;
  const int ids[3] = {IPC_ID_LINKWARDEN, IPC_ID_TASKKEEPER, 200};
  for (int slot = 0; slot < 3; slot++) listeners.Start(RunIpcListener, ids[slot], slot);
  ipc_register(kSenderId);
  uint64_t sent = 0;
  for (auto _ : state) {
    for (int slot = 0; slot < 3; slot++) WaitWindow(slot, sent, kWindow - 1);
    ipc_broadcast(0x200, 0, 0, "state", 5);
    sent++;
  }
  for (int slot = 0; slot < 3; slot++) WaitWindow(slot, sent, 0);
  state.SetItemsProcessed(static_cast<int64_t>(sent));
  state.counters["sends_per_s"] =
      benchmark::Counter(static_cast<double>(sent) * (IPC_BROADCAST_END - 1), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_IpcSend)->Arg(16)->Arg(IPC_DATA_MAX)->UseRealTime();
BENCHMARK(BM_IpcSendBesideSilentPeers)->Arg(16)->Arg(IPC_DATA_MAX)->UseRealTime();
BENCHMARK(BM_BareSocketLoop)->Arg(16)->Arg(IPC_DATA_MAX)->UseRealTime();
BENCHMARK(BM_IpcBroadcast)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  void *mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return 1;
  g_shared = new (mem) Shared();
  BenchRoot root;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
