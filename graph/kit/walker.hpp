#pragma once
// The project walk both builders make, under each builder's own rules: top-down, links
// to directories followed, in the file system's own listing order (nothing sorts),
// directory links that lead out of the root or back to a directory being walked
// pruned. Costs one listing per directory entered and one status query per candidate
// file (and, for build output, one listing of each directory so named). Walked once
// per path, folders joined again by links (a diamond) are entered once per path to
// them, which doubles with each level; walked once per folder, each is entered once.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.hpp"

namespace graph_kit {

// A builder's rules: `skip_dir` names directories never entered; a directory named in
// `output_dirs` that holds a subdirectory named in `artifact_dirs` is build output and
// is not entered either; `accept` is the file test, given the file's path below the
// root (so that a test of path fragments never sees the root's own part).
//
// `path_verdict`, where given, is what `accept` takes from a directory's path below the
// root: accept(join(below, name)) depends on path_verdict(below) and the name alone. A
// walk once per folder walks a folder once per verdict it is reached under, so that a
// folder reached through a path whose files `accept` refuses is walked again when a
// path it accepts reaches it later. A subdirectory's verdict must follow from its
// folder's verdict and its name, and a verdict that refuses every file must refuse
// every file below too. Without it the whole path is the verdict.
struct WalkRules {
    bool (*skip_dir)(std::string_view name);
    std::span<const std::string_view> output_dirs, artifact_dirs;
    bool (*accept)(std::string_view path_below_root);
    int (*path_verdict)(std::string_view dir_below_root) = nullptr;
};

// How often a folder that links make reachable by more than one path is walked.
enum class Revisits {
    // Under every path that reaches it: each of its files is listed once per path.
    every_path,
    // Once per resolved folder (and path verdict): its files are listed under the first
    // path that reaches it. Every file id (a resolved path) of the walk per path is
    // listed, and the first path of each id comes in the same order, so a graph that
    // keeps the first file of each id is the same, at the cost of one walk per folder.
    once,
};

// What a walk leaves out beyond the builder's rules, and when it ends early.
struct WalkLimits {
    // Resolved paths of files never listed (a command's own output files): a listed
    // file is resolved and compared only when its name is one of theirs.
    std::vector<std::string> leave_out;
    // Checked at each directory: core::Stopped once a stop is requested.
    const core::StopFlag* stop = nullptr;
};

// The files under `root`, each as the walked directory's path (derived from `root` as
// given, never resolved) joined with the file name, in walk order. A missing root, or
// one that is a file, gives nothing.
std::vector<std::string> walk_files(std::string_view root, const WalkRules& rules, const WalkLimits& limits,
                                    Revisits revisits = Revisits::every_path);

// The file test both builders share: `path` lies outside a virtual environment
// ("/venv/" and "/.venv/" nowhere in it, either separator) and its lower-cased suffix
// is one of `suffixes`. A pure test on the text.
bool scannable(std::string_view path, std::span<const std::string_view> suffixes);

// The path verdict of scannable: 0 for the root itself (""), 1 when the directory's
// path with a separator after it holds "/venv/" or "/.venv/" (every file below is
// refused), else 2.
int venv_verdict(std::string_view dir_below_root);

}  // namespace graph_kit
