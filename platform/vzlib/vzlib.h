/* libvzlib: the utility library of the device's daemons: strings and memory,
 * command lines, mutexes, thread ids, uptime and wall time, calendar
 * decoding, an SNTP query, a same-subnet test, random numbers and files.
 * Usable from C and C++. */
#ifndef PLATFORM_VZLIB_VZLIB_H
#define PLATFORM_VZLIB_VZLIB_H

#include <stddef.h>
#include <stdint.h>

#include "semctrl.h" /* vz_sem_trylock, vz_sem_unlock */

#ifdef __cplusplus
extern "C" {
#endif

/* A wall-clock reading: seconds and microseconds in two 32-bit words. */
typedef struct vz_tv {
  int32_t tv_sec;
  int32_t tv_usec;
} tv;

/* A clock value and the uptime (vz_get_uptime_seconds) at which it was read. */
typedef struct TimeSample {
  int32_t tv_sec;
  int32_t tv_usec;
  int32_t nUptime;
} TimeSample;

#ifdef __cplusplus
static_assert(sizeof(tv) == 8, "tv is two 32-bit words");
static_assert(sizeof(TimeSample) == 12, "TimeSample is three 32-bit words");
#else
_Static_assert(sizeof(tv) == 8, "tv is two 32-bit words");
_Static_assert(sizeof(TimeSample) == 12, "TimeSample is three 32-bit words");
#endif

/* Strings and memory: as the standard functions without the prefix. */
int vz_strcmp(const char *a, const char *b);
int vz_strncmp(const char *a, const char *b, size_t n);
char *vz_strstr(const char *haystack, const char *needle);
size_t vz_strlen(const char *s);
char *vz_strncpy(char *dst, const char *src, size_t n);
void *vz_memset(void *dst, int c, size_t n);
void *vz_memcpy(void *dst, const void *src, size_t n);
int vz_memcmp(const void *a, const void *b, size_t n);
/* Decimal text to int; out-of-range values saturate, null reads as 0. */
int vz_atoi(const char *s);
void vz_free(void *p);

/* Bounded copy and append: dst always ends NUL-terminated within size bytes
 * (a dst without a NUL within size is cut at size - 1 first). Returns 0 when
 * all of src fitted, 1 when it was cut, -1 for a null dst or src or a size
 * below 1 (dst is then left empty where it can be). */
int vz_strcpy_s(char *dst, int size, const char *src);
int vz_strcat_s(char *dst, int size, const char *src);

/* 1 when s is null or empty, else 0. */
int vz_str_isempty(const char *s);
/* Removes leading and trailing white space in place; returns s. */
char *vz_strtrim(char *s);

/* Command lines through /bin/sh; each returns once the shell has ended (a
 * trailing "&" leaves its program running). The result is the exit status
 * (0 to 255), or -1 when the line could not run, was killed by a signal or
 * outlived its time-out (its process group is then killed).
 * vz_system_ex: time-out in seconds; vz_system_100ms_ex: time-out in units
 * of 100 ms. A time-out of 0 or less waits without limit. A failed (-1) run
 * is tried again up to `retries` more times. */
int vz_system_ex(const char *command, int timeout_seconds, int retries);
int vz_system_100ms_ex(const char *command, int timeout_100ms, int retries);

/* A process-private mutex (not recursive); null when it cannot be made.
 * lock and unlock return 0, or -1 for a null handle or a failure. */
void *vz_mutex_create(void);
int vz_mutex_lock(void *mutex);
int vz_mutex_unlock(void *mutex);
int vz_mutex_destory(void *mutex);

/* The calling thread's kernel thread id. */
int vz_thread_gettid(void);

/* Whole seconds since the device started (the boot clock). */
int vz_get_uptime_seconds(void);

/* Reads the wall clock; 0, or -1 when t is null or the clock fails. */
int vz_gettimeofday(tv *t);
/* Whole seconds from earlier to later (negative when later is earlier,
 * truncated towards zero); 0 when either is null. */
int vz_get_subtimeint(const tv *earlier, const tv *later);

/* Indexes of the calendar fields that vz_time_decode writes. */
enum {
  VZ_TIME_HOUR = 0,    /* 0-23 */
  VZ_TIME_MINUTE = 1,  /* 0-59 */
  VZ_TIME_SECOND = 2,  /* 0-60 */
  VZ_TIME_YEAR = 3,    /* full year, e.g. 2024 */
  VZ_TIME_MONTH = 4,   /* 1-12 */
  VZ_TIME_DAY = 5,     /* day of month, 1-31 */
  VZ_TIME_WEEKDAY = 6, /* 0-6, 0 = Sunday */
  VZ_TIME_MSEC = 7,    /* 0-999 */
  VZ_TIME_YEARDAY = 8, /* 1-366 */
  VZ_TIME_FIELD_COUNT = 9
};

/* Decodes t[0] seconds and t[1] milliseconds (carried into the seconds when
 * outside 0-999) since 1970-01-01 00:00:00 into VZ_TIME_FIELD_COUNT ints at
 * fields. The clock already holds local wall time, so no zone offset is
 * added. Returns 0, or -1 for null arguments. */
int vz_time_decode(const int t[2], int *fields);

/* One SNTP query to server (dotted quad or host name, IPv4) at port, waiting
 * up to timeout for the answer. Returns 0 when the server answered with a
 * usable time: result (a TimeSample) then holds the server's UTC time at
 * receipt and the uptime at receipt. Returns -1 on any failure (no answer in
 * time, an answer that is not the server's reply to this request, a
 * server that is unsynchronised or refuses, a time beyond 2038). */
int vz_ntp(const char *server, int port, tv timeout, void *result);

/* Non-zero when ip and gateway lie in the same subnet under mask (all
 * dotted quads); 0 otherwise, also when any of the three is not valid. */
int vz_is_ip_in_same_network_segment(const char *mask, const char *ip, const char *gateway);

/* Process-wide pseudo-random numbers; vz_rand gives 0 to 2147483647. */
void vz_srand(unsigned seed);
int vz_rand(void);

/* Device paths: non-zero when the file exists; vz_file_delete returns 0, or
 * -1 when it could not be removed. */
int vz_file_exists(const char *path);
int vz_file_delete(const char *path);

#ifdef __cplusplus
}
#endif

#endif
