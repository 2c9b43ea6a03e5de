// String and memory helpers of the utility library.
#include "vzlib.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Copies as much of src as fits behind dst[used]; dst stays terminated.
int AppendBounded(char *dst, size_t size, size_t used, const char *src) {
  size_t room = size - 1 - used;
  size_t len = strlen(src);
  size_t n = len < room ? len : room;
  memcpy(dst + used, src, n);
  dst[used + n] = '\0';
  return n == len ? 0 : 1;
}

}  // namespace

extern "C" {

int vz_strcmp(const char *a, const char *b) { return strcmp(a, b); }
int vz_strncmp(const char *a, const char *b, size_t n) { return strncmp(a, b, n); }
char *vz_strstr(const char *haystack, const char *needle) {
  return const_cast<char *>(strstr(haystack, needle));
}
size_t vz_strlen(const char *s) { return strlen(s); }
char *vz_strncpy(char *dst, const char *src, size_t n) { return strncpy(dst, src, n); }
void *vz_memset(void *dst, int c, size_t n) { return memset(dst, c, n); }
void *vz_memcpy(void *dst, const void *src, size_t n) { return memcpy(dst, src, n); }
int vz_memcmp(const void *a, const void *b, size_t n) { return memcmp(a, b, n); }
void vz_free(void *p) { free(p); }

int vz_atoi(const char *s) {
  if (!s) return 0;
  int saved = errno;
  long v = strtol(s, nullptr, 10);
  errno = saved;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int vz_strcpy_s(char *dst, int size, const char *src) {
  if (!dst || size < 1) return -1;
  dst[0] = '\0';
  if (!src) return -1;
  return AppendBounded(dst, static_cast<size_t>(size), 0, src);
}

int vz_strcat_s(char *dst, int size, const char *src) {
  if (!dst || size < 1) return -1;
  size_t limit = static_cast<size_t>(size);
  size_t used = strnlen(dst, limit);
  int cut = 0;
  if (used == limit) {  // no terminator within size: cut it there
    used = limit - 1;
    dst[used] = '\0';
    cut = 1;
  }
  if (!src) return -1;
  int r = AppendBounded(dst, limit, used, src);
  return cut ? 1 : r;
}

int vz_str_isempty(const char *s) { return !s || s[0] == '\0'; }

char *vz_strtrim(char *s) {
  if (!s) return s;
  size_t start = 0;
  while (s[start] && isspace(static_cast<unsigned char>(s[start]))) start++;
  size_t end = strlen(s + start) + start;
  while (end > start && isspace(static_cast<unsigned char>(s[end - 1]))) end--;
  memmove(s, s + start, end - start);
  s[end - start] = '\0';
  return s;
}

}  // extern "C"
