/*
 * Builds the packed context text for a set of chosen file ids under a token budget. pack
 * constructs one Packer over the input and calls run once. run always emits the header and the
 * Relevant Files section. It then adds Key Code, Recommended Reads and Key Relationships in that
 * order, each only while the estimated tokens left stay above that section's threshold. Summaries,
 * graph nodes and edges all come from the PackInput, which the Packer holds by reference, while
 * Key Code reads source excerpts from disk through read_symbol_content and caches them per base
 * file.
 */
#include "packing/pack.hpp"

#include <cmath>
#include <limits>
#include <set>

#include "core/text.hpp"
#include "packing/estimate.hpp"
#include "packing/excerpts.hpp"
#include "packing/summaries.hpp"
#include "packing/value.hpp"

namespace packing {

namespace {

// An empty map returned by reference for a file with no stored summary; being a namespace-scope
// object, the reference stays valid after summary_of returns.
const Json kEmptyMap = Json::object();

// Token thresholds for the three optional sections and the level under which Key Code stops trying
// files, followed by the caps on files excerpted, functions per file, rows per excerpt,
// relationship lines and description length.
constexpr std::int64_t kKeyCodeThreshold = 400;
constexpr std::int64_t kReadsThreshold = 200;
constexpr std::int64_t kRelationsThreshold = 150;
constexpr std::int64_t kKeyCodeStop = 200;
constexpr std::size_t kKeyCodeFiles = 4;
constexpr std::size_t kFunctionsPerFile = 3;
constexpr std::int64_t kExcerptRows = 80;
constexpr int kRelationLines = 10;
constexpr std::size_t kDescriptionChars = 300;

// Only these edge kinds appear under Key Relationships; an edge of any other rel is skipped even
// when it touches a chosen file.
bool relevant_rel(std::string_view rel) {
    for (std::string_view r : {"imports", "calls", "extends", "implements", "requires", "contains", "references"})
        if (rel == r) return true;
    return false;
}

// Truncation of a finite double toward zero, saturated to the integer range.
std::int64_t trunc_sat(double d) {
    // Just under the int64 limit of about 9.22e18, so a double at or past it saturates instead of
    // overflowing the cast; infinities land in these two branches as well.
    constexpr double top = 9.2e18;
    if (std::isnan(d)) return 0;
    if (d >= top) return std::numeric_limits<std::int64_t>::max();
    if (d <= -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Joins with single newlines and no trailing one, so an empty list gives "" and one line gives
// itself.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// Holds one run's state: file_ids_ keeps the entry ids in input order, chosen_ holds the same ids
// for edge lookup, and excerpts_ caches excerpt text per base file across sections.
class Packer {
public:
    explicit Packer(const PackInput& in) : in_(in) {
        // Empty ids are dropped here, so every section sees only non-empty ids; a repeated id
        // stays twice in file_ids_ but once in chosen_.
        for (const std::string& id : in.entry_ids)
            if (!id.empty()) file_ids_.push_back(id);
        chosen_.insert(file_ids_.begin(), file_ids_.end());
    }

    std::string run() {
        std::vector<std::string> sections{std::string(kHeader), relevant_files()};
        // Saturating adds keep an extreme token_budget from overflowing; e.g. a budget of 1000
        // with the header at 50 tokens and the files section at 300 leaves 650, enough for Key
        // Code (over 400).
        std::int64_t remaining =
            add_sat(add_sat(in_.token_budget, -estimate_tokens(kHeader)), -estimate_tokens(sections[1]));
        if (remaining > kKeyCodeThreshold) {
            if (std::string code = key_code(remaining); !code.empty()) {
                // Each added section's estimate comes off what is left, so a large Key Code can
                // leave too little for Reads or Relationships.
                remaining = add_sat(remaining, -estimate_tokens(code));
                sections.push_back(std::move(code));
            }
        }
        if (remaining > kReadsThreshold) {
            if (std::string reads = recommended_reads(); !reads.empty()) {
                remaining = add_sat(remaining, -estimate_tokens(reads));
                sections.push_back(std::move(reads));
            }
        }
        if (remaining > kRelationsThreshold) {
            // Its cost is not taken from remaining, since no later check reads that figure.
            if (std::string rels = key_relationships(); !rels.empty()) sections.push_back(std::move(rels));
        }
        // Sections are separated by one blank line.
        std::string out = sections[0];
        for (std::size_t i = 1; i < sections.size(); ++i) out += "\n\n" + sections[i];
        return out;
    }

private:
    const Json& summary_of(std::string_view base) const {
        const auto it = in_.summaries.find(base);
        return it == in_.summaries.end() ? kEmptyMap : it->second;
    }

    std::string relevant_files() const {
        std::vector<std::string> lines{"### Relevant Files"};
        for (const std::string& fid : file_ids_) {
            const std::string_view base = base_file(fid);
            const Json& summary = summary_of(base);
            // A summary is rendered only when truthy, and an empty rendering falls through to the
            // graph node description below.
            const std::string rendering = truthy(summary) ? expand_summary(summary) : std::string();
            if (!rendering.empty()) {
                lines.push_back("- **`" + fid + "`**");
                for (std::string_view l : core::split_sep(rendering, "\n")) lines.push_back("  " + std::string(l));
                continue;
            }
            std::string_view desc;
            // The first node whose id equals the full id or its base ends the search, even when
            // its summary is empty, in which case the bullet carries no description.
            for (const NodeView& n : in_.nodes) {
                if (n.id && (*n.id == fid || *n.id == base)) {
                    desc = core::cp_prefix(n.summary, kDescriptionChars);
                    break;
                }
            }
            lines.push_back(desc.empty() ? "- **`" + fid + "`**" : "- **`" + fid + "`**: " + std::string(desc));
        }
        return join_lines(lines);
    }

    // The functions Key Code excerpts for a file: the first 3 summary functions with a
    // two-item `lines`, or else the file's first 3 graph symbols by name.
    std::vector<FunctionSpan> code_selection(std::string_view base) const {
        std::vector<FunctionSpan> sel;
        const Json* funcs = member(summary_of(base), "functions");
        // Only a non-empty map of functions is used; once it is, the graph is never consulted,
        // even if no entry yields a span and the selection comes back empty.
        if (funcs && funcs->is_object() && !funcs->empty()) {
            std::size_t taken = 0;
            for (const auto& [name, entry] : funcs->items()) {
                // taken counts every entry, skipped ones included, so only the first three entries
                // in the map's order are ever looked at.
                if (taken++ == kFunctionsPerFile) break;
                if (name.empty()) continue;
                core::HostInt first, last;
                if (!row_pair(entry, first, last)) continue;
                upsert(sel, name, std::move(first), std::move(last));
            }
            return sel;
        }
        // Graph fallback: symbol nodes whose path is the base file, with missing rows defaulting
        // to 0 and 20; the cap counts distinct names, because upsert merges repeats into one span.
        for (const NodeView& n : in_.nodes) {
            if (!n.is_symbol || !n.path || *n.path != base) continue;
            upsert(sel, std::string(n.name.value_or("")), n.line_start.value_or(0), n.line_end.value_or(20));
            if (sel.size() >= kFunctionsPerFile) break;
        }
        return sel;
    }

    // A later record of the same name replaces the earlier one in its place.
    static void upsert(std::vector<FunctionSpan>& sel, std::string name, core::HostInt first, core::HostInt last) {
        for (FunctionSpan& f : sel) {
            if (f.name == name) {
                f.line_start = std::move(first);
                f.line_end = std::move(last);
                return;
            }
        }
        sel.push_back(FunctionSpan{std::move(name), std::move(first), std::move(last)});
    }

    // A function entry's `lines` when it is a list of exactly two integers.
    static bool row_pair(const Json& entry, core::HostInt& first, core::HostInt& last) {
        // Any value other than a two-item list, or items row_value rejects, returns false and
        // leaves first and last as they were.
        const Json* rows = member(entry, "lines");
        if (!rows || !rows->is_array() || rows->size() != 2) return false;
        auto a = row_value((*rows)[0]);
        auto b = row_value((*rows)[1]);
        if (!a || !b) return false;
        first = std::move(*a);
        last = std::move(*b);
        return true;
    }

    // The excerpt text of a file; a file repeated among the chosen ids is read once.
    const std::string& excerpt_of(std::string_view base) {
        // std::map keeps element references stable across inserts, so a returned reference stays
        // valid while later files are cached.
        const auto it = excerpts_.find(base);
        if (it != excerpts_.end()) return it->second;
        const std::vector<FunctionSpan> sel = code_selection(base);
        // No selected functions means no file read at all; the empty text is still cached, so the
        // file is not tried again in this run.
        std::string text =
            sel.empty() ? std::string() : read_symbol_content(in_.project_root, std::string(base), sel, kExcerptRows);
        return excerpts_.emplace(std::string(base), std::move(text)).first->second;
    }

    std::string key_code(std::int64_t remaining) {
        // The code share is 45% of the whole budget, truncated: a budget of 2000 gives 900, and
        // code_budget is the smaller of that and what is left.
        const std::int64_t share = trunc_sat(static_cast<double>(in_.token_budget) * 0.45);
        const std::int64_t code_budget = std::min(remaining, share);
        const std::string heading = "### Key Code (pre-loaded)";
        // The heading's own estimate counts against the code budget before any file is tried.
        std::int64_t used = estimate_tokens(heading);
        std::vector<std::string> parts{heading};
        // Only the first four ids are tried; an id whose base repeats an earlier one gets the
        // cached text and is shown again.
        for (std::size_t i = 0; i < file_ids_.size() && i < kKeyCodeFiles; ++i) {
            // Stops once fewer than kKeyCodeStop tokens remain; e.g. a code_budget of 900 with 750
            // used leaves 150 and ends the loop.
            if (add_sat(code_budget, -used) < kKeyCodeStop) break;
            const std::string_view base = base_file(file_ids_[i]);
            const std::string& text = excerpt_of(base);
            // A file without excerpt text is skipped but still takes one of the four slots.
            if (text.empty()) continue;
            const std::string fence = "```" + fence_language(base) + "\n";
            std::string block = fence + text + "\n```";
            const std::int64_t cost = estimate_tokens(block);
            if (add_sat(used, cost) > code_budget) {
                // A file is tried only with kKeyCodeStop tokens left, so the cut always has
                // room for at least 640 characters: a cut is never too short to show.
                const std::int64_t char_budget = trunc_sat(static_cast<double>(add_sat(code_budget, -used)) * 3.2);
                // Tokens left become characters at 3.2 each: 250 tokens give 800. The cut then
                // drops back to its last newline so no partial row shows, and a cut with no
                // newline is kept whole.
                std::string_view cut = core::cp_prefix(text, static_cast<std::size_t>(char_budget));
                if (const std::size_t nl = cut.rfind('\n'); nl != std::string_view::npos) cut = cut.substr(0, nl);
                // The truncated block closes the section; no later file is tried.
                parts.push_back(fence + std::string(cut) + "\n# ... truncated\n```");
                break;
            }
            parts.push_back(std::move(block));
            used = add_sat(used, cost);
        }
        // Parts are joined by single newlines; a section holding only its heading is dropped.
        return parts.size() > 1 ? join_lines(parts) : std::string();
    }

    // A stored row as shown: one more when it is 0 or more, itself when negative.
    static std::string shown_row(const core::HostInt& row) { return (row.negative() ? row : row + 1).str(); }

    // Lists read targets across all files up to max_read_targets in total; a cap of zero or less
    // yields no section.
    std::string recommended_reads() const {
        std::vector<std::string> lines{"### Recommended Reads"};
        std::int64_t added = 0;
        for (const std::string& fid : file_ids_) {
            if (added >= in_.max_read_targets) break;
            const std::string_view base = base_file(fid);
            const Json* funcs = member(summary_of(base), "functions");
            // With no truthy functions value, the base file's graph symbols are listed instead,
            // their rows moved to 1-based through add_sat; a missing start counts as row 0 and
            // shows as 1.
            if (!funcs || !truthy(*funcs)) {
                for (const NodeView& n : in_.nodes) {
                    if (!n.is_symbol || !n.path || *n.path != base) continue;
                    const std::int64_t first = add_sat(n.line_start.value_or(0), 1);
                    const std::int64_t last = add_sat(n.line_end.value_or(first), 1);
                    lines.push_back("- `" + std::string(base) + "` lines " + std::to_string(first) + "-" +
                                    std::to_string(last) + ": `" + std::string(n.name.value_or("unknown")) + "()`");
                    if (++added >= in_.max_read_targets) break;
                }
                continue;
            }
            // A truthy functions value that is not a map skips the file, with no graph fallback.
            if (!funcs->is_object()) continue;
            std::size_t taken = 0;
            for (const auto& [name, entry] : funcs->items()) {
                if (taken++ == kFunctionsPerFile) break;
                if (added >= in_.max_read_targets) break;
                if (name.empty()) continue;
                core::HostInt first, last;
                if (!row_pair(entry, first, last) || (first.is_zero() && last.is_zero())) continue;
                std::string line = "- `" + std::string(base) + "` lines " + shown_row(first) + "-" + shown_row(last) +
                                   ": `" + name + "()`";
                // A truthy description is appended after " -- " in the host's text form.
                if (const Json* d = member(entry, "description"); d && truthy(*d)) line += " -- " + text_form(*d);
                lines.push_back(std::move(line));
                ++added;
            }
        }
        // Without any target, the heading alone is not returned.
        return added > 0 ? join_lines(lines) : std::string();
    }

    std::string key_relationships() const {
        std::vector<std::string> lines{"### Key Relationships"};
        int count = 0;
        for (const EdgeView& e : in_.edges) {
            if (count >= kRelationLines) break;
            // Edges match on the full chosen ids, not their base files, and either end being
            // chosen is enough.
            if (!chosen_.contains(e.from) && !chosen_.contains(e.to)) continue;
            if (!relevant_rel(e.rel)) continue;
            // Each end is shown by the part after its last '/'.
            lines.push_back("- `" + std::string(basename(e.from)) + "` --" + std::string(e.rel) + "--> `" +
                            std::string(basename(e.to)) + "`");
            ++count;
        }
        return count > 0 ? join_lines(lines) : std::string();
    }

    // A reference into the caller's input; the PackInput must outlive the Packer.
    const PackInput& in_;
    std::vector<std::string> file_ids_;
    // The transparent comparator lets string_view keys be looked up without building a string.
    std::set<std::string, std::less<>> chosen_;
    // Keyed by base file, so ids that differ only after "::" share one read.
    std::map<std::string, std::string, std::less<>> excerpts_;
};

}  // namespace

// "pkg/a.py::load" gives "pkg/a.py"; an id without "::" is its own base.
std::string_view base_file(std::string_view file_id) {
    const std::size_t i = file_id.find("::");
    return i == std::string_view::npos ? file_id : file_id.substr(0, i);
}

// "src/a.py" gives "a.py"; a path without '/' is returned whole.
std::string_view basename(std::string_view path) {
    const std::size_t i = path.rfind('/');
    return i == std::string_view::npos ? path : path.substr(i + 1);
}

// The text after the last dot picks the fence tag: "x.py" gives "python", "Makefile" gives "" and
// so a bare fence.
std::string fence_language(std::string_view base) {
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = base.substr(dot + 1);
    if (ext == "py") return "python";
    if (ext == "ts") return "typescript";
    if (ext == "js") return "javascript";
    return std::string(ext);  // tsx, jsx and go are their own names
}

// Each call builds a fresh Packer, so the excerpt cache lasts for one pack only.
std::string pack(const PackInput& in) { return Packer(in).run(); }

}  // namespace packing
