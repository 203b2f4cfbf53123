/*
 * Gives lenient, typed access to JSON values, raising TypeError or KeyError with messages worded
 * like Python's own errors. find, require, list_or_empty, map_or_empty and text_or all go through
 * as_map, so a lookup in a non-map raises instead of returning nothing. Number holds either an
 * exact integer or a double: sums and differences stay exact only when both sides are integers,
 * and comparisons between the two kinds are exact. group_thousands formats a signed 64-bit integer
 * with commas.
 */
#include "audit/values.hpp"

#include <cmath>

#include "core/errors.hpp"
#include "core/text.hpp"

namespace audit {

namespace {

const Json& empty_list() {
    // The empty list lives in a static, so callers can bind a const reference to it without
    // holding a temporary.
    static const Json v = Json::array();
    return v;
}

const Json& empty_map() {
    static const Json v = Json::object();
    return v;
}

}  // namespace

const Json& as_map(const Json& v) {
    if (!v.is_object()) throw TypeError(std::string("'") + type_name(v) + "' object has no attribute 'get'");
    return v;
}

const Json* find(const Json& m, std::string_view key) { return core::member(as_map(m), key); }

const Json& require(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    if (!v) throw core::KeyError(std::string(key));
    return *v;
}

const Json& list_or_empty(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    // A missing key gives an empty list and an array is returned itself. An empty text or map also
    // gives no items, a non-empty one raises, and null, numbers and booleans are "not iterable".
    if (!v) return empty_list();
    if (v->is_array()) return *v;
    // The host iterates a text by its characters and a map by its keys: an empty one is
    // no items, and the first item of another, a text, has no members to read.
    if ((v->is_string() || v->is_object()) && py_len(*v) == 0) return empty_list();
    if (v->is_string() || v->is_object()) throw TypeError("'str' object has no attribute 'get'");
    throw TypeError(std::string("'") + type_name(*v) + "' object is not iterable");
}

const Json& map_or_empty(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    if (!v) return empty_map();
    return as_map(*v);
}

std::string text_or(const Json& m, std::string_view key, std::string_view fallback) {
    const Json* v = find(m, key);
    // The fallback is used only when the key is absent; a present value that is not text raises
    // TypeError.
    if (!v) return std::string(fallback);
    return as_text(*v);
}

const std::string& as_text(const Json& v) {
    if (!v.is_string()) throw TypeError(std::string("expected str, bytes or os.PathLike object, not ") + type_name(v));
    return v.get_ref<const std::string&>();
}

bool equals_text(const Json* v, std::string_view text) {
    return v && v->is_string() && v->get_ref<const std::string&>() == text;
}

std::size_t py_len(const Json& v) {
    // Texts are counted by code point, so a two-byte UTF-8 "é" counts 1.
    if (v.is_string()) return core::cp_len(v.get_ref<const std::string&>());
    if (v.is_array() || v.is_object()) return v.size();
    throw TypeError(std::string("object of type '") + type_name(v) + "' has no len()");
}

// Booleans count as numbers, as they do in as_number.
bool is_number(const Json& v) { return v.is_number() || v.is_boolean(); }

bool is_integer(const Json& v) { return v.is_number_integer(); }

double as_number(const Json& v) {
    // true is 1 and false is 0. Unsigned values above 2^53 may round when converted to double.
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    throw TypeError(std::string("unsupported operand type: '") + type_name(v) + "'");
}

Number Number::of(const Json& v) {
    if (v.is_boolean()) return core::HostInt(v.get<bool>() ? 1 : 0);
    // Unsigned values go through their decimal text, because int64 cannot hold those above 2^63-1.
    // A big integer whose text does not parse falls through to the TypeError.
    if (v.is_number_unsigned()) return *core::HostInt::from_decimal(std::to_string(v.get<std::uint64_t>()));
    if (v.is_number_integer()) return core::HostInt(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    if (core::is_big_int(v)) {
        if (auto i = core::HostInt::from_decimal(core::big_int_text(v))) return std::move(*i);
    }
    throw TypeError(std::string("unsupported operand type: '") + type_name(v) + "'");
}

double Number::float_value() const {
    // An empty int_ means the number is a float. An integer too large for a double raises
    // overflow_error.
    if (!int_) return float_;
    const auto d = int_->to_double();
    if (!d) throw std::overflow_error("int too large to convert to float");
    return *d;
}

Json Number::json() const {
    if (!int_) return float_;
    // An integer that fits int64 is stored plainly; a larger one is stored as big-integer text.
    if (const auto small = int_->to_int64()) return *small;
    return core::big_int(int_->str());
}

Number operator+(const Number& a, const Number& b) {
    // Two integers stay exact; when either side is a float, both go through float_value.
    if (a.int_ && b.int_) return *a.int_ + *b.int_;
    return a.float_value() + b.float_value();
}

Number operator-(const Number& a, const Number& b) {
    if (a.int_ && b.int_) return *a.int_ - *b.int_;
    return a.float_value() - b.float_value();
}

namespace {

// An int against a float, exactly: the float's integral part decides, then its fraction.
std::partial_ordering compare_exact(const core::HostInt& i, double d) {
    // NaN is unordered with every integer. +inf is above every integer and -inf below.
    if (std::isnan(d)) return std::partial_ordering::unordered;
    if (std::isinf(d)) return d > 0 ? std::partial_ordering::less : std::partial_ordering::greater;
    const double whole = std::floor(d);
    const auto c = i <=> *core::HostInt::from_double(whole);
    if (c != 0) return c;
    // With equal integral parts, a fraction makes the integer the smaller. For example, 3 against
    // 3.5 is less, and -4 against -3.5 (whose floor is -4) is also less.
    return whole == d ? std::partial_ordering::equivalent : std::partial_ordering::less;
}

}  // namespace

std::partial_ordering operator<=>(const Number& a, const Number& b) {
    if (a.int_ && b.int_) return *a.int_ <=> *b.int_;
    if (!a.int_ && !b.int_) return a.float_ <=> b.float_;
    if (a.int_) return compare_exact(*a.int_, b.float_);
    // With the operands swapped, less and greater are exchanged, while equivalent and unordered
    // stay as they are.
    const auto c = compare_exact(*b.int_, a.float_);
    return c == std::partial_ordering::less      ? std::partial_ordering::greater
           : c == std::partial_ordering::greater ? std::partial_ordering::less
                                                 : c;
}

std::string group_thousands(std::int64_t n) {
    // The magnitude is taken as -(n+1)+1 in unsigned arithmetic, so the int64 minimum does not
    // overflow on negation.
    const std::string digits = std::to_string(n < 0 ? -(n + 1) + std::uint64_t{1} : static_cast<std::uint64_t>(n));
    std::string out;
    // For example, 1234567 has 7 digits, so the lead group has 1 and the result is "1,234,567".
    // 123 has a lead of 3 and gets no comma.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) out += ',' + digits.substr(i, 3);
    return n < 0 ? "-" + out : out;
}

}  // namespace audit
