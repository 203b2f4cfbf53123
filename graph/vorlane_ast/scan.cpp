/*
 * Builds the AST builder's graph. Each listed file is analysed on the scan's threads into its own
 * FileResult, taking an earlier node over where graph_kit::reusable allows, and the results are
 * then joined in walk order. Repeated file ids keep their first file, the first error in walk
 * order is rethrown, and a stop ends the work with core::Stopped. File ids gathered from the nodes
 * feed structural_peer_edges, whose edges follow the files' own, each distinct edge once.
 */
#include "graph/vorlane_ast/scan.hpp"

#include <exception>
#include <string>
#include <vector>

#include "core/parallel.hpp"
#include "core/paths.hpp"
#include "graph/kit/file_nodes.hpp"
#include "graph/kit/file_result.hpp"
#include "graph/kit/file_source.hpp"
#include "graph/kit/graph.hpp"
#include "graph/kit/json_reads.hpp"
#include "graph/kit/scan_threads.hpp"
#include "graph/kit/take_over.hpp"
#include "graph/vorlane_ast/constants.hpp"
#include "graph/vorlane_ast/keywords.hpp"
#include "graph/vorlane_ast/peers.hpp"
#include "graph/vorlane_ast/runtime/alloc.h"
#include "graph/vorlane_ast/summary.hpp"
#include "graph/vorlane_ast/walker.hpp"

namespace vorlane_ast {

namespace {

using core::Json;

using graph_kit::FileResult;

// Read by every worker at once: prior indexes the earlier nodes a single time, and resolved_root
// is what each file id is taken against.
struct Context {
    std::string_view root;
    std::string resolved_root;
    const graph_kit::Prior prior;
    const Languages& langs;
    const SymbolFallback& fallback;
    const core::StopFlag* stop;
};

// A file that read_listed_file declines leaves out unkept. An error raised after the read is
// stored in out.error instead of leaving the worker, so that scan can rethrow the first one in
// walk order.
void analyse(const Context& cx, const std::string& path, FileResult& out) {
    graph_kit::SourceFile f;
    if (!graph_kit::read_listed_file(path, cx.resolved_root, f)) return;
    out.file_id = f.file_id;
    out.kept = true;
    try {
        // An unchanged file keeps its old node instead of getting a new summary and keywords, but
        // its symbols and edges are extracted either way.
        if (const Json* old = graph_kit::reusable(cx.prior, f)) {
            out.nodes.push_back(graph_kit::taken_over(*old, f));
        } else {
            std::string summary = make_summary(f.content, f.file_id, f.ext);
            std::vector<std::string> keywords = extract_keywords(f.content, f.ext);
            out.nodes.push_back(core::node_as_dict(graph_kit::file_node(f, std::move(summary), std::move(keywords))));
        }
        FileFacts facts =
            extract_file(cx.langs, f.content, f.file_id, f.ext, is_symbol_ext(f.ext), cx.fallback, cx.stop);
        out.edges = std::move(facts.edges);
        graph_kit::append_symbol_nodes(out.nodes, out.edges, facts.symbols, f.file_id, f.ext);
    } catch (...) {
        out.error = std::current_exception();
    }
}

}  // namespace

Json scan(std::string_view root, const Json& existing_nodes, const Languages& langs, const SymbolFallback& fallback,
          const core::StopFlag* stop) {
    const std::vector<std::string> files = scan_files(root, stop);
    const Context cx{root, core::paths::resolve(root), graph_kit::index_prior(existing_nodes), langs, fallback, stop};

    std::vector<FileResult> results(files.size());
    // Each index writes only its own slot, so the workers share nothing but cx. Files reached
    // after a stop request are skipped.
    core::parallel_for_each(files.size(), graph_kit::scan_threads(files.size()), [&](std::size_t i) {
        if (!(stop && stop->requested())) analyse(cx, files[i], results[i]);
    });
    // The other threads gave their kept parse blocks back as they ended; so does this one.
    vorlane_ts_release_thread_cache();
    // Partial results go to keep_for_freeing, so that a stopped scan does not wait for them to be
    // released.
    if (stop && stop->requested()) {
        core::keep_for_freeing(std::move(results));
        throw core::Stopped();
    }

    // Walk order; a file id met again (a directory reached twice through a link) keeps
    // its first file.
    graph_kit::drop_repeated_ids(results);
    graph_kit::rethrow_first_error(results);
    Json nodes = Json::array();
    Json out_edges = Json::array();
    try {
        std::vector<std::string> file_ids;
        for (FileResult& r : results) {
            core::check_stop(stop);
            for (Json& n : r.nodes) {
                // Only file nodes with a string id feed the peer edges, in walk order, with
                // duplicates already dropped.
                if (graph_kit::has_kind(n, "file") && n["id"].is_string())
                    file_ids.push_back(n["id"].get<std::string>());
                nodes.push_back(std::move(n));
            }
            r.nodes = Json();
        }
        // The files' edges in walk order, then the structural peers, each distinct edge once.
        const std::vector<core::Edge> peers = structural_peer_edges(file_ids);
        // seen.first holds only the first time an edge is met, so an edge given by both a file and
        // the peers appears once, at the file's place.
        graph_kit::NewEdges seen;
        auto keep = [&](const core::Edge& e) {
            if (seen.first(e)) out_edges.push_back(core::edge_json(e));
        };
        for (const FileResult& r : results) {
            core::check_stop(stop);
            for (const core::Edge& e : r.edges) keep(e);
        }
        for (const core::Edge& e : peers) keep(e);
    } catch (...) {
        // What was made so far, seconds to free on a large tree, need not hold up a stop;
        // after a failed allocation it is freed without allocating.
        core::keep_for_freeing(std::move(results));
        core::keep_for_freeing(std::move(nodes));
        core::keep_for_freeing(std::move(out_edges));
        throw;
    }
    Json g = graph_kit::graph_document(root, std::move(nodes), std::move(out_edges));
    // report reads this to print AST or regex-fallback.
    g["ast_mode"] = langs.ast;
    return g;
}

}  // namespace vorlane_ast
