/*
 * Reads and writes ground control point tables. ReadGcpFile loads the whole file, takes an
 * optional "#CRS:" first line (after a UTF-8 byte order mark) out of the text, and hands the rest
 * to the shared table reader. It then finds the four required columns and the optional enable
 * column by their header names and parses each row into a GroundControlPoint. Problems from the
 * table reader and from the rows are merged, sorted by line and printed together, so one call
 * reports all of them. FormatGcpFile writes the same layout back and negates the row again.
 */
#include "GcpFile.h"

#include "PointInput.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace tarvis {

namespace {

// Matched without a space when reading; Trim removes any space that follows, while CrsLine below
// always writes one.
constexpr char CrsMark[] = "#CRS:";
constexpr char CrsLine[] = "#CRS: ";

// The cast through unsigned char keeps std::tolower away from negative char values, for which it
// is undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An all-blank text gives an empty string; " EPSG:25832\r" gives "EPSG:25832".
std::string Trim(std::string const& text) {
    size_t const first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

bool ReadGcpFile(std::string const& path, GcpFile& file, std::ostream& err) {
    // The result starts empty, so nothing from an earlier content of file is left in it.
    file = GcpFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fmt::print(err, "{}: cannot be read\n", path);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The coordinate system line is blanked out, so that the table keeps its line numbers.
    size_t const start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The length of "#CRS:" without its terminating zero, 5.
    size_t const mark = sizeof CrsMark - 1;
    if (text.compare(start, mark, CrsMark) == 0) {
        size_t const end = std::min(text.find('\n', start), text.size());
        file.crs = Trim(text.substr(start + mark, end - start - mark));
        text.erase(start, end - start);
    }
    std::istringstream table(text);
    input::Table t;
    input::ReadTable(table, t);
    // A line of 0 or less names only the path.
    auto where = [&path](int line) { return line > 0 ? fmt::format("{}:{}", path, line) : path; };
    if (t.header.empty()) {
        fmt::print(err, "{}: holds no header line (mapX,mapY,sourceX,sourceY,enable)\n", path);
        return false;
    }

    // The columns by their names.
    std::optional<size_t> mapX, mapY, sourceX, sourceY, enable;
    for (size_t i = 0; i < t.header.size(); ++i) {
        std::string const name = Lower(t.header[i]);
        // Unknown names give nullptr and are passed over. sourceX and pixelX fill the same column,
        // so naming both is reported as a duplicate.
        std::optional<size_t>* column = name == "mapx"                          ? &mapX
                                        : name == "mapy"                        ? &mapY
                                        : name == "sourcex" || name == "pixelx" ? &sourceX
                                        : name == "sourcey" || name == "pixely" ? &sourceY
                                        : name == "enable"                      ? &enable
                                                                                : nullptr;
        if (!column)
            continue;
        if (*column) {
            fmt::print(err, "{}: the column {} is named twice\n", where(t.headerLine), t.header[i]);
            return false;
        }
        *column = i;
    }
    // Every missing column is reported before giving up, not only the first.
    bool complete = true;
    for (auto const& [column, name] : {std::pair{&mapX, "mapX"}, {&mapY, "mapY"}, {&sourceX, "sourceX"},
                                       {&sourceY, "sourceY"}})
        if (!*column) {
            fmt::print(err, "{}: the header names no {} column\n", where(t.headerLine), name);
            complete = false;
        }
    if (!complete)
        return false;

    // Starting from the table reader's errors lets them be sorted in with the row problems below.
    std::vector<input::TableError> problems = t.errors;
    for (input::TableRow const& row : t.rows) {
        GroundControlPoint p;
        p.line = row.line;
        std::string problem;
        // Only the first cell that does not parse is reported; once problem is set, the later
        // cells are not parsed.
        for (auto const& [column, value] : {std::pair{*mapX, &p.mapX}, {*mapY, &p.mapY}, {*sourceX, &p.column},
                                            {*sourceY, &p.row}})
            if (problem.empty() && !input::ParseNumber(row.cells[column], *value))
                problem = fmt::format("{}: \"{}\" is not a number", t.header[column], row.cells[column]);
        // The file stores the negative row, so sourceY -120.5 gives row 120.5, rows downwards.
        p.row = -p.row;
        // Without an enable column every point keeps its default, enabled. Letter case does not
        // matter, so "TRUE" is accepted.
        if (problem.empty() && enable) {
            std::string const e = Lower(row.cells[*enable]);
            if (e == "1" || e == "true")
                p.enabled = true;
            else if (e == "0" || e == "false")
                p.enabled = false;
            else
                problem = fmt::format("{}: \"{}\" is neither 1 nor 0", t.header[*enable], row.cells[*enable]);
        }
        // A bad row is left out of points, but reading goes on, so later rows are still checked.
        if (!problem.empty()) {
            problems.push_back({row.line, problem});
            continue;
        }
        file.points.push_back(p);
    }
    // stable_sort keeps problems of the same line in the order they were found.
    std::stable_sort(problems.begin(), problems.end(), [](auto const& a, auto const& b) { return a.line < b.line; });
    for (input::TableError const& e : problems)
        fmt::print(err, "{}: {}\n", where(e.line), e.problem);
    // false when there was any problem, even though file.points then holds the good rows.
    return problems.empty();
}

std::string FormatGcpFile(GcpFile const& file) {
    std::string text;
    if (!file.crs.empty()) {
        std::string crs = file.crs;
        // Line breaks would end the "#CRS:" line early and push the rest of the coordinate system
        // into the table.
        std::replace(crs.begin(), crs.end(), '\n', ' ');
        std::replace(crs.begin(), crs.end(), '\r', ' ');
        text += fmt::format("{}{}\n", CrsLine, crs);
    }
    text += "mapX,mapY,sourceX,sourceY,enable\n";
    // Writing 0.0 for a zero row avoids "-0" in the sourceY column.
    for (GroundControlPoint const& p : file.points)
        text += fmt::format("{},{},{},{},{}\n", p.mapX, p.mapY, p.column, p.row == 0.0 ? 0.0 : -p.row,
                            p.enabled ? 1 : 0);
    return text;
}

} // namespace tarvis
