/*
 * Works in two steps: ReadCharts turns the markdown into Chart rows whose words are already
 * resolved to keys of the graph, then CheckChart numbers the rows and compares each include with
 * those numbers. Because names are resolved while parsing, a misspelt folder is not reported as
 * unknown; it ends its row, and the real folder then shows up as missing.
 */
#include "layer_chart.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace include_graph {
namespace {

const std::string kOpen = "<!-- layers of ";
const std::string kClose = "<!-- end of layers -->";

struct Chart {
    std::string prefix;
    std::vector<std::vector<std::string>> rows;  // folder names relative to the root, bottom row first
};

// The added slash keeps siblings apart: prefix "src/ui" covers "src/ui/menu" but not "src/uikit".
bool Under(const std::string& folder, const std::string& prefix) {
    return prefix == "." || folder == prefix || folder.starts_with(prefix + "/");
}

// The folder a word of the chart names, or "" when it names none of the graph's folders.
std::string FolderNamed(std::string word, const std::string& prefix, const FolderGraph& graph) {
    while (!word.empty() && word.back() == '/') word.pop_back();
    if (word.empty()) return "";
    // With prefix "src", the word "ui" gives "src/ui" while "src" stays "src". With "." words are
    // used as they stand.
    const std::string folder = (prefix == "." || word == prefix) ? word : prefix + "/" + word;
    return graph.contains(folder) ? folder : "";
}

std::vector<std::string> RowOf(std::string line, const std::string& prefix, const FolderGraph& graph) {
    // A table row names its folders in its first cell only.
    if (const auto bar = line.find_first_not_of(' '); bar != std::string::npos && line[bar] == '|')
        line = line.substr(0, line.find('|', bar + 1));
    // Blanking these characters lets the stream split "| `core` `base/`" into plain words.
    for (char& c : line)
        if (c == '|' || c == '`') c = ' ';
    std::istringstream words(line);
    std::vector<std::string> row;
    std::string word;
    while (words >> word) {
        const std::string folder = FolderNamed(word, prefix, graph);
        // The first word that is no folder ends the row, so a folder mentioned later in a
        // description is not taken as listed.
        if (folder.empty()) break;
        row.push_back(folder);
    }
    return row;
}

std::vector<Chart> ReadCharts(std::istream& in, const FolderGraph& graph) {
    std::vector<Chart> charts;
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        if (const auto at = line.find(kOpen); at != std::string::npos) {
            const auto end = line.find(" -->", at + kOpen.size());
            // "<!-- layers of src -->" yields the prefix "src".
            charts.push_back({line.substr(at + kOpen.size(), end - at - kOpen.size()), {}});
            inside = true;
        } else if (line.find(kClose) != std::string::npos) {
            inside = false;
        } else if (inside && !line.starts_with("```")) {
            // Fence lines are skipped above because RowOf blanks backticks, and a language tag
            // after the fence could then pass for a folder name.
            std::vector<std::string> row = RowOf(line, charts.back().prefix, graph);
            if (!row.empty()) charts.back().rows.push_back(std::move(row));
        }
    }
    return charts;
}

int CheckChart(const Chart& chart, const FolderGraph& graph, const std::string& name, std::ostream& out) {
    int faults = 0;
    std::map<std::string, size_t> rowOf;
    // Row 0 is the bottom. A folder listed twice keeps the row where it was first seen, and the
    // include check below uses that one.
    for (size_t r = 0; r < chart.rows.size(); ++r)
        for (const std::string& folder : chart.rows[r])
            if (!rowOf.emplace(folder, r).second) {
                out << "chart " << name << ": " << folder << " is listed twice\n";
                ++faults;
            }
    for (const auto& [folder, targets] : graph) {
        if (!Under(folder, chart.prefix)) continue;
        const auto own = rowOf.find(folder);
        if (own == rowOf.end()) {
            out << "chart " << name << ": " << folder << " is missing\n";
            ++faults;
            continue;
        }
        for (const std::string& target : targets) {
            const auto below = rowOf.find(target);
            // A target without a row is not judged here; if it lies under the prefix, it gets its
            // own "missing" line. Sharing a row is a fault too: a folder in row 2 may include one
            // in row 1, but not another in row 2.
            if (below == rowOf.end() || below->second < own->second) continue;
            out << "chart " << name << ": " << folder << " includes " << target
                << ", which is not below it\n";
            ++faults;
        }
    }
    return faults;
}

}  // namespace

int CheckLayerCharts(const FolderGraph& graph, const std::filesystem::path& markdown, std::ostream& out) {
    std::ifstream in(markdown);
    const std::string name = markdown.filename().string();
    // A file that cannot be opened counts as one without charts, so a wrong path fails the check
    // instead of passing silently.
    const std::vector<Chart> charts = in ? ReadCharts(in, graph) : std::vector<Chart>{};
    if (charts.empty()) {
        out << "chart " << name << ": no layer chart found\n";
        return 1;
    }
    int faults = 0;
    for (const Chart& chart : charts) {
        const int found = CheckChart(chart, graph, name, out);
        if (found == 0)
            out << "chart " << name << " (" << chart.prefix << "): " << chart.rows.size()
                << " rows match the includes\n";
        faults += found;
    }
    return faults;
}

}  // namespace include_graph
