// One log line through the library (limit per call site, escaping) beside
// the writer without them on the same text: prefixed format, expansion,
// syslog. Each library line rotates over call sites that the limit never
// holds back, the table full, so it pays the limit's longest search.
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "vzlog.h"

namespace {

constexpr const char *kReport = "cur wpa[ssid=%s,status=%d] last wpa[ssid=%s,status=%d]. ignore.";
constexpr const char *kPlainSsid = "LabAP-second-floor";
constexpr const char *kForgedSsid = "Lab\r\n4 linkwarden pid1,tid1,l4: forged\tline";

// The writer as it was before the limit and the escaping.
void PlainWrite(int level, const char *fmt, ...) {
  char prefixed[VZ_LOG_LINE_SIZE];
  snprintf(prefixed, sizeof prefixed, "%s pid%d,tid%d,l%d: %s", "linkwarden", getpid(),
           static_cast<int>(syscall(SYS_gettid)), level, fmt);
  char text[VZ_LOG_LINE_SIZE];
  va_list args;
  va_start(args, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vsnprintf(text, sizeof text, prefixed, args);
#pragma GCC diagnostic pop
  va_end(args);
  syslog(level, "%s", text);
}

void Today(benchmark::State &state, const char *ssid) {
  vz_log_init("linkwarden", 6);
  for (auto _ : state) PlainWrite(LOG_WARNING, kReport, ssid, 1, "LabAP", 2);
}

void Library(benchmark::State &state, const char *ssid) {
  vz_log_init("linkwarden", 6);
  const std::vector<std::string> sites(4096, kReport);
  size_t next = 0;
  for (auto _ : state) {
    vz_log_warn(sites[next].c_str(), ssid, 1, "LabAP", 2);
    next = (next + 1) % sites.size();
  }
}

void BM_TodayPlainText(benchmark::State &state) { Today(state, kPlainSsid); }
BENCHMARK(BM_TodayPlainText);

void BM_LibraryPlainText(benchmark::State &state) { Library(state, kPlainSsid); }
BENCHMARK(BM_LibraryPlainText);

void BM_TodayForgedText(benchmark::State &state) { Today(state, kForgedSsid); }
BENCHMARK(BM_TodayForgedText);

void BM_LibraryForgedTextEscaped(benchmark::State &state) { Library(state, kForgedSsid); }
BENCHMARK(BM_LibraryForgedTextEscaped);

// A call site past its 20 lines: held back before any formatting.
void BM_LibraryHeldBack(benchmark::State &state) {
  vz_log_init("linkwarden", 6);
  for (auto _ : state) vz_log_warn(kReport, kForgedSsid, 1, "LabAP", 2);
}
BENCHMARK(BM_LibraryHeldBack);

}  // namespace

BENCHMARK_MAIN();
