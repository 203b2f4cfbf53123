#pragma once
// The host's integers: int(text) as a 64-bit value, and `HostInt`, an integer of any size
// with the few operations whose results the host prints exactly (sums and differences,
// comparisons, float() and true division by a small number, round() of a float).
//
// Cost: HostInt arithmetic is linear in the number of digits; decimal reading and
// writing are quadratic, bounded by the host's limit of 4300 digits on reading a text.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// int(text) as a 64-bit value: core::int_text's reading (the host's int() rules: white
// space, one sign, digits of any script, single underscores), saturated at the int64
// bounds. Linear in the text's length.
struct PyInt {
    std::int64_t value;  // saturated at the int64 bounds when the number does not fit
    bool saturated;
};

// nullopt where the host raises ValueError ("invalid literal for int()").
std::optional<PyInt> py_int_from_text(std::string_view text);

// The host's reading of a decimal integer text is refused beyond this many digits.
inline constexpr std::size_t kIntMaxStrDigits = 4300;

class HostInt {
public:
    HostInt() = default;
    HostInt(std::int64_t v);  // NOLINT: an int64 is a host int

    // int() of a plain decimal text ("-123", "0", as core::int_text and the JSON reader
    // give it); nullopt for any other text or beyond kIntMaxStrDigits digits.
    static std::optional<HostInt> from_decimal(std::string_view digits);
    // int(text) with the host's rules (white space, digits of any script, underscores);
    // nullopt where the host raises ValueError, the digit limit included.
    static std::optional<HostInt> from_text(std::string_view text);
    // int(d): cut toward zero; nullopt for NaN and the infinities.
    static std::optional<HostInt> from_double(double d);

    // str(n), in full.
    std::string str() const;
    bool is_zero() const { return mag_.empty(); }
    bool negative() const { return neg_; }
    // The value when it fits in 64 bits.
    std::optional<std::int64_t> to_int64() const;
    // float(n), rounded to nearest (halves to even); nullopt where the host raises
    // OverflowError.
    std::optional<double> to_double() const;
    // n / d, the host's true division, correctly rounded; nullopt where it raises
    // OverflowError. `d` is not 0.
    std::optional<double> divide(std::uint32_t d) const;

    // n * k
    HostInt times(std::uint32_t k) const;

    HostInt operator-() const;
    friend HostInt operator+(const HostInt& a, const HostInt& b);
    friend HostInt operator-(const HostInt& a, const HostInt& b) { return a + -b; }
    friend bool operator==(const HostInt& a, const HostInt& b) = default;
    friend std::strong_ordering operator<=>(const HostInt& a, const HostInt& b);

private:
    // Magnitude in base 2^32, least significant first, no leading zero limb; zero is
    // empty and never negative.
    std::vector<std::uint32_t> mag_;
    bool neg_ = false;

    void trim();
    // The magnitude rounded to a double and scaled by 2^`shift`; nullopt on overflow.
    static std::optional<double> magnitude_to_double(const std::vector<std::uint32_t>& mag, int shift);
};

// round(x) of a float, halves to the even neighbour; nullopt for NaN and the infinities
// (the host raises).
std::optional<HostInt> round_half_even(double x);

}  // namespace core
