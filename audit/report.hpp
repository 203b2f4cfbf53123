#pragma once
// The human-readable report of one audit run: header and overview, test coverage, the
// finding sections that have items (each with its own cap), the fix roadmap and the
// footer, lines joined by "\n" with no final line break. Styles only when `color` is
// set. Linear in the graph's nodes plus the few items shown. Where `cycles` is given,
// it stands for the map's "circular_deps" (which the map then holds as null).
#include <string>

#include "audit/cycle_list.hpp"
#include "core/json.hpp"

namespace audit {

// The colour of a score: green below 30, yellow below 60, red from 60.
const char* debt_color(double score);
std::string format_report(const std::string& root, const core::Json& r, bool color = true,
                          const CycleList* cycles = nullptr);

}  // namespace audit
