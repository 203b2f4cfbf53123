#pragma once
// How the packer reads stored JSON values beyond core's reading of a value: lists of
// texts joined for a line, stored rows as the host's unbounded integers, and saturating
// sums for the token budgets. O(size of what they read).
#include <cstdint>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/py_int.hpp"
#include "core/value.hpp"

namespace packing {

using core::Json;

// The host's reading of a stored value (core/value.hpp): whether it counts as set, a
// map's member.
using core::member;
using core::truthy;

// A stored value placed into a line: str(v), the host's text form (a text as it is,
// None, True, an integer of any size in full, lists and maps in the host's literal form
// such as {'x': None} and [None]).
inline std::string text_form(const Json& v) { return core::py_str(v); }

// The texts of a list joined with `sep` (its first `limit` items): items that are not
// texts are written in their text form.
std::string join_items(const Json& list, std::size_t limit, const char* sep);

// A stored row: an integer of any size (true and false as 1 and 0); nothing for any
// other value.
std::optional<core::HostInt> row_value(const Json& v);

// Saturating sum for the token budgets.
std::int64_t add_sat(std::int64_t a, std::int64_t b);

}  // namespace packing
