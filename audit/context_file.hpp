#pragma once
// The Markdown brief of one audit run for the agent session that works on the findings:
// score, coverage, a few counts, the fix roadmap and fixed instructions, written to
// <root>/.nimbrel/AUDIT_CONTEXT.md (no directory created, no final line break).
// Reads only the heads of the result lists; one small file written. Where `cycles` is
// given, it stands for the map's "circular_deps" (which the map then holds as null).
#include <string>

#include "audit/cycle_list.hpp"
#include "core/json.hpp"

namespace audit {

// The brief's text.
std::string audit_context_text(const core::Json& r, const CycleList* cycles = nullptr);
// Writes the brief (replacing the file as a whole; surrogate-escaped file names as
// their bytes on disk) and returns its path;
// core::OsError when it cannot be written. The file is the command's own output in the
// root's tree: written only inside it, a link at the file replaced rather than followed
// (core::UnsafeOutput when its folder leads out of the tree).
std::string context_path(const std::string& root);
std::string write_audit_context(const std::string& root, const core::Json& r, const CycleList* cycles = nullptr);

}  // namespace audit
