// UTF-8 host text and UTF-16 units, lone surrogates passed through.
#ifdef _WIN32

#include "core/wide.hpp"

#include <windows.h>

#include <utility>

namespace core::wide {

namespace {

// Has no U+FFFD branch like append_utf8, since to_text passes it no value past U+10FFFF; a
// surrogate unit gets its 3-byte form.
void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Decodes by length class, then rejects overlong forms through `min` and values past U+10FFFF.
// Encoded surrogates (ED A0..BF) pass and become their lone UTF-16 unit. On any failure only the
// lead byte is replaced and skipped, so the bytes after it are decoded afresh.
std::wstring from_text(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) {
            len = 1, c = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b < 0xF0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b < 0xF5) {
            len = 4, c = b & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += len;
    }
    return out;
}

// The char16_t cast keeps 16 bits even where wchar_t is wider. A high unit followed by a low one
// joins into one code point; any other surrogate goes through alone in its 3-byte form, which
// from_text turns back into the same unit.
std::string to_text(std::wstring_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = static_cast<char16_t>(units[i]);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            const char32_t low = static_cast<char16_t>(units[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        put_utf8(out, u);
    }
    return out;
}

// Starts at MAX_PATH. A result below the buffer size is the length written, NUL excluded;
// otherwise the loop grows the buffer and asks again.
bool final_path_name(void* handle, std::wstring& out) {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_DOS);
        if (n == 0) return false;
        if (n < buf.size()) {
            buf.resize(n);
            out = std::move(buf);
            return true;
        }
        buf.resize(n);  // the size needed, its terminating NUL included
    }
}

}  // namespace core::wide

#endif  // _WIN32
