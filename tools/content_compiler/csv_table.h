#pragma once

#include <string>
#include <vector>

// A comma-separated table with a header line. Cells may be quoted ("a, b" and "" for a quote); blank lines
// and lines starting with '#' are skipped; cells are trimmed.
struct CsvTable {
    struct Row {
        int line = 0;
        std::vector<std::string> cells;
    };
    std::string file;
    std::vector<std::string> header;
    std::vector<Row> rows;

    // Index of a column, or -1.
    int Column(const std::string& name) const;
};

// Throws ContentError naming file and line when a row has more or fewer cells than the header.
CsvTable ReadCsv(const std::string& file, const std::string& text);
