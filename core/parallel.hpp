#pragma once
// The one small thread pool: `count` tasks spread over up to `threads` threads, the
// caller's among them, each index taken by exactly one thread as threads come free.
// Costs one thread start per extra thread per call; no thread outlives the call.
// Results stay in input order when each task writes its own slot. Beside it, the house's
// one thread policy: how many threads a piece of work may use.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace core {

// The threads the house's work may use at once: the positive count VORLANE_THREADS
// holds in plain decimal digits (1: every piece of work on its calling thread; at most
// 256), else the machine's hardware threads, at most 16. One environment lookup.
unsigned thread_budget();

// The threads `items` items are worth when a thread pays off only for `per_thread` of
// them: the budget, never more than items / per_thread, never fewer than 1.
unsigned threads_for(std::size_t items, std::size_t per_thread);

// Takes, at the start of a thread, the memory that the thread's first use of a
// thread-local value takes: where the code and the C++ runtime are libraries loaded
// after the process started (an extension module and its libstdc++), that memory is
// allocated on first use, the first exception and the first std::call_once included,
// and a failure to allocate it then ends the process on the spot. Every thread this code
// starts calls it first, before its work allocates; so does a module as it loads.
void prepare_thread() noexcept;

// Adds `prepare` to what prepare_thread() does: a function that uses a thread-local
// value of this code's whose first use takes memory (a destructor to register, at the
// least). Called from a namespace-scope initialiser; at most 16 such functions.
bool prepare_on_thread_start(void (*prepare)()) noexcept;

// The threads that one piece of work may still start beside those already working for
// it, shared by everything it runs: each thread started for it takes one and gives it
// back once joined, so that a pool inside another's task, or beside a thread of the
// work's own, gets only what the others left and the work never has more threads
// running than its budget. A thread is part of a share while a Scope puts it in force
// there; every thread a pool starts is part of its caller's.
class ThreadShare {
public:
    explicit ThreadShare(unsigned spare) noexcept : spare_(spare) {}
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

    // Takes up to `wanted` of the threads left; gives the count taken.
    unsigned take(unsigned wanted) noexcept;
    // Gives back `count` threads taken, once they have ended.
    void give(unsigned count) noexcept { spare_.fetch_add(count, std::memory_order_acq_rel); }

    // The share in force on this thread, or null.
    static ThreadShare* current() noexcept;

    // Puts a share in force on this thread for the object's lifetime.
    class Scope {
    public:
        explicit Scope(ThreadShare& share) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ThreadShare* previous_;
    };

private:
    std::atomic<unsigned> spare_;
};

// The share of the work this thread does: the one in force, or, where there is none, a
// new one of `threads` threads (this one among them) put in force for this object's
// lifetime.
class WorkShare {
public:
    explicit WorkShare(unsigned threads) noexcept
        : own_(threads > 1 ? threads - 1 : 0),
          share_(ThreadShare::current() ? *ThreadShare::current() : own_),
          scope_(share_) {}
    WorkShare(const WorkShare&) = delete;
    WorkShare& operator=(const WorkShare&) = delete;
    ThreadShare& share() const noexcept { return share_; }

private:
    ThreadShare own_;
    ThreadShare& share_;
    ThreadShare::Scope scope_;
};

// Runs task(i) for every i below `count` on up to `threads` threads (never more than
// `count`, nor more than the share of the work in force leaves, see ThreadShare; 0 or 1:
// on this thread, in order). When no more threads can be started, those running share
// the work. An exception of a task (a failed allocation, say), on any thread, ends the
// handing out of tasks; once every thread has ended, the first one caught is rethrown
// here. Use parallel_for_each_caught to go on past a task's error.
template <typename Task>
void parallel_for_each(std::size_t count, unsigned threads, const Task& task) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    auto work = [&] {
        prepare_thread();
        try {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) task(i);
        } catch (...) {
            // The first error is kept; the others' threads end as this one does.
            if (!failed.exchange(true)) error = std::current_exception();
            next.store(count, std::memory_order_relaxed);
        }
    };
    const WorkShare in_force(threads);
    ThreadShare& share = in_force.share();
    const auto wanted =
        static_cast<unsigned>(std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count > 1 ? count - 1 : 0));
    const unsigned taken = wanted > 0 ? share.take(wanted) : 0;
    std::vector<std::thread> pool;
    try {
        pool.reserve(taken);
        for (unsigned t = 0; t < taken; ++t)
            pool.emplace_back([&] {
                prepare_thread();
                const ThreadShare::Scope part(share);
                work();
            });
    } catch (...) {
        // Fewer threads than asked for (none to spare, or no memory for one): the ones
        // running and this one share the work.
    }
    share.give(taken - static_cast<unsigned>(pool.size()));
    work();
    for (std::thread& t : pool) {
        t.join();
        share.give(1);
    }
    if (error) std::rethrow_exception(error);
}

// The same, with an exception of task(i) kept in slot i of the result (the others null)
// while the remaining tasks go on.
template <typename Task>
std::vector<std::exception_ptr> parallel_for_each_caught(std::size_t count, unsigned threads, const Task& task) {
    std::vector<std::exception_ptr> errors(count);
    parallel_for_each(count, threads, [&](std::size_t i) {
        try {
            task(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    });
    return errors;
}

// Rethrows the first kept exception, in input order, if any.
inline void rethrow_first(const std::vector<std::exception_ptr>& errors) {
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace core
