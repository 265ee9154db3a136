#pragma once

#include <string>

namespace cubefill {

// What the shipped content holds, for the one-line summary.
struct ContentSummary {
    int levels = 0;
    int groups = 0;
    int minSize = 0;  // the larger of width and height, smallest and largest over all levels
    int maxSize = 0;
};

// Validates every shipped level through the running resource framework: the catalogue's invariants
// and complete rows, and for each map that it parses, fits the 21 x 21 board, that its chosen cutting
// covers every picture cell exactly once, that cell values stay within its colour list, that its
// colours, thumbnail and waves name real things, and that the level model accepts it.
// Stops at the first problem and describes it in *problem ("level 12 'cat': ...").
bool CheckShippedContent(ContentSummary* summary, std::string* problem);

std::string SummaryLine(const ContentSummary& summary);

}  // namespace cubefill
