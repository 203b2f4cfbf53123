/*
 * Builds the syntax-tree builder's two file lists from one shared walk. Both use the same
 * directory and file rules and differ only in how a folder reached by several directory links is
 * treated.
 */
#include "graph/vorlane_ast/walker.hpp"

#include "graph/kit/tables.hpp"
#include "graph/kit/walker.hpp"
#include "graph/vorlane_ast/constants.hpp"

namespace vorlane_ast {

bool should_scan(std::string_view path) { return graph_kit::scannable(path, SCAN_EXTS); }

namespace {

std::vector<std::string> walk(std::string_view root, const core::StopFlag* stop, graph_kit::Revisits revisits) {
    // Built once as a static constant: a directory is pruned when its exact name is in kSkipDirs,
    // and each file must pass should_scan and the kit's venv_verdict.
    static constexpr graph_kit::WalkRules kRules{[](std::string_view d) { return graph_kit::contains(kSkipDirs, d); },
                                                 {},
                                                 {},
                                                 &should_scan,
                                                 &graph_kit::venv_verdict};
    // Only the stop flag is set; every other limit keeps the kit's default.
    graph_kit::WalkLimits limits;
    limits.stop = stop;
    return graph_kit::walk_files(root, kRules, limits, revisits);
}

}  // namespace

std::vector<std::string> walk_files(std::string_view root, const core::StopFlag* stop) {
    // every_path walks a linked folder again on each route that reaches it, so its files can
    // appear more than once.
    return walk(root, stop, graph_kit::Revisits::every_path);
}

std::vector<std::string> scan_files(std::string_view root, const core::StopFlag* stop) {
    return walk(root, stop, graph_kit::Revisits::once);
}

}  // namespace vorlane_ast
