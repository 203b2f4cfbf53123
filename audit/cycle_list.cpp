/*
 * Rebuilds recorded cycles from the links that each id gets when it enters the path: ids follows
 * the `below_` chain from a cycle's last id, and to_json turns the first cycles into lists of
 * names.
 */
#include "audit/cycle_list.hpp"

#include <algorithm>
#include <utility>

namespace audit {

// Every id starts with no link, kNone, until `entered` sets it.
CycleList::CycleList(std::vector<std::string> names) : names_(std::move(names)), below_(names_.size(), kNone) {}

std::vector<std::uint32_t> CycleList::ids(std::size_t k) const {
    const Cycle& c = cycles_[k];
    std::vector<std::uint32_t> out(c.length);
    std::uint32_t id = c.last;
    // Positions are filled from the end: with length 3, last c, c below b and b below a, the
    // result is [a, b, c].
    for (std::size_t i = c.length; i-- > 0;) {
        out[i] = id;
        id = below_[id];
    }
    return out;
}

core::Json CycleList::to_json(std::size_t count) const {
    core::Json out = core::Json::array();
    const std::size_t n = std::min(count, size());
    out.get_ref<core::Json::array_t&>().reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        core::Json cyc = core::Json::array();
        cyc.get_ref<core::Json::array_t&>().reserve(length(k));
        for (const std::uint32_t id : ids(k)) cyc.push_back(names_[id]);
        out.push_back(std::move(cyc));
    }
    return out;
}

}  // namespace audit
