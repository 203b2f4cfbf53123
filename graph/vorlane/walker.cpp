/*
 * Binds the kit's walk to this builder's tables: names in SKIP_DIRS are never entered, a
 * CONDITIONAL_SKIP folder holding an ARTIFACT_MARKERS subfolder counts as build output, and
 * should_scan tests files with venv_verdict as its path verdict.
 */
#include "graph/vorlane/walker.hpp"

#include "graph/kit/tables.hpp"
#include "graph/vorlane/constants.hpp"

namespace vorlane {

bool should_scan(std::string_view path) { return graph_kit::scannable(path, SCAN_EXTS); }

std::vector<std::string> walk_files(std::string_view root) { return walk_files(root, graph_kit::WalkLimits{}); }

namespace {

constexpr graph_kit::WalkRules kRules{[](std::string_view d) { return graph_kit::contains(SKIP_DIRS, d); },
                                      CONDITIONAL_SKIP, ARTIFACT_MARKERS, &should_scan, &graph_kit::venv_verdict};

}  // namespace

std::vector<std::string> walk_files(std::string_view root, const graph_kit::WalkLimits& limits) {
    return graph_kit::walk_files(root, kRules, limits);
}

std::vector<std::string> scan_files(std::string_view root, const graph_kit::WalkLimits& limits) {
    // With Revisits::once, a diamond of links costs one walk per folder, not a doubling per level.
    return graph_kit::walk_files(root, kRules, limits, graph_kit::Revisits::once);
}

}  // namespace vorlane
