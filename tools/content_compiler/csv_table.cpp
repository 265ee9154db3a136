/*
 * Parses comma-separated text into a header and rows that all have the header's width. ReadCsv
 * cuts the text into lines, drops blank and comment lines, and has SplitLine break up the rest.
 * Each row keeps its line number in the source, so later errors can point at it.
 */
#include "csv_table.h"

#include <sstream>

#include "content_error.h"

namespace {

std::string Trim(const std::string& s) {
    // The set includes '\r', so files with CRLF line ends read the same as those with LF.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> SplitLine(const std::string& line, const std::string& file, int number) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, and the extra step skips its
            // twin. So "say ""hi""" gives say "hi", the last quote closing the cell.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    // Lines are split before quotes are looked at, so a cell cannot span lines.
    if (quoted) throw ContentError(file + ":" + std::to_string(number) + ": a quoted cell is not closed");
    // The last cell has no comma after it. A line ending in a comma therefore gets an empty final
    // cell: a,b, has three.
    cells.push_back(Trim(cell));
    return cells;
}

}  // namespace

int CsvTable::Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

CsvTable ReadCsv(const std::string& file, const std::string& text) {
    CsvTable table;
    table.file = file;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, keeping numbers in messages equal to those in an editor.
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a spreadsheet's BOM
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<std::string> cells = SplitLine(line, file, number);
        // The first line that is not skipped is the header. SplitLine returns at least one cell,
        // so this branch is taken once.
        if (table.header.empty()) {
            table.header = std::move(cells);
            continue;
        }
        if (cells.size() != table.header.size())
            throw ContentError(file + ":" + std::to_string(number) + ": expected " +
                               std::to_string(table.header.size()) + " cells, found " +
                               std::to_string(cells.size()));
        table.rows.push_back({number, std::move(cells)});
    }
    return table;
}
