/*
 * Implements the packer's value helpers declared in the header: joining a list's items into one
 * line, reading a stored row as a host integer, and adding two budgets without wrapping.
 */
#include "packing/value.hpp"

#include <limits>

#include "core/builtins.hpp"

namespace packing {

std::string join_items(const Json& list, std::size_t limit, const char* sep) {
    std::string out;
    std::size_t n = 0;
    for (const Json& item : list) {
        // The check comes before the item is written, so a limit of 0 gives "" and the separator
        // goes only between written items.
        if (n == limit) break;
        if (n++) out += sep;
        if (item.is_string())
            out += item.get_ref<const std::string&>();
        else
            out += text_form(item);
    }
    return out;
}

std::optional<core::HostInt> row_value(const Json& v) {
    if (v.is_boolean()) return core::HostInt(v.get<bool>() ? 1 : 0);
    // An unsigned value may exceed the int64 range, so it goes through its decimal text.
    if (v.is_number_unsigned()) return core::HostInt::from_decimal(std::to_string(v.get<std::uint64_t>()));
    if (v.is_number_integer()) return core::HostInt(v.get<std::int64_t>());
    if (core::is_big_int(v)) return core::HostInt::from_decimal(core::big_int_text(v));
    return std::nullopt;
}

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!core::add_overflow(a, b, &r)) return r;
    // The sign of b tells which end was passed: a positive b can only overflow upward.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace packing
