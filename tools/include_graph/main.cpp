// Prints which folder of a source tree includes headers of which other folder, and fails when the
// folders include each other in a cycle. The build runs it over engine/ and src/ so that the layers stay
// layers: a folder may only include folders below it.
//
//   include_graph --root DIR --include-dir DIR [--include-dir DIR ...] [--chart FILE ...] FOLDER [FOLDER ...]
//
// FOLDERs (relative to the root) are scanned for .h and .cpp files. An `#include "x/y.h"` is resolved
// against the including file's folder first, then against each include dir in turn, as the compiler
// does; includes that resolve outside the scanned folders (system and library headers) are ignored.
// Each --chart names a markdown file whose layer charts must match the graph (layer_chart.h), so the
// charts in the docs stay true.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "layer_chart.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path root;
    std::vector<fs::path> includeDirs;
    std::vector<std::string> folders;
    std::vector<fs::path> charts;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--root" || arg == "--include-dir" || arg == "--chart") && i + 1 < argc) {
            fs::path value = argv[++i];
            if (arg == "--root")
                options.root = value;
            else if (arg == "--chart")
                options.charts.push_back(value);
            else
                options.includeDirs.push_back(value);
        } else if (!arg.empty() && arg[0] != '-') {
            options.folders.push_back(arg);
        } else {
            return std::nullopt;
        }
    }
    if (options.root.empty() || options.folders.empty()) return std::nullopt;
    return options;
}

using Graph = include_graph::FolderGraph;

// The folder (relative to the root, '/'-separated) of a file, or nothing when it lies outside the
// scanned folders.
std::optional<std::string> ScannedFolderOf(const fs::path& file, const Options& options) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    const fs::path relative = canonical.lexically_relative(fs::weakly_canonical(options.root));
    const std::string text = relative.generic_string();
    if (text.empty() || text.starts_with("..")) return std::nullopt;
    for (const std::string& folder : options.folders)
        if (text == folder || text.starts_with(folder + "/")) return relative.parent_path().generic_string();
    return std::nullopt;
}

std::optional<fs::path> Resolve(const std::string& include, const fs::path& from, const Options& options) {
    std::vector<fs::path> bases{from.parent_path()};
    bases.insert(bases.end(), options.includeDirs.begin(), options.includeDirs.end());
    for (const fs::path& base : bases) {
        const fs::path candidate = base / include;
        if (fs::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

Graph BuildGraph(const Options& options, int* filesRead) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    Graph graph;
    for (const std::string& folder : options.folders) {
        const fs::path dir = options.root / folder;
        if (!fs::is_directory(dir)) {
            std::cerr << "include_graph: no folder " << dir << "\n";
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::path& file = entry.path();
            if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp"))
                continue;
            const std::optional<std::string> own = ScannedFolderOf(file, options);
            if (!own) continue;
            ++*filesRead;
            graph[*own];
            std::ifstream in(file);
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, match, kInclude)) continue;
                const std::optional<fs::path> target = Resolve(match[1].str(), file, options);
                if (!target) continue;
                const std::optional<std::string> folderOfTarget = ScannedFolderOf(*target, options);
                if (folderOfTarget && *folderOfTarget != *own) graph[*own].insert(*folderOfTarget);
            }
        }
    }
    return graph;
}

// Strongly connected components of more than one folder (Tarjan), each sorted, in name order.
std::vector<std::vector<std::string>> Cycles(const Graph& graph) {
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> cycles;
    int counter = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        if (auto it = graph.find(v); it != graph.end()) {
            for (const std::string& w : it->second) {
                if (!index.contains(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.contains(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != v);
        if (component.size() > 1) {
            std::sort(component.begin(), component.end());
            cycles.push_back(component);
        }
    };
    for (const auto& [folder, targets] : graph)
        if (!index.contains(folder)) visit(folder);
    std::sort(cycles.begin(), cycles.end());
    return cycles;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::cerr << "usage: include_graph --root DIR [--include-dir DIR ...] [--chart FILE ...] FOLDER "
                     "[FOLDER ...]\n";
        return 2;
    }
    int filesRead = 0;
    const Graph graph = BuildGraph(*options, &filesRead);
    if (filesRead == 0) {
        std::cerr << "include_graph: no source files found\n";
        return 2;
    }
    for (const auto& [folder, targets] : graph) {
        std::cout << folder << " ->";
        for (const std::string& target : targets) std::cout << ' ' << target;
        std::cout << '\n';
    }
    const std::vector<std::vector<std::string>> cycles = Cycles(graph);
    for (const std::vector<std::string>& cycle : cycles) {
        std::cout << "cycle:";
        for (const std::string& folder : cycle) std::cout << ' ' << folder;
        std::cout << '\n';
    }
    std::cout << filesRead << " files, " << graph.size() << " folders, " << cycles.size() << " cycles\n";
    int chartFaults = 0;
    for (const fs::path& chart : options->charts)
        chartFaults += include_graph::CheckLayerCharts(graph, chart, std::cout);
    return cycles.empty() && chartFaults == 0 ? 0 : 1;
}
