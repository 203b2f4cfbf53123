// The checks' thread plan at every budget: where each check runs, on how many threads,
// and that the threads running at once never pass the budget.
#include <gtest/gtest.h>

#include "audit/run.hpp"

namespace {

using Where = audit::Plan::Where;

// The most threads of the plan at once: the calling thread, the source checks' shared
// thread, or each source check's own thread with the pool it runs on.
unsigned peak(const audit::Plan& p) {
    unsigned own = 0, shared = 0;
    for (std::size_t i = 0; i < p.where.size(); ++i) {
        if (p.where[i] == Where::OwnThread) own += p.threads[i];
        if (p.where[i] == Where::SourceThread) shared = std::max(shared, p.threads[i]);
    }
    return 1 + own + shared;
}

TEST(RunPlan, EveryBudgetFromOneToEight) {
    // The source checks (route calls, TODO markers, error handling) by budget; the
    // four checks over the graph run on the calling thread, on one thread, at every budget.
    struct Case {
        unsigned budget;
        Where where;
        std::array<unsigned, 3> threads;
        unsigned peak;
    };
    const Case cases[] = {
        {1, Where::Caller, {1, 1, 1}, 1},         {2, Where::SourceThread, {1, 1, 1}, 2},
        {3, Where::SourceThread, {2, 2, 2}, 3},   {4, Where::OwnThread, {1, 1, 1}, 4},
        {5, Where::OwnThread, {1, 1, 2}, 5},      {6, Where::OwnThread, {1, 1, 2}, 5},
        {7, Where::OwnThread, {1, 1, 3}, 6},      {8, Where::OwnThread, {1, 1, 3}, 6},
    };
    for (const Case& c : cases) {
        const audit::Plan p = audit::plan_for(c.budget);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(p.where[i], Where::Caller) << c.budget << " " << audit::CHECK_STEPS[i].key;
            EXPECT_EQ(p.threads[i], 1u) << c.budget << " " << audit::CHECK_STEPS[i].key;
        }
        for (std::size_t i = 4; i < 7; ++i) {
            EXPECT_EQ(p.where[i], c.where) << c.budget << " " << audit::CHECK_STEPS[i].key;
            EXPECT_EQ(p.threads[i], c.threads[i - 4]) << c.budget << " " << audit::CHECK_STEPS[i].key;
        }
        EXPECT_EQ(peak(p), c.peak) << c.budget;
        EXPECT_LE(peak(p), c.budget);
    }
}

}  // namespace
