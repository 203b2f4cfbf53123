#include "core/parallel.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/stop.hpp"

namespace core {

unsigned thread_budget() {
    unsigned n = 0;
    // Only plain decimal digits count; anything else leaves the hardware's default.
    if (const char* env = std::getenv("VORLANE_THREADS"); env && *env) {
        unsigned v = 0;
        for (const char* c = env; *c; ++c) {
            if (*c < '0' || *c > '9') {
                v = 0;
                break;
            }
            v = std::min(v * 10 + static_cast<unsigned>(*c - '0'), 256u);
        }
        n = v;
    }
    return n ? n : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

unsigned threads_for(std::size_t items, std::size_t per_thread) {
    const std::size_t useful = std::max<std::size_t>(1, items / std::max<std::size_t>(1, per_thread));
    return static_cast<unsigned>(std::min<std::size_t>(thread_budget(), useful));
}

namespace {

// The share of the work each thread is part of (see ThreadShare).
thread_local ThreadShare* share_in_force = nullptr;

}  // namespace

unsigned ThreadShare::take(unsigned wanted) noexcept {
    unsigned left = spare_.load(std::memory_order_acquire);
    while (left > 0) {
        const unsigned got = std::min(left, wanted);
        if (spare_.compare_exchange_weak(left, left - got, std::memory_order_acq_rel)) return got;
    }
    return 0;
}

ThreadShare* ThreadShare::current() noexcept { return share_in_force; }

ThreadShare::Scope::Scope(ThreadShare& share) noexcept : previous_(share_in_force) { share_in_force = &share; }

ThreadShare::Scope::~Scope() { share_in_force = previous_; }

namespace {

// Constant-initialised, so registrations from other files' initialisers find them ready.
constexpr int kMaxPreparers = 16;
void (*preparers[kMaxPreparers])() = {};
std::atomic<int> preparer_count{0};

}  // namespace

bool prepare_on_thread_start(void (*prepare)()) noexcept {
    const int at = preparer_count.load();
    if (at >= kMaxPreparers) return false;
    preparers[at] = prepare;
    preparer_count.store(at + 1);
    return true;
}

void prepare_thread() noexcept {
    // The C++ runtime's (its exceptions in flight, and std::call_once's callable) and
    // this library's: each library's thread-local values come in one block per thread.
    static_cast<void>(std::uncaught_exceptions());
    std::once_flag once;
    std::call_once(once, [] {});
    static thread_local char touched = 0;
    *static_cast<volatile char*>(&touched) = 1;
    const int count = preparer_count.load();
    for (int i = 0; i < count; ++i) preparers[i]();
}

namespace {

std::mutex kept_lock;
std::vector<std::shared_ptr<void>> kept;

}  // namespace

void keep_for_freeing(std::shared_ptr<void> value) noexcept {
    try {
        std::lock_guard<std::mutex> g(kept_lock);
        kept.push_back(std::move(value));
    } catch (...) {
        // No room to keep it: freed here, when `value` goes.
    }
}

void free_kept() noexcept {
    std::vector<std::shared_ptr<void>> taken;
    {
        std::lock_guard<std::mutex> g(kept_lock);
        taken.swap(kept);
    }
    if (taken.empty()) return;
    try {
        auto owned = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(taken));
        std::thread([owned]() mutable {
            prepare_thread();
            owned.reset();
        }).detach();
    } catch (...) {
        // No thread to spare, or no memory for one: freed here, when `taken` (or
        // `owned`) goes.
    }
}

}  // namespace core
