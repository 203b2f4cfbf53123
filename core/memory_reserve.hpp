#pragma once
// Room for the clean-up after a failed allocation. A failed allocation throws
// std::bad_alloc, and the destructors that run as it unwinds may allocate themselves:
// freeing a JSON array or object takes a heap stack as long as its members. A
// destructor that throws ends the process, so an allocation failing while an exception
// is on its way out gets the reserve instead: it is freed and the allocation tried again.
// Anywhere else a failure throws as usual. Costs the reserve's address space, never
// touched.
namespace core {

// Installs the handler and (re)takes the reserve if it was spent; without memory for
// it, nothing is held until the next call. Call it before work and once a failure has
// been dealt with.
void hold_memory_reserve() noexcept;

}  // namespace core
