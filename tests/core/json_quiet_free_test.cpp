// Freeing a JSON value without allocating: free_quietly, the guard that frees a value
// quietly when an exception leaves its scope, and the reader and the late freeing, which
// use them. The allocations of this test program go through the counting operator new
// below, which fails every allocation once its allowance is spent: a freeing that
// allocated would throw inside a destructor and end the program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "core/json.hpp"

namespace {

// Allocations left before every one fails; negative: no limit.
std::atomic<long> allowance{-1};
std::atomic<long> attempts{0};

}  // namespace

void* operator new(std::size_t size) {
    attempts.fetch_add(1, std::memory_order_relaxed);
    long left = allowance.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) throw std::bad_alloc();
        if (allowance.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined: inlined, the compiler would see memory from `new` given to free().
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using core::Json;

namespace {

// Allocations fail while one is in scope (after `allowed` more succeed).
struct FailingAllocations {
    explicit FailingAllocations(long allowed = 0) {
        attempts = 0;
        allowance = allowed;
    }
    ~FailingAllocations() { allowance = -1; }
};

// Lists and maps nested `depth` deep, alternately, each level also holding scalars.
Json deep(int depth) {
    Json v = "bottom";
    for (int i = 0; i < depth; ++i) {
        Json level;
        if (i % 2) {
            level["k"] = std::to_string(i);
            level["inner"] = std::move(v);
            level["n"] = i;
        } else {
            for (Json m : {Json(i), Json(), Json::array(), Json::object(), Json("tail")}) level.push_back(std::move(m));
            level[1] = std::move(v);
        }
        v = std::move(level);
    }
    return v;
}

// A graph's shape: many small maps in two long lists, one deep member.
Json wide() {
    Json nodes = Json::array();
    for (int i = 0; i < 20000; ++i)
        nodes.push_back({{"id", "m" + std::to_string(i)}, {"kind", "file"}, {"rows", {1, 2.5, true, nullptr}}});
    Json edges = Json::array();
    for (int i = 0; i < 20000; ++i) edges.push_back({{"from", "m" + std::to_string(i)}, {"to", "m0"}});
    return Json{{"nodes", std::move(nodes)}, {"edges", std::move(edges)}, {"deep", deep(300)}, {"root", "/x"}};
}

TEST(JsonQuietFree, FreesNestedValuesWithoutAllocating) {
    // Depths past the freeing's own record of its way down (256) and the reader's limit.
    struct Case {
        const char* name;
        Json (*make)();
    };
    const Case cases[] = {
        {"wide", &wide},
        {"deep", [] { return deep(990); }},
        {"deeper than kept", [] { return deep(5000); }},
        {"wide below deep", [] { return Json::array({deep(600), wide(), deep(3)}); }},
        {"empty list", [] { return Json::array(); }},
        {"text", [] { return Json(std::string(1000, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json v = c.make();
        {
            const FailingAllocations failing;
            core::free_quietly(v);
            EXPECT_EQ(attempts.load(), 0);
        }
        EXPECT_TRUE(v.is_null());
    }
}

TEST(JsonQuietFree, AGuardedValueGoesQuietlyWhenAFailedAllocationUnwinds) {
    bool caught = false;
    try {
        Json graph = wide();
        const core::FreeOnUnwind guard(graph);
        const FailingAllocations failing;
        graph["more"] = Json::array({1, 2, 3});  // fails
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
}

TEST(JsonQuietFree, AGuardLeavesAReturnedValueBe) {
    auto make = [] {
        Json v = wide();
        const core::FreeOnUnwind guard(v);
        return v;
    };
    EXPECT_EQ(make()["nodes"].size(), 20000u);
}

TEST(JsonQuietFree, ReadingEndsWithTheFailedAllocationAtEveryPoint) {
    // The reader fails at its 1st, 2nd, ... allocation: what it has read so far goes as
    // the error leaves, and the error is the failed allocation.
    // A repeated key: its second value replaces the first.
    const Json graph = wide();
    const std::string text = "{\"a\": " + core::json_dumps(deep(40)) + ", \"b\": " +
                             core::json_dumps(graph["nodes"]) + ", \"a\": " + core::json_dumps(graph["edges"]) + "}";
    long needed = 0;
    {
        const FailingAllocations counting(-1);
        EXPECT_EQ(core::json_loads(text)["a"].size(), 20000u);
        needed = attempts.load();
    }
    for (long allowed = 0; allowed < needed; allowed += 1 + allowed / 3) {
        SCOPED_TRACE(allowed);
        const FailingAllocations failing(allowed);
        EXPECT_THROW(core::json_loads(text), std::bad_alloc);
    }
}

TEST(JsonQuietFree, AValueKeptWithoutMemoryIsFreedInPlace) {
    Json v = wide();
    {
        const FailingAllocations failing;
        core::keep_for_freeing(std::move(v));
    }
    EXPECT_TRUE(v.is_null());
    // With memory, the late freeing takes it and frees it on a thread of its own.
    core::keep_for_freeing(wide());
    core::free_kept();
}

}  // namespace
