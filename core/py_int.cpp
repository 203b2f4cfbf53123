// HostInt: sign and magnitude in base 2^32.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/py_int.hpp"
#include "core/text.hpp"

namespace core {

namespace {

using Mag = std::vector<std::uint32_t>;

// Drops high zero limbs so that every magnitude keeps the no-leading-zero form that size
// comparisons and bit_length rely on.
void trim_mag(Mag& m) {
    while (!m.empty() && m.back() == 0) m.pop_back();
}

// Zero yields an empty magnitude; otherwise one limb per 32 bits, low limb first, e.g. 2^32 gives
// {0, 1}.
Mag mag_of(std::uint64_t u) {
    Mag m;
    while (u) {
        m.push_back(static_cast<std::uint32_t>(u));
        u >>= 32;
    }
    return m;
}

int mag_cmp(const Mag& a, const Mag& b) {
    // With both magnitudes trimmed, more limbs means a larger value, so only equal sizes need the
    // limb-by-limb scan from the top.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Mag mag_add(const Mag& a, const Mag& b) {
    // One extra limb holds the final carry; the carry never exceeds 2^33 - 1, so it fits the
    // 64-bit accumulator.
    Mag out(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        carry += (i < a.size() ? a[i] : 0u);
        carry += (i < b.size() ? b[i] : 0u);
        out[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    out.back() = static_cast<std::uint32_t>(carry);
    trim_mag(out);
    return out;
}

// a - b for a >= b.
Mag mag_sub(const Mag& a, const Mag& b) {
    Mag out(a.size(), 0);
    // Borrow is 0 or 1; the precondition a >= b leaves it 0 after the top limb.
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(a[i]) - (i < b.size() ? b[i] : 0u) - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += std::int64_t{1} << 32;
        out[i] = static_cast<std::uint32_t>(d);
    }
    trim_mag(out);
    return out;
}

void mag_mul_add(Mag& m, std::uint32_t mul, std::uint32_t add) {
    // The sum limb * mul + carry stays below 2^64. On an empty magnitude the loop is skipped and a
    // nonzero `add` becomes the only limb, which is how from_decimal starts from zero.
    std::uint64_t carry = add;
    for (auto& limb : m) {
        carry += static_cast<std::uint64_t>(limb) * mul;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry) m.push_back(static_cast<std::uint32_t>(carry));
}

// m /= d in place; returns the remainder.
std::uint32_t mag_divmod(Mag& m, std::uint32_t d) {
    std::uint64_t rem = 0;
    for (std::size_t i = m.size(); i-- > 0;) {
        // Since rem < d, cur < d * 2^32, so each quotient limb fits 32 bits.
        const std::uint64_t cur = (rem << 32) | m[i];
        m[i] = static_cast<std::uint32_t>(cur / d);
        rem = cur % d;
    }
    trim_mag(m);
    return static_cast<std::uint32_t>(rem);
}

int bit_length(const Mag& m) {
    if (m.empty()) return 0;
    int top = 0;
    // Counts the top limb's significant bits, e.g. {0, 5} gives 32 + 3 = 35.
    for (std::uint32_t v = m.back(); v; v >>= 1) ++top;
    return static_cast<int>(32 * (m.size() - 1)) + top;
}

Mag shift_left(const Mag& m, int bits) {
    if (m.empty()) return m;
    const auto limbs = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    // Whole-limb shifts come from the leading zero limbs; `bits` must not be negative.
    Mag out(limbs, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : m) {
        // The rest == 0 case is separate because shifting a 32-bit limb by 32 is undefined.
        out.push_back(rest ? (limb << rest) | carry : limb);
        carry = rest ? limb >> (32 - rest) : 0;
    }
    if (carry) out.push_back(carry);
    return out;
}

// The 64 bits of `m` from bit `low` up, with every bit below `low` folded into the
// lowest one (nonzero below makes it 1).
std::uint64_t top_bits(const Mag& m, int low) {
    std::uint64_t out = 0;
    for (int k = 0; k < 64; ++k) {
        const int bit = low + k;
        const auto limb = static_cast<std::size_t>(bit / 32);
        // Bits past the top limb read as zero.
        if (limb < m.size() && ((m[limb] >> (bit % 32)) & 1u)) out |= std::uint64_t{1} << k;
    }
    bool below = false;
    // Stops at the first set bit below `low`. Callers pass low no greater than the bit length, so
    // every limb read exists.
    for (int bit = 0; bit < low && !below; ++bit) below = (m[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u;
    return out | (below ? 1u : 0u);
}

}  // namespace

HostInt::HostInt(std::int64_t v)
    : mag_(mag_of(v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v))),
      neg_(v < 0) {}

void HostInt::trim() {
    trim_mag(mag_);
    // Keeps the rule that zero is never negative, e.g. for "-0".
    if (mag_.empty()) neg_ = false;
}

std::optional<HostInt> HostInt::from_decimal(std::string_view digits) {
    HostInt out;
    const bool neg = !digits.empty() && digits.front() == '-';
    if (neg) digits.remove_prefix(1);
    // The digit limit is checked before any arithmetic, so an overlong text costs no quadratic
    // work.
    if (digits.empty() || digits.size() > kIntMaxStrDigits) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Nine digits at a time: 10^9 fits a limb.
    std::size_t first = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
    // The first chunk takes the leftover digits, e.g. 20 digits split as 2, 9, 9. Each chunk
    // multiplies the total by 10^(its length) and adds its value.
    for (std::size_t i = 0; i < digits.size(); i += first, first = 9) {
        std::uint32_t chunk = 0, scale = 1;
        for (std::size_t k = i; k < i + first; ++k) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
            scale *= 10;
        }
        mag_mul_add(out.mag_, scale, chunk);
    }
    out.neg_ = neg;
    out.trim();
    return out;
}

std::optional<HostInt> HostInt::from_text(std::string_view text) {
    const std::optional<std::string> digits = int_text(text);
    if (!digits) return std::nullopt;
    // The limit counts the digits as written, leading zeros included.
    std::size_t written = 0;
    // next_cp steps i past each code point; every decimal digit counts, whatever its script.
    for (std::size_t i = 0; i < text.size();)
        if (decimal_value(next_cp(text, i)) >= 0) ++written;
    if (written > kIntMaxStrDigits) return std::nullopt;
    return from_decimal(*digits);
}

std::optional<HostInt> HostInt::from_double(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    const double t = std::trunc(d);
    // Values below 2^63 in magnitude convert directly after truncation.
    if (std::fabs(t) < 9223372036854775808.0) return HostInt(static_cast<std::int64_t>(t));
    int exp = 0;
    const double frac = std::frexp(std::fabs(t), &exp);  // |t| = frac * 2^exp, exp > 63
    HostInt out;
    // ldexp(frac, 53) is the 53-bit significand as an exact integer. Example: t = 2^64 gives frac
    // 0.5 and exp 65, so 2^52 shifted left by 12 is 2^64.
    out.mag_ = shift_left(mag_of(static_cast<std::uint64_t>(std::ldexp(frac, 53))), exp - 53);
    out.neg_ = t < 0;
    return out;
}

std::string HostInt::str() const {
    if (mag_.empty()) return "0";
    Mag m = mag_;
    std::vector<std::uint32_t> chunks;  // base 10^9, least significant first
    while (!m.empty()) chunks.push_back(mag_divmod(m, 1000000000u));
    std::string out = neg_ ? "-" : "";
    out += std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(chunks[i]);
        // Lower chunks are padded to nine digits; the top chunk is not padded.
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

std::optional<std::int64_t> HostInt::to_int64() const {
    // A trimmed magnitude of at most two limbs fits 64 unsigned bits.
    if (mag_.size() > 2) return std::nullopt;
    std::uint64_t u = 0;
    for (std::size_t i = mag_.size(); i-- > 0;) u = (u << 32) | mag_[i];
    constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!neg_) return u <= top ? std::optional<std::int64_t>(static_cast<std::int64_t>(u)) : std::nullopt;
    if (u <= top) return -static_cast<std::int64_t>(u);
    // Only the negative side reaches magnitude 2^63, as INT64_MIN.
    if (u == top + 1) return std::numeric_limits<std::int64_t>::min();
    return std::nullopt;
}

std::optional<double> HostInt::magnitude_to_double(const std::vector<std::uint32_t>& mag, int shift) {
    const int bits = bit_length(mag);
    // For 100 bits, low is 36, so bits 36 to 99 are taken and then scaled back by 2^36.
    const int low = std::max(0, bits - 64);
    // A 64-bit value with the bits below folded into its lowest bit rounds to 53 bits as
    // the whole magnitude does: the rounding position lies far above that bit.
    const double d = std::ldexp(static_cast<double>(top_bits(mag, low)), low + shift);
    // Overflow shows as an infinity after scaling.
    if (std::isinf(d)) return std::nullopt;
    return d;
}

std::optional<double> HostInt::to_double() const {
    const auto d = magnitude_to_double(mag_, 0);
    if (!d) return std::nullopt;
    return neg_ ? -*d : *d;
}

std::optional<double> HostInt::divide(std::uint32_t d) const {
    if (mag_.empty()) return 0.0;
    // Scale the dividend so that the quotient has at least 66 bits, and fold a nonzero
    // remainder into its lowest bit: rounding that to 53 bits rounds the exact quotient.
    const int shift = std::max(0, 98 - bit_length(mag_));
    Mag q = shift_left(mag_, shift);
    // q keeps at least 66 bits after division, so q[0] exists. The remainder only marks the lowest
    // bit, e.g. 7 / 3 sets it, while 8 / 2 leaves q exact.
    if (mag_divmod(q, d) != 0) q[0] |= 1u;
    const auto r = magnitude_to_double(q, -shift);
    if (!r) return std::nullopt;
    return neg_ ? -*r : *r;
}

HostInt HostInt::times(std::uint32_t k) const {
    HostInt out = *this;
    mag_mul_add(out.mag_, k, 0);
    // Multiplying by 0 leaves zero limbs, which trim removes while clearing the sign.
    out.trim();
    return out;
}

HostInt HostInt::operator-() const {
    HostInt out = *this;
    // Zero keeps its nonnegative sign.
    if (!out.mag_.empty()) out.neg_ = !out.neg_;
    return out;
}

HostInt operator+(const HostInt& a, const HostInt& b) {
    HostInt out;
    if (a.neg_ == b.neg_) {
        out.mag_ = mag_add(a.mag_, b.mag_);
        out.neg_ = a.neg_;
    } else if (mag_cmp(a.mag_, b.mag_) >= 0) {
        out.mag_ = mag_sub(a.mag_, b.mag_);
        out.neg_ = a.neg_;
    } else {
        out.mag_ = mag_sub(b.mag_, a.mag_);
        out.neg_ = b.neg_;
    }
    out.trim();
    return out;
}

std::strong_ordering operator<=>(const HostInt& a, const HostInt& b) {
    if (a.neg_ != b.neg_) return a.neg_ ? std::strong_ordering::less : std::strong_ordering::greater;
    // For two negatives the larger magnitude is the smaller value, so the arguments swap.
    const int c = a.neg_ ? mag_cmp(b.mag_, a.mag_) : mag_cmp(a.mag_, b.mag_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::optional<HostInt> round_half_even(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    // In the default rounding mode, nearbyint rounds halves to even, e.g. 2.5 gives 2. The result
    // is integral, so from_double converts it exactly.
    return HostInt::from_double(std::nearbyint(x));
}

}  // namespace core
