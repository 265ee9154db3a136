/*
 * Parses the generator's text sources into memory. ParsePicture goes line by line in two modes:
 * header fields until "grid:", then nothing but grid rows to the end of the text. The legend has
 * to come before the grid, because each row is checked against it as it is read. ParseCsv leaves
 * the parsing to ReadCsv and turns each row into a map by column name.
 */
#include "picture.h"

#include "csv_table.h"

#include <sstream>
#include <stdexcept>

namespace {

std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

Picture ParsePicture(const std::string& file, const std::string& text) {
    Picture p;
    p.file = file;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inGrid = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inGrid) {
            // '#' starts no comment in here, as the stripping further down is not reached. Blank
            // lines are skipped and don't count as empty rows.
            std::string row = Trim(line);
            if (row.empty()) continue;
            if (!p.rows.empty() && row.size() != p.rows.front().size())
                Fail(file, number, "grid rows differ in width");
            for (char c : row)
                if (c != '.' && !p.legend.count(c))
                    Fail(file, number, std::string("'") + c + "' is not in the legend");
            p.rows.push_back(row);
            continue;
        }
        if (size_t hash = line.find('#'); hash != std::string::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) Fail(file, number, "expected 'field: value'");
        std::string field = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        if (field == "name") {
            p.name = value;
        } else if (field == "key") {
            p.key = value;
        } else if (field == "legend") {
            std::istringstream entries(value);
            std::string entry;
            while (entries >> entry) {
                // The length test comes first, so entry[1] exists and at least one character
                // follows the '='. '.' is refused because it means an empty cell.
                if (entry.size() < 3 || entry[1] != '=' || entry[0] == '.')
                    Fail(file, number, "legend entries look like r=ZS_hong");
                p.legend[entry[0]] = entry.substr(2);
            }
        } else if (field == "grid") {
            // There is no way back to the header, and anything after the colon on this line is
            // ignored.
            inGrid = true;
        }
        // Other fields (notes, credits) are for people.
    }
    // Required parts can only be judged at the end, so these errors carry the number of the last
    // line.
    if (p.key.empty()) Fail(file, number, "no key");
    if (p.name.empty()) Fail(file, number, "no name");
    if (p.rows.empty()) Fail(file, number, "no grid");
    if (p.Width() > 21 || p.Height() > 21) Fail(file, number, "a picture is at most 21 x 21");
    return p;
}

std::vector<CsvRow> ParseCsv(const std::string& file, const std::string& text) {
    CsvTable table = ReadCsv(file, text);
    std::vector<CsvRow> rows;
    for (const CsvTable::Row& r : table.rows) {
        CsvRow row;
        for (size_t i = 0; i < table.header.size(); ++i) row[table.header[i]] = r.cells[i];
        // Lets later errors name the source line. It is set after the columns, so it wins over a
        // column of the same name.
        row["#line"] = std::to_string(r.line);
        rows.push_back(std::move(row));
    }
    return rows;
}
