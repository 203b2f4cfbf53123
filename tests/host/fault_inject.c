/* Loaded before a command (LD_PRELOAD), brings about, on cue, what another process or the
 * system can do to it at the worst moment:
 *   TARVELLE_CUT_FILE=PATH TARVELLE_CUT_AT=N  once a file open on PATH has had its status
 *       taken (fstat), PATH is cut to N bytes, as a rewrite in place by another process
 *       would cut it between the open and the read;
 *   TARVELLE_NO_THREADS=1  no thread can start: pthread_create fails with EAGAIN, as it
 *       does when the system's thread or memory limits are reached.
 * Without the variables, the calls are the real ones. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*fstat_fn)(int, struct stat*);
typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

/* Whether `fd` is open on the file that `path` names. */
static int open_on(int fd, const char* path) {
    char link[64], target[PATH_MAX], wanted[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0 || !realpath(path, wanted)) return 0;
    target[n] = '\0';
    return strcmp(target, wanted) == 0;
}

int fstat(int fd, struct stat* st) {
    static fstat_fn real;
    if (!real) real = (fstat_fn)dlsym(RTLD_NEXT, "fstat");
    const int r = real(fd, st);
    const char* path = getenv("TARVELLE_CUT_FILE");
    const char* at = getenv("TARVELLE_CUT_AT");
    if (r == 0 && path && *path && at && *at && open_on(fd, path)) truncate(path, (off_t)strtoll(at, NULL, 10));
    return r;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
    static create_fn real;
    const char* none = getenv("TARVELLE_NO_THREADS");
    if (none && strcmp(none, "1") == 0) return EAGAIN;
    if (!real) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    return real(thread, attr, routine, arg);
}
