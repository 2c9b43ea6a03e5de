// Whole reads of small files (the /proc files of supervised programs).
#ifndef TASKKEEPER_PROC_READ_H
#define TASKKEEPER_PROC_READ_H

#include <stddef.h>
#include <sys/types.h>

// read() again after EINTR.
ssize_t SafeRead(int fd, void *buf, size_t count);
// Reads until count bytes or end of file; a failure before any byte is
// returned as is, a later one gives the bytes so far.
ssize_t FullRead(int fd, void *buf, size_t count);
// FullRead, then close(fd).
ssize_t ReadClose(int fd, void *buf, size_t count);
// Opens path read-only and ReadClose()s it; open()'s negative result on failure.
ssize_t OpenReadClose(const char *path, void *buf, size_t count);

#endif
