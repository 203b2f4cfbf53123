// int(text) against the host on every single code point and on the forms around the
// digits (white space, signs, underscores, sizes); HostInt's arithmetic against the host's.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/py_int.hpp"
#include "core/repr.hpp"
#include "core/text.hpp"
#include "tests/core/host_script.hpp"

namespace {

// Runs the host over the texts: each answer is the value (saturated to int64 the same
// way) or null where int() raises.
nlohmann::json host_ints(const nlohmann::json& texts) {
    return host_script::run_host_script(R"PY(
import json, sys
lo, hi = -2**63, 2**63 - 1
def conv(t):
    try:
        v = int(t)
    except ValueError:
        return None
    return max(lo, min(hi, v))
texts = json.load(open(sys.argv[1]))
json.dump([conv(t) for t in texts], open(sys.argv[2], 'w'))
)PY",
                                        texts);
}

TEST(PyInt, AgreesWithTheHost) {
    nlohmann::json texts = nlohmann::json::array();
    // Surrogates U+D800 to U+DFFF are skipped because UTF-8 cannot carry them, so they could not
    // be written into the JSON list handed to the host. That leaves 1,112,064 code points, each
    // giving two texts.
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string s;
        core::append_utf8(s, c);
        texts.push_back(s);            // digits of every script, and everything that is not one
        // A digit pads itself into a longer number; for example, "5" gives "575". A white-space
        // code point is accepted around the digit only where the host also strips it.
        texts.push_back(s + "7" + s);  // white space around a digit
    }
    // The adjacent literals "\x1c" "12" join into the single text "\x1c12". Written as one
    // literal, the hex escape would swallow the digits 1 and 2.
    for (const char* t : {"",
                          " ",
                          "+",
                          "-",
                          "-0",
                          "+12",
                          "- 1",
                          "+-1",
                          "1_000",
                          "_1",
                          "1_",
                          "1__0",
                          "0_0",
                          "007",
                          "12.5",
                          "1e3",
                          "9223372036854775807",
                          "9223372036854775808",
                          "-9223372036854775808",
                          "-9223372036854775809",
                          "99999999999999999999999",
                          "\t\n 42 \r\x0b\x0c",
                          "\u00a012\u3000",
                          "\x1c"
                          "12",
                          "12\x1f",
                          "1 2",
                          "\u0663\u0664"})
        texts.push_back(t);
    // Every text, about 2.2 million of them, goes to the host in one run. The size check guards
    // the indexing into want below.
    const nlohmann::json want = host_ints(texts);
    ASSERT_EQ(want.size(), texts.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An empty result becomes JSON null, the same as the None the script gives where int()
        // raises. A value becomes a JSON number, so both sides compare as JSON values.
        const auto got = core::py_int_from_text(texts[i].get<std::string>());
        const nlohmann::json g = got ? nlohmann::json(got->value) : nlohmann::json(nullptr);
        // Every difference is counted, but only the first nineteen are reported, so a broken
        // parser does not flood the log.
        if (g != want[i] && ++differences < 20)
            ADD_FAILURE() << texts[i].dump() << " host " << want[i] << " ours " << g;
    }
    EXPECT_EQ(differences, 0u);
}

// HostInt against the host's own int: sums, differences and order with small and huge
// partners, float(), true division by small numbers, int() of a float and round().
nlohmann::json host_arith(const nlohmann::json& input) {
    // Sums and differences travel as decimal strings so that values past int64 keep every digit.
    // cmp uses (a > b) - (a < b), which gives -1, 0 or 1. float() and division give repr text, or
    // None on OverflowError.
    return host_script::run_host_script(R"PY(
import json, sys
d = json.load(open(sys.argv[1]))
def f(fn):
    try:
        return repr(fn())
    except OverflowError:
        return None
out = []
for a in map(int, d["ints"]):
    row = {"sums": [str(a + int(b)) for b in d["partners"]], "diffs": [str(a - int(b)) for b in d["partners"]],
           "cmp": [(a > int(b)) - (a < int(b)) for b in d["partners"]],
           "float": f(lambda: float(a)), "div": [f(lambda: a / k) for k in d["divisors"]]}
    out.append(row)
floats = [float.fromhex(h) for h in d["floats"]]
json.dump({"ints": out, "trunc": [str(int(x)) for x in floats], "round": [str(round(x)) for x in floats]},
          open(sys.argv[2], "w"))
)PY",
                                        input);
}

TEST(HostInt, ArithmeticAgreesWithTheHost) {
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so float() must round it.
    // 18446744073709551616 is 2^64. The last entry, 2^1024, makes float() overflow to null.
    const std::vector<std::string> ints{"0", "1", "-1", "59", "-61", "9007199254740993", "-9007199254740993",
                                        "9223372036854775807", "-9223372036854775808", "18446744073709551616",
                                        "1000000000000000000000000000000", "-1000000000000000000000000000000",
                                        "123456789012345678901234567890123456789",
                                        // 2^1024 - 2^970 - 1, the largest that float() takes, and 2^1024
                                        "1797693134862315807937289714053034150799341327100378269361737789804449682927"
                                        "6475094664901797758720709633028641669288791094655554785194040263065748867150"
                                        "5820681908902000708383676273854845817711531764475730270069855571366959622842"
                                        "9148198608349364752927190741684443655107043427115596995080930428801779041744"
                                        "97791",
                                        "1797693134862315907729305190789024733617976978942306572734300811577326758055"
                                        "0096313270847732240753602112011387987139335765878976881441662249284743063947"
                                        "4124377767893424865485276302219601246094119453082952085005768838150682342462"
                                        "8814739131105408272371633505106845862982399472459384797163048353563296242241"
                                        "37216"};
    // The partners push sums and differences across the int64 edges. For example,
    // 9223372036854775807 + 1 must become 2^63.
    const std::vector<std::string> partners{"0", "1", "-1", "9223372036854775807", "-1000000000000000000000000000000"};
    const std::vector<std::uint32_t> divisors{60, 7, 3600};
    // Hex forms of floats: halves, the int64 edges, large and negative ones.
    const std::vector<double> floats{0.5, 1.5, 2.5, -2.5, -0.7, 1e15 + 0.5, 9223372036854775807.0, -9.3e18,
                                     1e30, -1.7976931348623157e308, 4503599627370497.0};
    // Floats are sent as %a hex text and read on the host with float.fromhex, so both sides use
    // the same bits with no decimal rounding in between.
    nlohmann::json in{{"ints", ints}, {"partners", partners}, {"divisors", divisors}, {"floats", nlohmann::json::array()}};
    for (double x : floats) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", x);
        in["floats"].push_back(hex);
    }
    const nlohmann::json want = host_arith(in);
    // An empty optional maps to JSON null, matching the script's None. A value maps to float_repr
    // text, which is compared with the host's repr.
    auto repr_or_null = [](std::optional<double> d) { return d ? nlohmann::json(core::float_repr(*d)) : nlohmann::json(); };
    for (std::size_t i = 0; i < ints.size(); ++i) {
        // Each integer must parse and print back unchanged before its arithmetic is checked.
        const auto a = core::HostInt::from_decimal(ints[i]);
        ASSERT_TRUE(a) << ints[i];
        EXPECT_EQ(a->str(), ints[i]);
        const nlohmann::json& row = want["ints"][i];
        for (std::size_t k = 0; k < partners.size(); ++k) {
            const auto b = *core::HostInt::from_decimal(partners[k]);
            EXPECT_EQ((*a + b).str(), row["sums"][k].get<std::string>()) << ints[i] << " + " << partners[k];
            EXPECT_EQ((*a - b).str(), row["diffs"][k].get<std::string>()) << ints[i] << " - " << partners[k];
            // The three-way result is folded to -1, 0 or 1 to match the script's cmp column.
            const auto c = *a <=> b;
            EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, row["cmp"][k].get<int>()) << ints[i] << " <=> " << partners[k];
        }
        EXPECT_EQ(repr_or_null(a->to_double()), row["float"]) << ints[i];
        for (std::size_t k = 0; k < divisors.size(); ++k)
            EXPECT_EQ(repr_or_null(a->divide(divisors[k])), row["div"][k]) << ints[i] << " / " << divisors[k];
    }
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // Conversion truncates toward zero as int() does on the host; for example, -0.7 gives "0"
        // and -2.5 gives "-2".
        EXPECT_EQ(core::HostInt::from_double(floats[i])->str(), want["trunc"][i].get<std::string>()) << floats[i];
        // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2.
        EXPECT_EQ(core::round_half_even(floats[i])->str(), want["round"][i].get<std::string>()) << floats[i];
    }
}

TEST(HostInt, TextsAndTheDigitLimit) {
    // Surrounding white space, a sign, underscores between digits and leading zeros are all
    // accepted, so " -0_07 " reads as -7.
    EXPECT_EQ(core::HostInt::from_text(" -0_07 ")->str(), "-7");
    // U+0663 and U+0664 are Arabic-Indic digits three and four.
    EXPECT_EQ(core::HostInt::from_text("\u0663\u0664")->str(), "34");
    EXPECT_FALSE(core::HostInt::from_text("1.5"));
    // The limit is on the count of digits, not on the value: 4300 nines parse, while 4301 zeros do
    // not.
    EXPECT_TRUE(core::HostInt::from_text(std::string(4300, '9')));
    EXPECT_FALSE(core::HostInt::from_text(std::string(4301, '0')));  // leading zeros count
    EXPECT_FALSE(core::HostInt::from_decimal("12a"));
    EXPECT_FALSE(core::HostInt::from_double(std::numeric_limits<double>::quiet_NaN()));
    // The int64 minimum survives the round trip. The maximum plus one is 2^63, for which to_int64
    // gives nothing.
    EXPECT_EQ(core::HostInt(std::numeric_limits<std::int64_t>::min()).to_int64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE((core::HostInt(std::numeric_limits<std::int64_t>::max()) + 1).to_int64());
}

}  // namespace
