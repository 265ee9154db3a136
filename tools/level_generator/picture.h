#pragma once

#include <map>
#include <string>
#include <vector>

// A level picture drawn as text (content/pictures/*.txt): a header of "field: value" lines, then
// "grid:" and the rows, top row first; '.' is an empty cell, every other character a legend colour.
struct Picture {
    std::string file;
    std::string name;
    std::string key;
    std::map<char, std::string> legend;
    std::vector<std::string> rows;

    int Width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int Height() const { return static_cast<int>(rows.size()); }
};

// Throws std::runtime_error naming the file and line on anything malformed.
Picture ParsePicture(const std::string& file, const std::string& text);

// One row of the level catalogue source (content/levels.csv): column name → value.
using CsvRow = std::map<std::string, std::string>;
std::vector<CsvRow> ParseCsv(const std::string& file, const std::string& text);
