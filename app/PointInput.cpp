/*
 * Reads point lists from column files, word-per-line files or delimited tables, writes them back,
 * pairs two lists and reads a transformation record. ReadPoints resets a PointFile and picks a
 * layout from the detected kind and the columns: delimited text goes through input::ReadTable and
 * SplitCells, named files through ReadWords, others through the point format's reader; in every
 * layout SetCell or the point format turns text into point fields. In each PointFile, points,
 * lines and (for word and table layouts) cells are parallel lists kept index by index, which
 * FormatPoints relies on to write the stored cells back with current X and Y. PairPoints then keys
 * the points of two files by number or name and collects the common ones.
 */
#include "PointInput.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace tarvis {

namespace {

// ParsePointNumber refuses this value and anything above it, so the greatest point number read is
// ReservedNumber - 1, as SetCell's message states.
constexpr unsigned int ReservedNumber = 0xFFFFFFFFu; // the temporary measurement, never read

// Each byte goes to tolower as unsigned char, so bytes above 127 never arrive as negative values;
// used to compare extensions such as ".COO" without regard to case.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips spaces and tabs only, not carriage returns; an all-blank view gives an empty view, and "
// a b\t" gives "a b".
std::string_view Trim(std::string_view text) {
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The leading '+' is removed because from_chars refuses it, and the whole text must be consumed:
// "12" and "+12" give 12, while "", "+", "12a" and "1.5" fail.
bool ParseInt(std::string_view text, int& value) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The column title of a code, for messages.
std::string Title(eKaPointRWMask code) {
    switch (code) {
    case PRW_NUMBER:
        return "number";
    case PRW_NAME:
        return "name";
    case PRW_X:
        return "X";
    case PRW_Y:
        return "Y";
    case PRW_Z:
        return "Z";
    // Any other code is named by the text a point format streams for it, the format being built
    // from the code followed by a zero entry, with the blanks around that text trimmed.
    default: {
        std::ostringstream title;
        title << KaPointFormat(std::vector<eKaPointRWMask>{code, static_cast<eKaPointRWMask>(0)}.data());
        return std::string(Trim(title.str()));
    }
    }
}

// Stores one cell into the point as its column defines; the problem in words when
// the cell does not fit.
std::string SetCell(KaPoint& point, eKaPointRWMask code, std::string const& cell) {
    // Skip and reseau columns take no value, so their cells are never checked, not even for being
    // empty.
    if (code == PRW_SKIP || code == PRW_RESX || code == PRW_RESY || code == PRW_RESZ)
        return {};
    // Every other column needs a non-empty cell; this check comes before the name case, so an
    // empty name is refused too.
    if (cell.empty())
        return fmt::format("the {} is empty", Title(code));
    if (code == PRW_NAME) {
        point.SetName(String(cell.c_str()));
        return {};
    }
    if (code == PRW_NUMBER) {
        unsigned int number = 0;
        // Only plain digits pass, so a sign, a decimal point or a value from ReservedNumber up is
        // refused.
        if (!input::ParsePointNumber(cell, number))
            return fmt::format("\"{}\" is not a point number (0 to {})", cell, ReservedNumber - 1);
        point.SetId(number);
        return {};
    }
    // These four columns hold integers; PRW_CODE123 goes through SetAsControlFlag, while PRW_CODE
    // is stored directly, narrowed to short.
    if (code == PRW_CODE123 || code == PRW_CODE || code == PRW_PHOTO || code == PRW_CAMERA) {
        int value = 0;
        if (!ParseInt(cell, value))
            return fmt::format("\"{}\" is not an integer", cell);
        switch (code) {
        case PRW_CODE123:
            point.SetAsControlFlag(value);
            break;
        case PRW_CODE:
            point.controlFlags = static_cast<short>(value);
            break;
        case PRW_PHOTO:
            point.photoId = value;
            break;
        default:
            point.cameraId = value;
            break;
        }
        return {};
    }
    // All remaining columns must be finite decimal numbers. DX and SX, DY and SY, DZ and SZ land
    // in the same field, and cells are set in column order, so the later column of a pair wins.
    double value = 0.0;
    if (!input::ParseNumber(cell, value))
        return fmt::format("\"{}\" is not a number", cell);
    switch (code) {
    case PRW_X:
        point.x = value;
        break;
    case PRW_Y:
        point.y = value;
        break;
    case PRW_Z:
        point.z = value;
        break;
    case PRW_DX:
    case PRW_SX:
        point.dx = value;
        break;
    case PRW_DY:
    case PRW_SY:
        point.dy = value;
        break;
    case PRW_DZ:
    case PRW_SZ:
        point.dz = value;
        break;
    case PRW_REDU:
        point.redu = value;
        break;
    case PRW_REDU2:
        point.redu2 = value;
        break;
    case PRW_REDU3:
        point.redu3 = value;
        break;
    // A code not named above must still parse as a number, but its value is dropped.
    default: // dS is written only
        break;
    }
    return {};
}

bool Has(std::vector<eKaPointRWMask> const& columns, eKaPointRWMask code) {
    return std::find(columns.begin(), columns.end(), code) != columns.end();
}

// numbered and named steer the layout chosen in ReadPoints and the key chosen in PairPoints, so
// they are set again after columns are fixed.
void NoteContents(PointFile& file) {
    file.numbered = Has(file.columns, PRW_NUMBER);
    file.named = Has(file.columns, PRW_NAME);
}

// The point format's own reading, as the point list does it, noting the line each
// point begins on.
struct LineNotingReader {
    // Points and their start lines are appended to this file.
    PointFile* file;
    KaPointFormat mask;

    // Reads points one after another with the same scratch point until the input ends or a read
    // makes no progress; the return value is handed to the reader unchanged.
    int Read(KaReaderObject* object) {
        KaParser& parser = object->GetParser();
        KaPoint scratch;
        try {
            for (;;) {
                // At the end of input the parser status is thrown, leaving the loop the same way
                // the point format's own reading does.
                if (parser.GetToken().GetType() == TokenEOF)
                    throw parser.GetStatus();
                // The line and token count are taken before reading, so the line is where the
                // point's first token stands.
                int const line = parser.GetStatus().GetLine();
                int const before = parser.GetStatus().GetTokenNumber();
                scratch.Read(object, mask);
                // A read that consumed no token and is not at the end would repeat forever, so the
                // loop stops and leaves that token to the reader.
                if (parser.GetStatus().GetTokenNumber() == before && parser.GetToken().GetType() != TokenEOF)
                    break;
                // points and lines grow together, so index i of one matches index i of the other.
                file->points.Add(scratch);
                file->lines.push_back(line);
            }
        } catch (KaParserStatus const&) {
            // Only a status raised while the current token ends a block is absorbed; any other,
            // including the one thrown at the end of input, passes on to the reader.
            if (parser.GetToken().GetType() != TokenEndBlock)
                throw;
        }
        return 1;
    }
};

bool ReadColumns(PointFile& file, std::ostream& err) {
    // The handler is registered as an anonymous object, so the reader hands the file's content to
    // Read; the format comes from file.columns, which must already be set.
    LineNotingReader handler{&file, MakeFormat(file.columns)};
    KaReader reader{String(file.path.c_str())};
    KaReaderObject anonymous(Link(&handler, &LineNotingReader::Read));
    reader.RegisterObject(anonymous);
    reader.DoProcess(true);
    // Success means ReportReadErrors counted no errors; the errors themselves go to err.
    return ReportReadErrors(err, file.path, *reader.GetReaderErrorList()) == 0;
}

// One point per line, words separated by blanks; ";" and "!" start a comment.
bool ReadWords(PointFile& file, std::ostream& err) {
    // Reseau columns are dropped before counting, so a line needs one word per remaining column:
    // number, X, Y, RESX asks for three words.
    std::erase_if(file.columns,
                  [](eKaPointRWMask c) { return c == PRW_RESX || c == PRW_RESY || c == PRW_RESZ; });
    // Binary mode keeps a trailing carriage return, but the word splitting treats it as
    // whitespace, so CRLF lines read the same.
    std::ifstream in(file.path, std::ios::binary);
    std::string line;
    int number = 0, errors = 0;
    while (std::getline(in, line)) {
        // number counts every physical line, blank and comment lines included, so messages point
        // at the real line.
        ++number;
        // Everything from the first ';' or '!' is cut, even inside what would be a name.
        line = line.substr(0, line.find_first_of(";!"));
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        // A line of the wrong width is reported and skipped, and reading goes on, so one pass
        // reports every bad line.
        if (words.size() != file.columns.size()) {
            fmt::print(err, "{}:{}: {} values where the columns name {}\n", file.path, number, words.size(),
                       file.columns.size());
            ++errors;
            continue;
        }
        KaPoint point;
        std::string problem;
        // The first cell that does not fit ends the line; only that problem is reported.
        for (size_t i = 0; i < words.size() && problem.empty(); ++i)
            problem = SetCell(point, file.columns[i], words[i]);
        if (!problem.empty()) {
            fmt::print(err, "{}:{}: {}\n", file.path, number, problem);
            ++errors;
            continue;
        }
        // The words are kept beside the point so FormatPoints can write the line back with only X
        // and Y replaced.
        file.points.Add(point);
        file.lines.push_back(number);
        file.cells.push_back(std::move(words));
    }
    return errors == 0;
}

bool ReadTableFile(PointFile& file, std::ostream& err) {
    // The layout is set before any failure, so the caller sees a table even when reading stops
    // early.
    file.layout = PointLayout::Table;
    std::ifstream in(file.path, std::ios::binary);
    input::Table table;
    input::ReadTable(in, table);
    auto const where = [&file](int line) {
        return line > 0 ? fmt::format("{}:{}", file.path, line) : file.path;
    };
    // An empty header means ReadTable found no line or stopped at the header; its errors are
    // printed and no row is read.
    if (table.header.empty()) {
        for (auto const& [line, problem] : table.errors)
            fmt::print(err, "{}: {}\n", where(line), problem);
        return false;
    }
    file.delimiter = table.delimiter;
    file.header = table.header;
    file.columns.clear();
    int headerProblems = 0;
    for (std::string const& title : table.header) {
        eKaPointRWMask code = PRW_SKIP; // a column of its own: carried along
        // A title is a column only when ParseColumns gives exactly one code and the title is not
        // blank; titles giving several codes, none, or an invalid_argument stay skip columns whose
        // cells are carried along but not stored.
        try {
            std::vector<eKaPointRWMask> const named = ParseColumns(title);
            if (named.size() == 1 && !Trim(title).empty())
                code = named.front();
        } catch (std::invalid_argument const&) {
        }
        // Skip columns may repeat; any other code named twice is a header fault.
        if (code != PRW_SKIP && Has(file.columns, code)) {
            fmt::print(err, "{}:{}: the column {} is named twice\n", file.path, table.headerLine,
                       Title(code));
            ++headerProblems;
        }
        file.columns.push_back(code);
    }
    NoteContents(file);
    // Every header fault is counted before giving up, so all of them are reported together.
    for (eKaPointRWMask const needed : {PRW_X, PRW_Y})
        if (!Has(file.columns, needed)) {
            fmt::print(err, "{}:{}: the header names no {} column\n", file.path, table.headerLine,
                       Title(needed));
            ++headerProblems;
        }
    if (headerProblems > 0)
        return false;

    // The faults of the table and of its cells, in line order.
    std::vector<input::TableError> problems = table.errors;
    for (input::TableRow& row : table.rows) {
        KaPoint point;
        std::string problem;
        // ReadTable keeps only rows with as many cells as the header, and columns has one entry
        // per title, so file.columns[i] is in range.
        for (size_t i = 0; i < row.cells.size() && problem.empty(); ++i) {
            problem = SetCell(point, file.columns[i], row.cells[i]);
            // Value problems start with the quoted cell, so the header title goes in front: "abc"
            // under a title East reads East: "abc" is not a number. An "is empty" problem already
            // names its column and stays as is.
            if (!problem.empty() && problem.front() == '"')
                problem = fmt::format("{}: {}", table.header[i], problem);
        }
        if (!problem.empty()) {
            problems.push_back({row.line, problem});
            continue;
        }
        file.points.Add(point);
        file.lines.push_back(row.line);
        file.cells.push_back(std::move(row.cells));
    }
    // The sort is stable, so on one line a table problem, pushed first, stays before a cell
    // problem.
    std::stable_sort(problems.begin(), problems.end(),
                     [](input::TableError const& a, input::TableError const& b) { return a.line < b.line; });
    for (auto const& [line, problem] : problems)
        fmt::print(err, "{}: {}\n", where(line), problem);
    // The read fails when any row failed, though the good rows are still in file.points.
    return problems.empty();
}

std::string NumberCell(double value) {
    // Sixteen significant digits in the shortest form: 1234567.891 gives "1234567.891", 1e21 gives
    // "1e+21".
    return fmt::format("{:.16g}", value);
}

std::string QuoteCell(std::string const& cell, char delimiter) {
    // Only cells holding the delimiter or a quote are quoted, each inner quote doubled as
    // SplitCells reads it back: a"b becomes "a""b", while 12.5 stays bare.
    if (cell.find(delimiter) == std::string::npos && cell.find('"') == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The cells of one point with its current coordinates in the X and Y cells.
std::vector<std::string> CurrentCells(PointFile const& file, KaPoint const& point, size_t index) {
    // index must be valid in file.cells, which holds one entry per point in list order; all cells
    // but X and Y, Z included, are written back as read.
    std::vector<std::string> cells = file.cells[index];
    for (size_t i = 0; i < cells.size() && i < file.columns.size(); ++i) {
        if (file.columns[i] == PRW_X)
            cells[i] = NumberCell(point.x);
        else if (file.columns[i] == PRW_Y)
            cells[i] = NumberCell(point.y);
    }
    return cells;
}

// The kinds of the record in the program's own words.
char const* KindWord(int type) {
    switch (type) {
    case KaTrafo2DHelmert:
        return "helmert";
    case KaTrafo2DAffin:
        return "affine";
    case KaTrafo2DProjektiv:
        return "projective";
    case KaTrafo2DPolynomial:
        return "polynomial";
    default:
        return "none";
    }
}

// Every parser status other than these three is reported as an unexpected token.
char const* StatusWords(eKaParserStatus status) {
    switch (status) {
    case ParserErrorUnterminatedString:
        return "unterminated string";
    case ParserErrorInvalidNumber:
        return "invalid number";
    case ParserErrorStream:
        return "cannot be read";
    default:
        return "unexpected token";
    }
}

// The record from a stream; false with the line (0: none) and the problem.
bool ReadRecord(std::istream& in, KaTrafo2d& trafo, int& line, std::string& problem) {
    // trafo is assigned only after the whole input has been checked, so on any failure the
    // caller's record stays as it was.
    KaParser parser;
    KaStreamParser stream(in, parser);
    try {
        stream.Advance();
        KaParserToken const& token = parser.GetToken();
        auto text = [&token] { return token.GetText() ? std::string(token.GetText()) : std::string(); };
        line = parser.GetStatus().GetLine();
        if (token.GetType() == TokenEOF) {
            line = 0;
            problem = "holds no transformation record";
            return false;
        }
        // The kind must be an integer between the helmert and polynomial constants; the message
        // lists the numbers to type.
        if (token.GetType() != TokenInt || token.GetInt() < KaTrafo2DHelmert ||
            token.GetInt() > KaTrafo2DPolynomial) {
            problem =
                fmt::format("\"{}\" is not a kind of transformation (1 helmert, 2 affine, 3 projective, "
                            "4 polynomial)",
                            text());
            return false;
        }
        KaTrafo2d read;
        read.type = static_cast<eKaTrafo2DType>(token.GetInt());
        // The kind fixes how many coefficients must follow, no more and no fewer.
        int const count = KaTrafo2d::CoefficientCount(read.type);
        stream.Advance();
        for (int i = 0; i < count; ++i) {
            if (token.GetType() != TokenEOF) // at the end: the line of the last coefficient
                line = parser.GetStatus().GetLine();
            // Were the count 6 and the input ending after four numbers, the message would read
            // "after 4 of the 6 coefficients".
            if (token.GetType() == TokenEOF) {
                problem =
                    fmt::format("the record ends after {} of the {} coefficients of {} {} transformation", i,
                                count, read.type == KaTrafo2DAffin ? "an" : "a", KindWord(read.type));
                return false;
            }
            // Integers count as coefficients too; a value that is not finite is refused like text.
            if ((token.GetType() != TokenInt && token.GetType() != TokenFloat) ||
                !std::isfinite(token.GetNumber())) {
                problem = fmt::format("coefficient p{}: \"{}\" is not a number", i, text());
                return false;
            }
            read.p[i] = token.GetNumber();
            stream.Advance();
        }
        // Any token after the last coefficient fails the read, and its own line is reported.
        if (token.GetType() != TokenEOF) {
            line = parser.GetStatus().GetLine();
            problem = fmt::format("\"{}\" follows the {} coefficients of the {} transformation", text(),
                                  count, KindWord(read.type));
            return false;
        }
        trafo = read;
        return true;
    } catch (KaParserStatus const& status) {
        // Faults found by the parser itself, such as an unterminated string, carry their own line.
        line = status.GetLine();
        problem = StatusWords(status.GetStatus());
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Cells

namespace input {

bool ParseNumber(std::string_view text, double& value) {
    // One leading '+' is allowed, since from_chars refuses it, but "+-" is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    // The first character must be a digit, '-' or '.', which keeps out words such as inf and nan
    // that from_chars would accept; "-inf" passes here but fails the finiteness check below.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' ||
                          text.front() == '.'))
        return false;
    double parsed = 0.0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be used: "1,5" and "1.5m" fail, "1e3" gives 1000 and ".5" gives 0.5;
    // value is written only on success.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParsePointNumber(std::string_view text, unsigned int& value) {
    // Digits only, so signs, blanks and decimal points fail; "007" gives 7.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long long parsed = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Parsing into unsigned long long lets values beyond unsigned int meet the comparison, and
    // larger ones still get out-of-range; anything from ReservedNumber up is refused.
    if (ec != std::errc() || end != text.data() + text.size() || parsed >= ReservedNumber)
        return false;
    value = static_cast<unsigned int>(parsed);
    return true;
}

namespace {

// The cells of one line; false with the problem.
bool SplitCells(std::string_view line, char delimiter, std::vector<std::string>& cells,
                std::string& problem) {
    // Tabs count as blanks around cells, except when the tab is the delimiter and must separate
    // cells.
    auto const blank = [delimiter](char c) { return c == ' ' || (c == '\t' && delimiter != '\t'); };
    size_t i = 0;
    size_t const n = line.size();
    for (;;) {
        while (i < n && blank(line[i]))
            ++i;
        std::string cell;
        // A quoted cell may hold the delimiter, and a doubled quote inside gives one quote, so
        // "a""b" yields a"b.
        if (i < n && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= n) {
                    problem = "a quoted cell is not closed on its line";
                    return false;
                }
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        cell += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i];
            }
            while (i < n && blank(line[i]))
                ++i;
            // After the closing quote only blanks may come before the delimiter or the line's end.
            if (i < n && line[i] != delimiter) {
                problem = "characters follow a quoted cell";
                return false;
            }
        } else {
            // find gives npos when no delimiter is left, which min turns into the line's end.
            size_t const end = std::min(line.find(delimiter, i), n);
            cell = std::string(Trim(line.substr(i, end - i)));
            // A quote anywhere in an unquoted cell is refused rather than guessed at.
            if (cell.find('"') != std::string::npos) {
                problem = fmt::format("a quote inside the cell {}; quote the whole cell", cell);
                return false;
            }
            i = end;
        }
        cells.push_back(std::move(cell));
        // A delimiter at the very end is followed by one more empty cell: "a,b," gives three
        // cells, and 1, "x,y" ,2 gives 1, x,y and 2.
        if (i >= n)
            return true;
        ++i; // the delimiter
    }
}

} // namespace

bool ReadTable(std::istream& in, Table& table) {
    // The table is reset first, so nothing from an earlier call survives.
    table = Table{};
    std::string line;
    // number counts every line read, blank ones too, so rows and errors carry the file's own line
    // numbers.
    for (int number = 1; std::getline(in, line); ++number) {
        // A fixed three-byte prefix at the start of the first line is dropped before anything
        // else.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // The stream is binary, so a trailing carriage return is removed here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // The first non-blank line is the header and fixes the delimiter for every later line: a
        // tab anywhere wins, then a semicolon, else a comma, so "Nr;X,Y" is split at the
        // semicolon.
        bool const header = table.header.empty();
        if (header)
            table.delimiter = line.find('\t') != std::string::npos  ? '\t'
                              : line.find(';') != std::string::npos ? ';'
                                                                    : ',';
        std::vector<std::string> cells;
        std::string problem;
        if (SplitCells(line, table.delimiter, cells, problem)) {
            if (header) {
                table.header = std::move(cells);
                table.headerLine = number;
                continue;
            }
            // A row of the wrong width is reported and dropped, and reading goes on.
            if (cells.size() == table.header.size()) {
                table.rows.push_back({number, std::move(cells)});
                continue;
            }
            problem = fmt::format("{} cells where the header has {}", cells.size(), table.header.size());
        }
        table.errors.push_back({number, problem});
        // A header that cannot be split ends the read with the header still empty.
        if (header)
            return false;
    }
    if (table.header.empty())
        table.errors.push_back({0, "is empty"});
    return table.errors.empty();
}

} // namespace input

// ---------------------------------------------------------------------------
// Point files

std::vector<eKaPointRWMask> DefaultColumns(std::string const& path) {
    // The extension is compared lowercased, so .COO and .coo both add a Z column.
    if (Lower(std::filesystem::path(path).extension().string()) == ".coo")
        return {PRW_NUMBER, PRW_X, PRW_Y, PRW_Z};
    return {PRW_NUMBER, PRW_X, PRW_Y};
}

std::vector<eKaPointRWMask> ChooseColumns(std::string const& own, std::string const& both,
                                          std::string const& path) {
    // A non-empty own list wins over the shared one; with neither, the defaults follow the file
    // name. Errors from ParseColumns are not caught here.
    std::string const& text = !own.empty() ? own : both;
    return text.empty() ? DefaultColumns(path) : ParseColumns(text);
}

bool IsDelimitedText(std::string const& path) {
    std::string const extension = Lower(std::filesystem::path(path).extension().string());
    // These extensions decide without opening the file.
    if (extension == ".csv" || extension == ".tsv")
        return true;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Only the first non-blank line among the first 100 is judged; lines of only blanks or a
    // carriage return are passed over.
    for (int number = 1; number <= 100 && std::getline(in, line); ++number) {
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        std::string_view const text = Trim(line);
        if (text.empty() || text == "\r")
            continue;
        unsigned char const first = static_cast<unsigned char>(text.front());
        // It must start with a letter, '#' or a quote and hold a comma, semicolon or tab: "Nr;X;Y"
        // counts as a table, "101 5.0 7.0" does not. A file that cannot be opened gives false.
        return (std::isalpha(first) || first == '#' || first == '"') &&
               text.find_first_of(",;\t") != text.npos;
    }
    return false;
}

bool ReadPoints(std::string const& path, DetectedFile const& detected,
                std::vector<eKaPointRWMask> const& columns, PointFile& file, std::ostream& err) {
    // The whole PointFile is reset, so lines and cells never keep entries from a previous read.
    file = PointFile{};
    file.path = path;
    file.columns = columns;
    switch (detected.kind) {
    case FileKind::Reseau: {
        file.layout = PointLayout::Reseau;
        // Reseau files ignore the given columns and use these fixed ones; lines are all 0, so
        // later messages name only the file.
        file.columns = {PRW_NUMBER, PRW_X, PRW_Y, PRW_CODE};
        bool const clean = ReadPointFile(path, detected, KaPointFormat(), file.points, err);
        file.lines.assign(static_cast<size_t>(file.points.Count()), 0);
        file.numbered = true;
        return clean;
    }
    case FileKind::Points:
    case FileKind::Other:
    case FileKind::Broken:
        // For these kinds delimited text is read as a table, and the given columns are replaced by
        // the header's.
        if (IsDelimitedText(path))
            return ReadTableFile(file, err);
        // The first word of a point file decides whether it begins like one, but a
        // name column may hold any word: such a file is read by its columns.
        if (detected.kind == FileKind::Broken &&
            !((detected.type == FT_COO || detected.type == FT_IMO) && Has(columns, PRW_NAME))) {
            fmt::print(err, "{}\n", detected.Message(path));
            return false;
        }
        break;
    default: // missing files, cameras
        return ReadPointFile(path, detected, KaPointFormat(), file.points, err);
    }
    // A name column decides the reader: named files are read word by word, others by the point
    // format.
    NoteContents(file);
    if (file.named) {
        file.layout = PointLayout::Words;
        return ReadWords(file, err);
    }
    file.layout = PointLayout::Columns;
    return ReadColumns(file, err);
}

bool ReadPoints(std::string const& path, std::string const& columns, PointFile& file, std::ostream& err) {
    // An empty column text means the defaults for the file's extension.
    return ReadPoints(path, DetectFile(path), ChooseColumns(columns, {}, path), file, err);
}

std::string FormatPoints(PointFile const& file) {
    std::ostringstream text;
    // The classic locale keeps the decimal point a period whatever the global locale is.
    text.imbue(std::locale::classic());
    switch (file.layout) {
    case PointLayout::Columns:
    case PointLayout::Reseau: {
        KaPointFormat const format = MakeFormat(file.columns);
        // Column and reseau layouts are written anew by the point format, so comments and spacing
        // of the read file are not kept.
        for (KaPoint const* p = file.points.First(); p; p = p->Next()) {
            p->Write(text, format);
            text << '\n';
        }
        break;
    }
    case PointLayout::Words:
    case PointLayout::Table: {
        // Word and table layouts reuse the cells read with only X and Y replaced; a table gets its
        // header line first and quoting, and words are joined by one space.
        bool const table = file.layout == PointLayout::Table;
        std::string const separator = table ? std::string(1, file.delimiter) : std::string(" ");
        auto line = [&](std::vector<std::string> const& cells) {
            for (size_t i = 0; i < cells.size(); ++i)
                text << (i > 0 ? separator : "") << (table ? QuoteCell(cells[i], file.delimiter) : cells[i]);
            text << '\n';
        };
        if (table)
            line(file.header);
        size_t index = 0;
        for (KaPoint const* p = file.points.First(); p; p = p->Next(), ++index)
            line(CurrentCells(file, *p, index));
        break;
    }
    }
    return text.str();
}

// ---------------------------------------------------------------------------
// Pairing

std::string PointPairs::Label(KaPoint const& point) const {
    // The label matches the key PairPoints used: the name when pairing by name, else the number in
    // decimal.
    return byName ? std::string(point.GetName()) : std::to_string(point.GetId());
}

bool PairPoints(PointFile const& source, PointFile const& target, bool takeFirst, PointPairs& pairs,
                std::ostream& err) {
    pairs = PointPairs{};
    for (PointFile const* file : {&source, &target})
        if (!file->numbered && !file->named) {
            fmt::print(err, "{}: the points have neither numbers nor names to pair them by\n", file->path);
            return false;
        }
    // Names are used when both files have them, or when either lacks numbers. A file with names
    // but no numbers against one with numbers but no names pairs by name, and the second file's
    // numbers serve as its keys, so name 101 meets number 101.
    pairs.byName = (source.named && target.named) || !source.numbered || !target.numbered;
    auto key = [&pairs](PointFile const& file, KaPoint const& p) {
        return pairs.byName && file.named ? std::string(p.GetName()) : std::to_string(p.GetId());
    };

    std::map<std::string, unsigned int> numbers; // by name: the number each name gets
    // Each new key gets the next number from 1 on, shared by both files, so one name gets the same
    // number in the source and target lists.
    auto numberOf = [&](std::string const& name) {
        auto const [at, added] = numbers.emplace(name, static_cast<unsigned int>(numbers.size() + 1));
        return at->second;
    };

    // Each file once per point; repeats are reported with the line of the first.
    bool repeated = false;
    std::map<std::string, bool> targetKeys;
    for (auto [file, list] : {std::pair{&source, &pairs.sources}, std::pair{&target, &pairs.targets}}) {
        std::map<std::string, int> firstLine;
        int repeats = 0;
        size_t index = 0;
        for (KaPoint const* p = file->points.First(); p; p = p->Next(), ++index) {
            std::string const k = key(*file, *p);
            int const line = index < file->lines.size() ? file->lines[index] : 0;
            auto const [first, added] = firstLine.emplace(k, line);
            // A later point with a key already seen is never added; it is reported against the
            // first one's line, as a note when takeFirst is set.
            if (!added) {
                ++repeats;
                std::string const where = line > 0 ? fmt::format("{}:{}", file->path, line) : file->path;
                std::string const before =
                    first->second > 0 ? fmt::format(" (first on line {})", first->second) : std::string();
                if (takeFirst)
                    fmt::print(err, "{}: note: point {} again{}; the first is used\n", where, k, before);
                else
                    fmt::print(err, "{}: point {} again{}\n", where, k, before);
                continue;
            }
            KaPoint copy(*p);
            // When pairing by name, each copy takes the shared number and its key as name, so both
            // lists agree on number and label.
            if (pairs.byName) {
                copy.SetId(numberOf(k));
                copy.SetName(String(k.c_str()));
            }
            list->Add(copy);
            if (file == &target)
                targetKeys.emplace(k, true);
        }
        // Without takeFirst any repeat fails the pairing, but only after both files are scanned,
        // so repeats in both are reported.
        if (repeats > 0 && !takeFirst) {
            fmt::print(err,
                       "{}: {} repeated point(s): a fit takes each point once; remove the repeats or pass "
                       "--first to use the first of each\n",
                       file->path, repeats);
            repeated = true;
        }
    }
    if (repeated)
        return false;

    // used collects, in source order, the source points whose label also keys a target point.
    for (KaPoint const* p = pairs.sources.First(); p; p = p->Next())
        if (targetKeys.count(pairs.Label(*p)) > 0)
            pairs.used.Add(*p);
    if (pairs.used.Count() == 0) {
        fmt::print(err, "{} and {}: no point {} in common\n", source.path, target.path,
                   pairs.byName ? "names" : "numbers");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The transformation record

bool ReadTransformationRecord(std::string const& path, KaTrafo2d& trafo, std::ostream& err) {
    DetectedFile const file = DetectFile(path);
    // A missing file gets the detector's message; any other kind is tried as a record.
    if (file.kind == FileKind::Missing) {
        fmt::print(err, "{}\n", file.Message(path));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    int line = 0;
    std::string problem;
    if (ReadRecord(in, trafo, line, problem))
        return true;
    fmt::print(err, "{}{}: {}\n", path, line > 0 ? fmt::format(":{}", line) : "", problem);
    return false;
}

bool IsTransformationRecord(std::string const& path) {
    // True only when the whole file reads as one valid record; the problem text is discarded.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    KaTrafo2d trafo;
    int line = 0;
    std::string problem;
    return ReadRecord(in, trafo, line, problem);
}

bool CheckTableOrRecord(std::string const& path, std::ostream& out, std::ostream& err, bool& clean) {
    // A delimited file is reported as a table even with errors; its problems are buffered so the
    // summary line comes before them.
    if (IsDelimitedText(path)) {
        PointFile file;
        std::ostringstream errors; // the summary comes first
        // No columns are passed, since a table's header supplies its own.
        clean = ReadPoints(path, DetectFile(path), {}, file, errors);
        char const* const delimiter = file.delimiter == '\t'  ? "tab"
                                      : file.delimiter == ';' ? "semicolon"
                                                              : "comma";
        fmt::print(out, "{}: point table ({}-separated), {} points{}\n", path, delimiter, file.points.Count(),
                   clean ? "" : " (with errors)");
        err << errors.str();
        return true;
    }
    KaTrafo2d trafo;
    std::ostringstream ignored;
    // The record is read a second time to get its kind, its messages discarded. False means the
    // file is neither a table nor a record, and clean is then left untouched.
    if (!IsTransformationRecord(path) || !ReadTransformationRecord(path, trafo, ignored))
        return false;
    fmt::print(out, "{}: transformation record, {} ({} coefficients)\n", path, KindWord(trafo.GetType()),
               KaTrafo2d::CoefficientCount(trafo.GetType()));
    clean = true;
    return true;
}

} // namespace tarvis
