/*
 * Reads one listed file for a builder. It stats the file for its size, refuses it past
 * MAX_FILE_BYTES, reads it with that bound and decodes it in text mode, so invalid bytes are
 * dropped and \r\n and \r become \n. It then derives the file id under the resolved root, the
 * suffix as written, its lower-cased form and a hash of the decoded text. Any failure returns
 * false, and fields filled before it stay set.
 */
#include "graph/kit/file_source.hpp"

#include <exception>

#include "core/fs.hpp"
#include "core/hash.hpp"
#include "core/paths.hpp"
#include "core/records.hpp"
#include "core/text.hpp"

namespace graph_kit {

bool read_source(const std::string& path, std::int64_t& size, std::string& content) {
    const core::fs::Status st = core::fs::current().stat(path);
    if (!st.ok()) return false;
    size = static_cast<std::int64_t>(st.size);
    // The stat size is stored even when the file is then skipped.
    if (st.size > MAX_FILE_BYTES) return false;
    std::string bytes;
    if (core::fs::current().read_regular_file(path, bytes, MAX_FILE_BYTES) != 0) return false;
    content = core::decode_text_mode(bytes);
    return true;
}

std::string content_prefix(const std::string& content) {
    // A text with no more bytes than the limit has no more code points either, so it is returned
    // without counting.
    if (content.size() <= MAX_CONTENT_CHARS) return content;
    return std::string(core::cp_prefix(content, MAX_CONTENT_CHARS));
}

bool read_listed_file(const std::string& path, std::string_view resolved_root, SourceFile& f) {
    if (!read_source(path, f.size, f.content)) return false;
    try {
        f.file_id = core::rel_under(path, resolved_root);
    } catch (const std::exception&) {
        return false;
    }
    f.exact_suffix = core::paths::suffix(path);
    f.ext = core::lower(f.exact_suffix);
    f.fhash = core::md5_prefix8(f.content);
    return true;
}

}  // namespace graph_kit
