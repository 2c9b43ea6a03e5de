#include "section_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>

#include "device_root.h"
#include "file_util.h"
#include "section_text.h"

namespace cfg {

namespace {

enum class Layer { kCurrent, kSaved, kLock };

std::string SectionPath(Layer layer, int section) {
  char device_path[64];
  const char *format = layer == Layer::kSaved  ? "/config/etc/%d.conf"
                       : layer == Layer::kLock ? "/tmp/cfg/%d.lock"
                                               : "/tmp/cfg/%d";
  snprintf(device_path, sizeof device_path, format, section);
  return HostPath(device_path);
}

// One section as last read, valid while its file shows the same stamp.
struct CachedSection {
  std::string path;
  FileStamp stamp;
  SectionValues values;
};

// Guards the cache and orders this process's own writers.
std::mutex &StoreMutex() {
  static std::mutex *m = new std::mutex;
  return *m;
}

std::map<int, CachedSection> &Cache() {
  static auto *cache = new std::map<int, CachedSection>;
  return *cache;
}

enum class LoadResult { kOk, kMissing, kError };

// Reads one version of the file into the cache entry.
LoadResult ReadInto(const std::string &path, CachedSection *entry) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kError;
  struct stat st;
  std::string text;
  if (fstat(fd.get(), &st) != 0 || !ReadAll(fd.get(), &text)) return LoadResult::kError;
  entry->path = path;
  entry->stamp = FileStamp::Of(st);
  entry->values = ParseSection(text);
  return LoadResult::kOk;
}

// The section's values: the current file when present, else the saved one.
// Costs one stat while the file is unchanged. Caller holds StoreMutex().
LoadResult Load(int section, const SectionValues **values) {
  static const SectionValues kEmpty;
  *values = &kEmpty;
  std::string current = SectionPath(Layer::kCurrent, section);
  std::string saved;  // looked up only while the current file is absent
  // A file replaced between stat and open is simply looked at again.
  for (int attempt = 0; attempt < 3; attempt++) {
    const std::string *path = &current;
    struct stat st;
    if (stat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return LoadResult::kError;
      if (section != kStatusSection && saved.empty()) saved = SectionPath(Layer::kSaved, section);
      if (saved.empty() || stat(saved.c_str(), &st) != 0) {
        if (!saved.empty() && errno != ENOENT) return LoadResult::kError;
        Cache().erase(section);
        return LoadResult::kMissing;
      }
      path = &saved;
    }
    CachedSection &entry = Cache()[section];
    if (entry.path != *path || entry.stamp != FileStamp::Of(st)) {
      LoadResult r = ReadInto(*path, &entry);
      if (r == LoadResult::kMissing) continue;
      if (r == LoadResult::kError) {
        Cache().erase(section);
        return r;
      }
    }
    *values = &entry.values;
    return LoadResult::kOk;
  }
  return LoadResult::kError;
}

int64_t MtimeOf(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? FileStamp::Of(st).mtime_ns : 0;
}

}  // namespace

bool StoreGet(int section, int key, std::string *value) {
  if (section < 0 || key < 0) return false;
  std::lock_guard<std::mutex> guard(StoreMutex());
  const SectionValues *values;
  if (Load(section, &values) != LoadResult::kOk) return false;
  auto it = values->find(key);
  if (it == values->end()) return false;
  *value = it->second;
  return true;
}

int StoreSet(int section, int key, const std::string &value) {
  if (section < 0 || key < 0) return -1;
  std::lock_guard<std::mutex> guard(StoreMutex());
  FileLock lock(SectionPath(Layer::kLock, section).c_str());
  if (!lock.ok()) return -1;
  const SectionValues *values;
  // An unreadable section is never rewritten from nothing.
  if (Load(section, &values) == LoadResult::kError) return -1;
  auto it = values->find(key);
  if (it != values->end() && it->second == value) return 0;
  SectionValues next = *values;
  next[key] = value;

  std::string path = SectionPath(Layer::kCurrent, section);
  ReplaceOptions opts;
  opts.after_mtime_ns = MtimeOf(path);
  FileStamp stamp;
  // The current file lives on a RAM disk, so it is not synced.
  if (ReplaceFile(path.c_str(), FormatSection(next), opts, &stamp) != 0) return -1;
  CachedSection &entry = Cache()[section];
  entry.path = path;
  entry.stamp = stamp;
  entry.values = std::move(next);
  return 0;
}

int StoreSave(int section) {
  if (section == kStatusSection) return 0;
  if (section < 0) return -1;
  std::lock_guard<std::mutex> guard(StoreMutex());
  FileLock lock(SectionPath(Layer::kLock, section).c_str());
  if (!lock.ok()) return -1;
  std::string current;
  UniqueFd fd(open(SectionPath(Layer::kCurrent, section).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return errno == ENOENT ? 0 : -1;  // nothing set since the last restart
  if (!ReadAll(fd.get(), &current)) return -1;

  std::string path = SectionPath(Layer::kSaved, section);
  std::string saved;
  if (ReadFile(path.c_str(), &saved) && saved == current) return 0;  // spares the flash
  ReplaceOptions opts;
  opts.durable = true;
  opts.after_mtime_ns = MtimeOf(path);
  return ReplaceFile(path.c_str(), current, opts);
}

}  // namespace cfg
