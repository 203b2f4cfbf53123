#include "packing/excerpts.hpp"

#include <algorithm>

#include "core/fs.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "packing/value.hpp"

namespace packing {

std::string symbol_excerpts(const std::vector<std::string_view>& rows, const std::string& file_id,
                            const std::vector<FunctionSpan>& functions, std::int64_t max_lines) {
    if (functions.empty()) return {};
    std::vector<const FunctionSpan*> order;
    for (const FunctionSpan& f : functions) order.push_back(&f);
    using core::HostInt;
    const HostInt zero;
    std::stable_sort(order.begin(), order.end(), [&](const FunctionSpan* a, const FunctionSpan* b) {
        return a->line_start.value_or(zero) < b->line_start.value_or(zero);
    });
    if (order.size() > 3) order.resize(3);

    // The arithmetic is the host's, on integers of any size: a stored row far beyond the
    // file shows in its header as it is.
    const HostInt last_row = static_cast<std::int64_t>(rows.size()) - 1;
    const HostInt one = 1, budget = max_lines;
    std::string out;
    HostInt total;
    bool first = true;
    for (const FunctionSpan* f : order) {
        HostInt start = f->line_start.value_or(zero);
        HostInt end = f->line_end ? *f->line_end : start + 20;
        start = std::max(start, zero);
        end = std::min(end, last_row);
        HostInt count = end - start + one;
        if (total + count > budget) {
            end = start + (budget - total) - one;
            if (end < start) break;
            count = end - start + one;
        }
        if (!first) out += "\n\n";
        first = false;
        out += "# " + file_id + "::" + f->name + " (lines " + (start + one).str() + "-" + (end + one).str() + ")\n";
        // Rows are shown only when 0 <= start <= end <= last_row: both fit an index.
        if (start <= end) {
            const std::int64_t from = *start.to_int64(), to = *end.to_int64();
            for (std::int64_t r = from; r <= to; ++r) {
                if (r > from) out += '\n';
                out += rows[static_cast<std::size_t>(r)];
            }
        }
        // An inverted span (its end before its start) shows no rows and takes none of
        // the budget; counting it negative would let later excerpts overrun the budget.
        total = total + std::max(count, zero);
        if (total >= budget) break;
    }
    return out;
}

std::string read_symbol_content(const std::string& project_root, const std::string& file_id,
                                const std::vector<FunctionSpan>& functions, std::int64_t max_lines) {
    const std::string path = core::paths::join(project_root, file_id);
    // A file that cannot be read (missing, a directory, a NUL in its name, no regular
    // file, one past the read's bounds) is no file here.
    std::string bytes;
    if (core::fs::current().read_regular_file(path, bytes) != 0) return {};
    if (functions.empty()) return {};
    const std::string text = core::decode_utf8_ignore(bytes);
    return symbol_excerpts(core::splitlines(text), file_id, functions, max_lines);
}

}  // namespace packing
