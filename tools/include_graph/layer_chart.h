// Checks a layer chart written in a markdown file against the folder-level include graph: the chart
// lists folders bottom first, and every folder must appear in it once, on a row above every folder it
// includes. A chart is the lines between `<!-- layers of PREFIX -->` and `<!-- end of layers -->`
// (PREFIX is the folder the names are relative to, `.` for the root; the prefix's own name stands for
// itself). Each line's leading words that name folders make a row (in a table row, the words of its
// first cell; backticks and a trailing '/' aside); a line without one (a table's heading, a
// description running on) is not a row.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace include_graph {

// Each folder and the folders it includes headers of, relative to the root, '/'-separated.
using FolderGraph = std::map<std::string, std::set<std::string>>;

// Writes one line per fault of each chart in the file (and one when it holds no chart); returns how
// many there were.
int CheckLayerCharts(const FolderGraph& graph, const std::filesystem::path& markdown, std::ostream& out);

}  // namespace include_graph
