#pragma once

// Point input of the tarvis program: point files in columns, delimited tables
// with a header line, point names, pairing of two files for a fit, and the
// transformation record that `fit --write` writes.

#include "CliFiles.h"
#include "Tarvis.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tarvis {

// How the points of a file are laid out, so that they can be written back the same way.
enum class PointLayout {
    Columns, // whitespace columns read by the keyword tokenizer, as the point format defines
    Words,   // whitespace columns with a name column: one point per line, a name is any word
    Table,   // delimited text (comma, semicolon or tab) whose header line names the columns
    Reseau   // the crosses of a reseau file
};

struct PointFile {
    std::string path;
    PointLayout layout = PointLayout::Columns;
    KaPointList points;     // in file order; a name column sets the point's name
    std::vector<int> lines; // the line each point begins on, 0 where not known
    bool numbered = false;  // the points have numbers
    bool named = false;     // the points have names

    // How to write the points back (see FormatPoints).
    std::vector<eKaPointRWMask> columns;         // Columns, Words: the columns; Table: the meaning of each
                                                 // header cell (PRW_SKIP for a column of its own)
    char delimiter = ' ';                        // Table
    std::vector<std::string> header;             // Table: the header cells as written
    std::vector<std::vector<std::string>> cells; // Words, Table: the cells of each point
};

// The columns of a point file when none are asked for: number, X, Y, Z for ".coo",
// number, X, Y for every other file.
std::vector<eKaPointRWMask> DefaultColumns(std::string const& path);

// The columns of one file of a fit: its own option, else the option for both
// files, else DefaultColumns. Throws std::invalid_argument for bad column text.
std::vector<eKaPointRWMask> ChooseColumns(std::string const& own, std::string const& both,
                                          std::string const& path);

// True when the file is delimited text with a header line: the extension ".csv" or
// ".tsv", or a first line that begins like a column title and holds a comma, a
// semicolon or a tab.
bool IsDelimitedText(std::string const& path);

// Reads a point file in the given columns (a delimited table by its header, a
// reseau file by its crosses). Every problem goes to err as "FILE:LINE: message";
// false when the file could not be read or had errors (the points read stay).
bool ReadPoints(std::string const& path, DetectedFile const& detected,
                std::vector<eKaPointRWMask> const& columns, PointFile& file, std::ostream& err);
// The same, with the columns given as text ("number,X,Y"; empty: DefaultColumns).
// Throws std::invalid_argument for bad column text.
bool ReadPoints(std::string const& path, std::string const& columns, PointFile& file, std::ostream& err);

// The points with their current coordinates in the layout they were read in:
// the same columns, the same header and delimiter, other cells as they were.
std::string FormatPoints(PointFile const& file);

// The points of two files, paired for a fit: a source and its target carry the
// same number. Pairing is by name when both files have names, or when one of them
// has no numbers (its names are then compared with the other file's numbers);
// otherwise by number. The numbers of name pairs are counted from 1.
struct PointPairs {
    KaPointList sources; // every source point once, in file order
    KaPointList targets; // every target point once, in file order
    KaPointList used;    // the source points that have a partner
    bool byName = false;

    // The name or the number of a point, as the pairing sees it.
    std::string Label(KaPoint const& point) const;
};

// Pairs the points. A point that occurs twice in a file is reported with both
// lines; without takeFirst that refuses the pairing, with it the first is kept and
// a note says so. False, with messages on err, when the files cannot be paired.
bool PairPoints(PointFile const& source, PointFile const& target, bool takeFirst, PointPairs& pairs,
                std::ostream& err);

// Cells and numbers, as the readers take them; shared with the tests.
namespace input {

// A number cell: decimal with '.' and an optional exponent, nothing left over, finite.
bool ParseNumber(std::string_view text, double& value);
// A point number: digits only, below the reserved 4294967295.
bool ParsePointNumber(std::string_view text, unsigned int& value);

struct TableRow {
    int line = 0;
    std::vector<std::string> cells;
};

struct TableError {
    int line = 0; // 0: the file as a whole
    std::string problem;
};

struct Table {
    char delimiter = ',';
    int headerLine = 0;
    std::vector<std::string> header;
    std::vector<TableRow> rows;
    std::vector<TableError> errors;
};

// Reads delimited text: the first non-empty line is the header, and its delimiter
// is a tab if it holds one, else a semicolon if it holds one, else a comma. Cells
// are trimmed; a cell in double quotes may hold the delimiter and "" for a quote,
// on one line. Empty lines are skipped. A row whose cell count differs from the
// header's or with a broken quote is left out and recorded in errors; false when
// there are errors.
bool ReadTable(std::istream& in, Table& table);

} // namespace input

// The transformation record that `fit --write` writes: the kind (1 Helmert,
// 2 affine, 3 projective, 4 polynomial), then its 4, 6, 8 or 20 coefficients.
bool ReadTransformationRecord(std::string const& path, KaTrafo2d& trafo, std::ostream& err);
// True when the file reads as such a record and as nothing more.
bool IsTransformationRecord(std::string const& path);

// For `check`: a delimited table or a transformation record, which the file kinds
// by extension do not know. Prints the summary line to out and the problems to
// err, and sets clean; false when the file is neither.
bool CheckTableOrRecord(std::string const& path, std::ostream& out, std::ostream& err, bool& clean);

} // namespace tarvis
