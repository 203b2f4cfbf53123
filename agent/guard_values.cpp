/*
 * Converts one JSON value to an unbounded integer by the host's int() rules: null, booleans and
 * int64 values are answered at once, while the other kinds each build an optional result, and an
 * empty one becomes Unusable at the end.
 */
#include "agent/guard_values.hpp"

namespace agent::guard {

core::HostInt host_int(const core::Json& v) {
    using T = core::Json::value_t;
    std::optional<core::HostInt> out;
    switch (v.type()) {
        case T::null:
            throw Unusable("int() of None");
        case T::boolean:
            return core::HostInt(v.get<bool>() ? 1 : 0);
        case T::number_integer:
            return core::HostInt(v.get<std::int64_t>());
        case T::number_unsigned:
            // An unsigned value can pass the int64 range, so it goes through its decimal text.
            out = core::HostInt::from_decimal(std::to_string(v.get<std::uint64_t>()));
            break;
        case T::number_float:
            out = core::HostInt::from_double(v.get<double>());
            break;
        case T::string:
            out = core::HostInt::from_text(v.get_ref<const std::string&>());
            break;
        // Only a big integer the parser kept as text passes here; any other container is refused.
        default:
            if (!core::is_big_int(v)) throw Unusable("int() of a container");
            out = core::HostInt::from_decimal(core::big_int_text(v));
            break;
    }
    if (!out) throw Unusable("int() of a value that is no integer");
    return *out;
}

}  // namespace agent::guard
