#pragma once
// The cycles that the dependency check records, held compactly. A cycle is the tail of
// the search path at the moment it closed, and an id enters that path at most once in a
// whole check, so the id below each one on the path (fixed when it entered) spells out
// every cycle from its last id and its length. The list costs each distinct id once (its
// text and one link) plus 8 bytes a cycle, however long the cycles are; reading a cycle
// costs its length.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace audit {

class CycleList {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

    CycleList() = default;
    // A list over the id table `names` (indices are the ids below), with no cycle yet.
    explicit CycleList(std::vector<std::string> names);

    // `id` entered the search path on top of `below` (kNone: it starts the path).
    void entered(std::uint32_t id, std::uint32_t below) { below_[id] = below; }
    // Records the cycle made of the top `length` ids of the path, `last` its top.
    void add(std::uint32_t last, std::uint32_t length) { cycles_.push_back({last, length}); }

    std::size_t size() const { return cycles_.size(); }
    bool empty() const { return cycles_.empty(); }
    std::size_t length(std::size_t k) const { return cycles_[k].length; }
    // The ids of cycle `k` in search order: first the id whose repetition closed it.
    std::vector<std::uint32_t> ids(std::size_t k) const;
    const std::string& name(std::uint32_t id) const { return names_[id]; }
    std::size_t id_count() const { return names_.size(); }

    // The first `count` cycles as a list of lists of id texts.
    core::Json to_json(std::size_t count = kAll) const;

private:
    struct Cycle {
        std::uint32_t last, length;
    };
    std::vector<std::string> names_;
    std::vector<std::uint32_t> below_;
    std::vector<Cycle> cycles_;
};

}  // namespace audit
