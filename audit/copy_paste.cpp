/*
 * Finds repeated function bodies among the graph's symbol nodes: each symbol on a code path that
 * spans at least 10 rows is grouped by its body hash, groups keep the order of their first member,
 * and every group with two or more members becomes a record. Records are ranked by row span times
 * copies, and only the first 12 are returned. A requested stop is checked once per node and once
 * per group.
 */
#include "audit/copy_paste.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "audit/code_exts.hpp"
#include "audit/symbol_file.hpp"
#include "audit/values.hpp"

namespace audit {

namespace {

// `n.get(key) or 0` as a number: absent and false values count as 0.
Number row_or_zero(const Json& node, std::string_view key) {
    // Only a present, truthy value is read as a number, so a missing "line_end" with "line_start"
    // 5 gives a span of 0 - 5 = -5, which is then skipped.
    const Json* v = find(node, key);
    if (!v || !truthy(*v)) return core::HostInt();
    return Number::of(*v);
}

struct Member {
    const Json* node;
    std::string file;
};

}  // namespace

core::Json check_copy_paste(const core::Json& graph, const core::StopFlag* stop) {
    const Json& nodes = list_or_empty(graph, "nodes");
    std::unordered_map<std::string, std::size_t> group_of;
    std::vector<std::vector<Member>> groups;
    for (const Json& n : nodes) {
        core::check_stop(stop);
        if (!equals_text(find(n, "kind"), "symbol")) continue;
        const Json* bh = find(n, "body_hash");
        // With line_start 20 and line_end 29 the span is 9 and the node is skipped; line_end 30
        // gives 10 and it is kept.
        const Number span = row_or_zero(n, "line_end") - row_or_zero(n, "line_start");
        if (!bh || !truthy(*bh) || !(span >= Number(core::HostInt(10)))) continue;
        SymbolFile file = symbol_file(n);
        if (!is_code_path(file.text)) continue;
        // The new group's index is its position in `groups`, so a hash seen before finds its group
        // and only a new hash appends an empty one.
        auto [it, added] = group_of.try_emplace(hash_key(*bh), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back({&n, std::move(file.text)});
    }

    struct Group {
        Number product;
        Json record;
    };
    std::vector<Group> dups;
    for (const auto& g : groups) {
        core::check_stop(stop);
        // A hash held by one symbol is no duplicate.
        if (g.size() < 2) continue;
        const Json& first = *g.front().node;
        // The record's row count comes from the first member alone; later copies may span a
        // different number of rows.
        const Number lines = row_or_zero(first, "line_end") - row_or_zero(first, "line_start");
        Json symbols = Json::array();
        for (std::size_t i = 0; i < g.size() && i < 5; ++i) {
            const Json& node = *g[i].node;
            const Json* name = find(node, "name");
            const Json* line = find(node, "line_start");
            Json s = Json::object();
            s["file"] = g[i].file;
            // A missing name or row is written as "" or 0, not left out.
            s["name"] = name ? *name : Json("");
            s["line"] = line ? *line : Json(0);
            symbols.push_back(std::move(s));
        }
        Json rec = Json::object();
        rec["copies"] = g.size();
        // An int difference of any size stays exact; a float row makes a float.
        rec["lines"] = lines.json();
        rec["symbols"] = std::move(symbols);
        // For example, 3 copies of 12 rows rank at 36, above 2 copies of 15 rows at 30.
        dups.push_back({lines.times(static_cast<std::uint32_t>(g.size())), std::move(rec)});
    }
    // The stable sort keeps groups with equal products in first-seen order, so ties come out in
    // graph order.
    std::stable_sort(dups.begin(), dups.end(), [](const Group& a, const Group& b) { return a.product > b.product; });

    Json out = Json::array();
    for (std::size_t i = 0; i < dups.size() && i < 12; ++i) out.push_back(std::move(dups[i].record));
    return out;
}

}  // namespace audit
