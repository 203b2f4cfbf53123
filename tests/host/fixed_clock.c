/* Loaded before a command (LD_PRELOAD), makes time() answer the seconds held in
 * TARVELLE_FIXED_TIME, so that a test can know the exact clock a command reads, however
 * long the machine takes to start it. Without the variable, the real clock answers. */
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

time_t time(time_t* out) {
    const char* fixed = getenv("TARVELLE_FIXED_TIME");
    time_t now;
    if (fixed && *fixed) {
        now = (time_t)strtoll(fixed, NULL, 10);
    } else {
        struct timeval tv;
        gettimeofday(&tv, NULL);
        now = tv.tv_sec;
    }
    if (out) *out = now;
    return now;
}
