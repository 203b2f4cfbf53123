// Decoding, code points, white space, row splitting and the plain str helpers.
// Case mapping and the case classes live in text_case.cpp (they need ICU).
#include "core/text.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/parallel.hpp"

namespace core {

namespace {

using uchar = unsigned char;

// True for a continuation byte (10xxxxxx); cp_len, cp_advance and prev_start count or skip code
// points by this test alone.
bool is_cont(uchar b) { return (b & 0xC0) == 0x80; }

// Length (1..4) of the well-formed sequence at `p`, or 0 when it is ill-formed; then
// `bad` is the length of its maximal invalid subpart (the lead byte and the
// continuation bytes that still fit), so decoding resumes at the first byte that broke
// the sequence. With `surrogates`, ED A0..BF (a lone surrogate) counts as well-formed.
std::size_t seq_len(const uchar* p, const uchar* end, bool surrogates, std::size_t& bad) {
    const uchar c = *p;
    if (c < 0x80) return 1;
    std::size_t n;
    uchar lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, and 80..BF is a bare continuation byte,
    // so each is a one-byte invalid subpart.
    if (c < 0xC2) {
        bad = 1;
        return 0;
    } else if (c < 0xE0) {
        n = 2;
    } else if (c < 0xF0) {
        n = 3;
        // E0 must be followed by A0..BF to rule out overlong forms. ED with 80..9F keeps the
        // surrogates D800..DFFF out unless `surrogates` admits them.
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED && !surrogates)
            hi = 0x9F;
    } else if (c < 0xF5) {
        n = 4;
        // F0 90.. rules out overlong forms and F4 ..8F caps the value at U+10FFFF; F5 and above
        // never lead a sequence.
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    std::size_t i = 1;
    // Only the first continuation byte has the narrowed range; the loop then widens it to 80..BF.
    // Running out of input stops the loop early, so a truncated sequence is ill-formed with `bad`
    // set to the bytes present: E2 82 at the end gives bad = 2. E0 80 breaks at i = 1, so bad = 1
    // and the 80 is then judged on its own.
    for (; i < n && p + i < end; ++i) {
        if (p[i] < lo || p[i] > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    if (i == n) return n;
    bad = i;
    return 0;
}

// Skips a run of ASCII bytes eight at a time.
const uchar* skip_ascii(const uchar* p, const uchar* end) {
    // memcpy makes the eight-byte load without alignment or aliasing trouble. A top bit set in any
    // of the eight stops the wide step, and the byte loop below finds the exact byte.
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL) break;
        p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

const uchar* bytes_of(std::string_view s) { return reinterpret_cast<const uchar*>(s.data()); }

// "\r\n" and lone "\r" to "\n", compacting in place.
void translate_in_place(std::string& s) {
    // Text without a carriage return returns at the first memchr, untouched. Each \r or \r\n pair
    // becomes one \n, so the write index never passes the read index, and the spans between are
    // moved with memmove. For "a\r\nb\rc" the loop writes "a\nb\nc" and resizes to 5.
    const std::size_t n = s.size();
    const void* hit = std::memchr(s.data(), '\r', n);
    if (!hit) return;
    char* d = s.data();
    std::size_t r = static_cast<const char*>(hit) - d, w = r;
    while (r < n) {
        // d[r] is "\r" here.
        d[w++] = '\n';
        ++r;
        if (r < n && d[r] == '\n') ++r;
        const void* next = std::memchr(d + r, '\r', n - r);
        const std::size_t stop = next ? static_cast<const char*>(next) - d : n;
        std::memmove(d + w, d + r, stop - r);
        w += stop - r;
        r = stop;
    }
    s.resize(w);
}

// Byte offset of the code point that ends at `end` (> 0).
std::size_t prev_start(std::string_view s, std::size_t end) {
    // Steps back over at most three continuation bytes, so the code point found is at most four
    // bytes long. A run of stray continuation bytes still moves the caller back by at least one
    // byte.
    std::size_t i = end - 1;
    while (i > 0 && is_cont(static_cast<uchar>(s[i])) && end - i < 4) --i;
    return i;
}

// Decodes at a copy of the offset, for callers that want only the value and not the position after
// it.
char32_t cp_at(std::string_view s, std::size_t pos) { return next_cp(s, pos); }

// The code points of `chars`, for membership tests.
std::u32string cp_set(std::string_view chars) {
    std::u32string set;
    for (std::size_t i = 0; i < chars.size();) set.push_back(next_cp(chars, i));
    return set;
}

template <class Pred>
std::size_t lstrip_end(std::string_view s, Pred in_set) {
    // `j` is a scratch copy of `i`, so the first code point outside the set leaves `i` at that
    // code point's start.
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!in_set(next_cp(s, j))) break;
        i = j;
    }
    return i;
}

template <class Pred>
std::size_t rstrip_end(std::string_view s, std::size_t floor, Pred in_set) {
    // `floor` keeps the right strip from crossing into what the left strip removed. For text that
    // is all white space, b equals the size, the loop never runs, and strip returns an empty view.
    std::size_t e = s.size();
    while (e > floor) {
        const std::size_t b = prev_start(s, e);
        if (!in_set(cp_at(s, b))) break;
        e = b;
    }
    return e;
}

// UTF-8 decoding that puts `replacement` in place of each maximal invalid subpart.
std::string decode_utf8_with(std::string_view bytes, std::string_view replacement) {
    // Well-formed bytes are not copied one by one: `run` marks the pending span, and only an
    // invalid subpart flushes it and appends the replacement.
    const uchar* const begin = bytes_of(bytes);
    const uchar* const end = begin + bytes.size();
    const uchar* p = begin;
    const uchar* run = begin;  // start of the well-formed text not yet copied
    std::string out;
    while ((p = skip_ascii(p, end)) < end) {
        std::size_t bad = 0;
        const std::size_t n = seq_len(p, end, false, bad);
        if (n) {
            p += n;
            continue;
        }
        // The buffer is reserved at the first error only, so valid input never allocates it. The
        // 16 bytes of slack cover a few replacements and are left out when replacements are empty,
        // since the output can then only shrink.
        if (out.capacity() == 0) out.reserve(bytes.size() + (replacement.empty() ? 0 : 16));
        out.append(reinterpret_cast<const char*>(run), p - run);
        out += replacement;
        // Skipping the maximal invalid subpart, not the length the lead byte claims, lets the byte
        // that broke the sequence start the next one.
        p += bad;
        run = p;
    }
    // `run` moves past `begin` at the first error, because `bad` is at least 1; still at `begin`,
    // it means the input needed no change and is returned as a copy.
    if (run == begin) return std::string(bytes);
    out.append(reinterpret_cast<const char*>(run), end - run);
    return out;
}

}  // namespace

// Each invalid subpart is dropped, with nothing in its place.
std::string decode_utf8_ignore(std::string_view bytes) { return decode_utf8_with(bytes, ""); }

std::string decode_utf8_replace(std::string_view bytes) { return decode_utf8_with(bytes, "\xEF\xBF\xBD"); }  // U+FFFD

// \r and \n are ASCII, so decoding neither splits nor merges them, and translating afterwards sees
// every one of them.
std::string decode_text_mode_replace(std::string_view bytes) {
    std::string out = decode_utf8_replace(bytes);
    translate_in_place(out);
    return out;
}

std::string decode_text_mode_replace(std::string&& bytes) {
    // Valid input is translated in its own buffer and moved out, sparing the copy that the view
    // overload makes; invalid input goes through that overload.
    if (!is_valid_utf8(bytes)) return decode_text_mode_replace(std::string_view(bytes));
    translate_in_place(bytes);
    return std::move(bytes);
}

std::string translate_newlines(std::string_view text) {
    std::string out(text);
    translate_in_place(out);
    return out;
}

// Invalid subparts are dropped rather than replaced before newlines are translated; read_source
// decodes files this way.
std::string decode_text_mode(std::string_view bytes) {
    std::string out = decode_utf8_ignore(bytes);
    translate_in_place(out);
    return out;
}

namespace {

// Runs the same scan as decoding, rejecting encoded surrogates, and stops at the first ill-formed
// sequence.
bool valid_utf8_run(const uchar* p, const uchar* const end) {
    while ((p = skip_ascii(p, end)) < end) {
        std::size_t bad = 0;
        const std::size_t n = seq_len(p, end, false, bad);
        if (!n) return false;
        p += n;
    }
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const uchar* const begin = bytes_of(bytes);
    const uchar* const end = begin + bytes.size();
    // A large text (a graph file of hundreds of megabytes) is checked in pieces at once.
    // Each piece starts at a byte that begins a sequence, so no sequence of a valid text
    // crosses into the next piece and the pieces are checked apart; four continuation
    // bytes in a row are invalid, wherever they stand.
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    // Texts of fewer than four pieces, 32 MiB, are checked in one run.
    if (bytes.size() < 4 * kPiece) return valid_utf8_run(begin, end);
    std::vector<const uchar*> starts;
    for (const uchar* at = begin; at < end; at += kPiece) {
        const uchar* s = at;
        while (s < end && s < at + 4 && (*s & 0xC0) == 0x80) ++s;
        if (s == at + 4) return false;
        starts.push_back(s);
    }
    // `end` closes the last piece, so piece i spans starts[i] to starts[i + 1]. Boundaries are 8
    // MiB apart and move at most three bytes, so they stay in order.
    starts.push_back(end);
    std::atomic<bool> valid{true};
    // The flag only ever goes from true to false. The load before each scan lets pieces not yet
    // begun skip their work once one has failed.
    parallel_for_each(starts.size() - 1, threads_for(bytes.size(), 4 * kPiece), [&](std::size_t i) {
        if (valid.load(std::memory_order_relaxed) && !valid_utf8_run(starts[i], starts[i + 1]))
            valid.store(false, std::memory_order_relaxed);
    });
    return valid.load();
}

// Unlike the validators, this accepts encoded surrogates (ED A0..BF), which decode to
// U+D800..U+DFFF, so host text with lone surrogates reads back its units. At or past the end it
// returns 0 and leaves `pos` alone.
char32_t next_cp_multibyte(std::string_view s, std::size_t& pos) {
    const uchar* p = bytes_of(s) + pos;
    const uchar* const end = bytes_of(s) + s.size();
    if (p >= end) return 0;
    std::size_t bad = 0;
    const std::size_t n = seq_len(p, end, true, bad);
    if (!n) {  // not expected in our text; never read past it
        // `bad` is at least 1, so `pos` always moves and a loop over next_cp ends even on broken
        // text.
        pos += bad;
        return 0xFFFD;
    }
    pos += n;
    switch (n) {
        case 1:
            return p[0];
        case 2:
            // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        case 3:
            return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        default:
            return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                   (p[3] & 0x3F);
    }
}

// The write is chosen by range; a value past U+10FFFF cannot be encoded and goes out as the three
// bytes of U+FFFD.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {  // lone surrogates too, in their 3-byte form
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
}

// Counts the bytes that are not continuation bytes. For well-formed text that is the code point
// count; stray continuation bytes add nothing.
std::size_t cp_len(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) n += !is_cont(static_cast<uchar>(c));
    return n;
}

// Each step skips one lead byte and the continuation bytes after it. When fewer than n code points
// remain, it stops at the end, so the result never exceeds s.size().
std::size_t cp_advance(std::string_view s, std::size_t pos, std::size_t n) {
    const std::size_t size = s.size();
    for (; n > 0 && pos < size; --n) {
        ++pos;
        while (pos < size && is_cont(static_cast<uchar>(s[pos]))) ++pos;
    }
    return pos < size ? pos : size;
}

// Returns all of `s` when it has n code points or fewer; content_prefix stores node text this way.
std::string_view cp_prefix(std::string_view s, std::size_t n) { return s.substr(0, cp_advance(s, 0, n)); }

// Covers the non-ASCII white space: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
bool is_space_beyond_ascii(char32_t c) {
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// U+001F is absent, so it counts as white space in space_end but breaks no line.
bool is_line_break(char32_t c) {
    switch (c) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// Scans bytes and matches each break by its UTF-8 form (C2 85, E2 80 A8 or A9), with \r\n as one
// break. Break bytes stay out of the rows, and empty input gives no rows.
std::vector<std::string_view> splitlines(std::string_view s) {
    std::vector<std::string_view> rows;
    const std::size_t n = s.size();
    std::size_t start = 0, i = 0;
    while (i < n) {
        const uchar c = static_cast<uchar>(s[i]);
        std::size_t brk = 0;  // length of the break at i
        if (c < 0x20) {
            if ((c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E))
                brk = (c == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        } else if (c == 0xC2) {
            if (i + 1 < n && static_cast<uchar>(s[i + 1]) == 0x85) brk = 2;
        } else if (c == 0xE2) {
            if (i + 2 < n && static_cast<uchar>(s[i + 1]) == 0x80 &&
                (static_cast<uchar>(s[i + 2]) == 0xA8 || static_cast<uchar>(s[i + 2]) == 0xA9))
                brk = 3;
        }
        if (brk) {
            rows.push_back(s.substr(start, i - start));
            i += brk;
            start = i;
        } else {
            ++i;
        }
    }
    // Only text after the last break makes another row, so "a\n" gives one row and "\n\n" gives
    // two empty ones.
    if (start < n) rows.push_back(s.substr(start));
    return rows;
}

// Empty text is not white space; otherwise every code point must be.
bool str_isspace(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size();)
        if (!is_space(next_cp(s, i))) return false;
    return true;
}

std::string_view lstrip(std::string_view s) { return s.substr(lstrip_end(s, is_space)); }

std::string_view rstrip(std::string_view s) { return s.substr(0, rstrip_end(s, 0, is_space)); }

// The left strip runs first, and its end is the floor for the right strip.
std::string_view strip(std::string_view s) {
    const std::size_t b = lstrip_end(s, is_space);
    return s.substr(b, rstrip_end(s, b, is_space) - b);
}

// `chars` is a set of code points, not a prefix, and a multibyte character in it is matched whole.
std::string_view lstrip_chars(std::string_view s, std::string_view chars) {
    const std::u32string set = cp_set(chars);
    return s.substr(lstrip_end(s, [&](char32_t c) { return set.find(c) != set.npos; }));
}

std::string_view rstrip_chars(std::string_view s, std::string_view chars) {
    const std::u32string set = cp_set(chars);
    return s.substr(0, rstrip_end(s, 0, [&](char32_t c) { return set.find(c) != set.npos; }));
}

std::string_view strip_chars(std::string_view s, std::string_view chars) {
    const std::u32string set = cp_set(chars);
    const auto in_set = [&](char32_t c) { return set.find(c) != set.npos; };
    const std::size_t b = lstrip_end(s, in_set);
    return s.substr(b, rstrip_end(s, b, in_set) - b);
}

// A run of white space of any length separates two words. Leading or trailing white space adds no
// empty word, and text that is empty or all white space gives none.
std::vector<std::string_view> split_ws(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0, start = 0;
    bool in_word = false;
    while (i < s.size()) {
        const std::size_t at = i;
        const bool space = is_space(next_cp(s, i));
        if (space && in_word)
            words.push_back(s.substr(start, at - start));
        else if (!space && !in_word)
            start = at;
        in_word = !space;
    }
    if (in_word) words.push_back(s.substr(start));
    return words;
}

// Unlike split_ws, this keeps empty pieces: "a,,b" on "," gives "a", "", "b", and empty text gives
// one empty piece. An empty separator would never advance the search, so it is refused.
std::vector<std::string_view> split_sep(std::string_view s, std::string_view sep) {
    if (sep.empty()) throw std::invalid_argument("empty separator");
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(sep, start)) != s.npos; start = hit + sep.size())
        pieces.push_back(s.substr(start, hit - start));
    pieces.push_back(s.substr(start));
    return pieces;
}

// Matches do not overlap, since the search resumes after each one: "aaaa" holds "aa" twice.
std::size_t count(std::string_view s, std::string_view sub) {
    if (sub.empty()) return cp_len(s) + 1;  // every gap between code points, as the host counts
    std::size_t n = 0;
    for (std::size_t at = s.find(sub); at != s.npos; at = s.find(sub, at + sub.size())) ++n;
    return n;
}

// Non-empty `old` is replaced left to right without overlap, and the inserted text is never
// searched again.
std::string replace(std::string_view s, std::string_view old, std::string_view repl) {
    std::string out;
    if (old.empty()) {  // the host inserts `repl` before every code point and at the end
        // Reserves the text plus one `repl` per gap: "ab" with "-" gives "-a-b-", 2 + 3 bytes.
        out.reserve(s.size() + (cp_len(s) + 1) * repl.size());
        out.append(repl);
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t at = i;
            // next_cp only steps `i` over one whole code point, so a multibyte character is copied
            // whole.
            next_cp(s, i);
            out.append(s.substr(at, i - at));
            out.append(repl);
        }
        return out;
    }
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(old, start)) != s.npos; start = hit + old.size()) {
        out.append(s.substr(start, hit - start));
        out.append(repl);
    }
    out.append(s.substr(start));
    return out;
}

// Returns the offset just past the white space that starts at `pos`. ASCII bytes are tested
// inline; only a byte of 0x80 or above is decoded and handed to is_space.
std::size_t space_end(std::string_view s, std::size_t pos) {
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c < 0x80) {
            // ASCII white space: \t \n \v \f \r, U+001C..U+001F and the blank.
            if ((c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20)) {
                ++pos;
                continue;
            }
            break;
        }
        std::size_t next = pos;
        if (!is_space(next_cp(s, next))) break;
        pos = next;
    }
    return pos;
}

}  // namespace core
