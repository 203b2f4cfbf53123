// The cycles held compactly beside the results map read as the list of lists they stand
// for: in the report's JSON text, the text report, the context file, the score and the
// roadmap, and the JSON text comes in bounded pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audit/context_file.hpp"
#include "audit/run.hpp"
#include "audit/report.hpp"
#include "audit/score_roadmap.hpp"
#include "support.hpp"

namespace {

using audit_test::Json;

Json edge(const std::string& from, const std::string& to) { return {{"from", from}, {"to", to}, {"rel", "imports"}}; }

// A chain m0 -> ... -> m(n-1) whose ids all point back at m0: one cycle per id.
Json chain_back(int n) {
    Json edges = Json::array();
    for (int i = 0; i + 1 < n; ++i) edges.push_back(edge("m" + std::to_string(i), "m" + std::to_string(i + 1)));
    for (int i = 1; i < n; ++i) edges.push_back(edge("m" + std::to_string(i), "m0"));
    return {{"nodes", Json::array()}, {"edges", edges}};
}

// Cycles closed on paths that part and meet again: pairs, then h -> p1 -> p2 -> p3
// whose last id points back at each of the others.
Json branching() {
    Json edges = Json::array();
    for (int i = 0; i < 4; ++i) {
        edges.push_back(edge("a" + std::to_string(i), "b" + std::to_string(i)));
        edges.push_back(edge("b" + std::to_string(i), "a" + std::to_string(i)));
    }
    for (const auto& [f, t] : std::vector<std::pair<std::string, std::string>>{
             {"h", "p1"}, {"p1", "p2"}, {"p2", "p3"}, {"p3", "h"}, {"p3", "p1"}, {"p3", "p2"}, {"p1", "q"}, {"q", "h"}})
        edges.push_back(edge(f, t));
    return {{"nodes", Json::array()}, {"edges", edges}};
}

TEST(CompactCycles, EveryReaderSeesTheList) {
    audit_test::TempDir dir;
    const std::pair<const char*, Json> cases[] = {
        {"no cycle", chain_back(1)}, {"one", chain_back(2)}, {"four", chain_back(5)},
        {"forty", chain_back(41)},   {"branching", branching()},
    };
    for (const auto& [name, graph] : cases) {
        const Json listed = audit::run_checks(graph, dir.path());
        audit::CycleList cycles;
        const Json compact = audit::run_checks(graph, dir.path(), {}, nullptr, &cycles);
        EXPECT_TRUE(compact["circular_deps"].is_null()) << name;
        EXPECT_EQ(cycles.to_json(), listed["circular_deps"]) << name;
        EXPECT_EQ(compact["debt_score"], listed["debt_score"]) << name;
        EXPECT_EQ(audit::fix_roadmap(compact, &cycles), audit::fix_roadmap(listed)) << name;
        EXPECT_EQ(audit::audit_context_text(compact, &cycles), audit::audit_context_text(listed)) << name;
        for (const bool color : {false, true})
            EXPECT_EQ(audit::format_report("/p", compact, color, &cycles), audit::format_report("/p", listed, color))
                << name;
        // The text written by hand is the host's json.dumps(indent=2) of the map.
        EXPECT_EQ(audit::report_json(compact, &cycles), core::json_dumps_indent(listed, 2)) << name;
        EXPECT_EQ(audit::report_json(listed), core::json_dumps_indent(listed, 2)) << name;
    }
}

TEST(CompactCycles, ReportTextLeavesOutTheGraph) {
    Json r = Json::object();
    r["_graph"] = chain_back(3);
    EXPECT_EQ(audit::report_json(r), "{}");
    r["debt_score"] = 4;
    EXPECT_EQ(audit::report_json(r), "{\n  \"debt_score\": 4\n}");
}

TEST(CompactCycles, ReportTextComesInBoundedPieces) {
    // 600 links: 180,000 ids, some 3 MB of text.
    audit_test::TempDir dir;
    audit::CycleList cycles;
    const Json r = audit::run_checks(chain_back(600), dir.path(), {}, nullptr, &cycles);
    std::string whole;
    std::size_t pieces = 0, largest = 0;
    audit::report_json_pieces(r, &cycles, [&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        whole += piece;
    });
    EXPECT_EQ(whole, audit::report_json(r, &cycles));
    EXPECT_GE(pieces, 3u);
    EXPECT_LT(largest, std::size_t{2} << 20);
}

}  // namespace
