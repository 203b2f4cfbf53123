/* Loaded before a command (LD_PRELOAD), counts the threads it has started and not yet
 * joined (a detached thread until it ends) and writes the highest count to the file
 * named by TARVELLE_THREAD_PEAK_FILE when the process ends. The main thread is not
 * counted. A thread that has done its work but waits to be joined still counts, so the
 * figure follows the order of starts and joins, not how the threads happen to overlap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
typedef int (*join_fn)(pthread_t, void**);
typedef int (*detach_fn)(pthread_t);

/* One per started thread, kept to the end (a command starts few). */
struct record {
    void* (*routine)(void*);
    void* arg;
    pthread_t id;
    int listed, detached, ended, released;
    struct record* next;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct record* records;
static int live;
static int peak;

/* Under the lock: the thread no longer counts (once only). */
static void release(struct record* r) {
    if (r->released) return;
    r->released = 1;
    --live;
}

static struct record* find(pthread_t id) {
    for (struct record* r = records; r; r = r->next)
        if (r->listed && !r->released && pthread_equal(r->id, id)) return r;
    return NULL;
}

static void ended(void* p) {
    struct record* r = p;
    pthread_mutex_lock(&lock);
    r->ended = 1;
    if (r->detached) release(r);
    pthread_mutex_unlock(&lock);
}

static void* counted(void* p) {
    struct record* r = p;
    void* result;
    pthread_cleanup_push(ended, r);
    result = r->routine(r->arg);
    pthread_cleanup_pop(1);
    return result;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
    static create_fn real;
    if (!real) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    struct record* r = calloc(1, sizeof *r);
    if (!r) return 11; /* EAGAIN */
    r->routine = routine;
    r->arg = arg;
    int state = PTHREAD_CREATE_JOINABLE;
    if (attr) pthread_attr_getdetachstate(attr, &state);
    r->detached = state == PTHREAD_CREATE_DETACHED;
    pthread_mutex_lock(&lock);
    if (++live > peak) peak = live;
    pthread_mutex_unlock(&lock);
    int rc = real(thread, attr, counted, r);
    pthread_mutex_lock(&lock);
    if (rc != 0) {
        --live;
        free(r);
    } else {
        r->id = *thread;
        r->listed = 1;
        r->next = records;
        records = r;
        if (r->detached && r->ended) release(r);
    }
    pthread_mutex_unlock(&lock);
    return rc;
}

int pthread_join(pthread_t thread, void** result) {
    static join_fn real;
    if (!real) real = (join_fn)dlsym(RTLD_NEXT, "pthread_join");
    int rc = real(thread, result);
    if (rc == 0) {
        pthread_mutex_lock(&lock);
        struct record* r = find(thread);
        if (r) release(r);
        pthread_mutex_unlock(&lock);
    }
    return rc;
}

int pthread_detach(pthread_t thread) {
    static detach_fn real;
    if (!real) real = (detach_fn)dlsym(RTLD_NEXT, "pthread_detach");
    pthread_mutex_lock(&lock);
    struct record* r = find(thread);
    if (r) {
        r->detached = 1;
        if (r->ended) release(r);
    }
    pthread_mutex_unlock(&lock);
    return real(thread);
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("TARVELLE_THREAD_PEAK_FILE");
    if (!path) return;
    FILE* out = fopen(path, "w");
    if (!out) return;
    pthread_mutex_lock(&lock);
    int highest = peak;
    pthread_mutex_unlock(&lock);
    fprintf(out, "%d\n", highest);
    fclose(out);
}
