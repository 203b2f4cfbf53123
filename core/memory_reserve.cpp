#include "core/memory_reserve.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace core {

namespace {

// Enough for freeing a graph of about a million nodes, members flattened, on a thread
// whose allocator must map a new 64 MiB heap (twice that, for its alignment) to do it.
constexpr std::size_t kReserveBytes = std::size_t{256} << 20;

std::atomic<void*> reserve{nullptr};

void on_failed_allocation() {
    if (std::uncaught_exceptions() > 0)
        if (void* block = reserve.exchange(nullptr)) {
            std::free(block);
            return;  // tried again
        }
    throw std::bad_alloc();
}

}  // namespace

void hold_memory_reserve() noexcept {
    std::set_new_handler(&on_failed_allocation);
    if (reserve.load()) return;
    void* block = std::malloc(kReserveBytes);
    void* none = nullptr;
    if (block && !reserve.compare_exchange_strong(none, block)) std::free(block);
}

}  // namespace core
