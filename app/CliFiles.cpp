/*
 * Sorts input files into kinds by their extension and by whether their start fits it. It reads
 * point, reseau, camera and digital-camera reseau files through the library's reader and prints
 * the reader's errors as "FILE:LINE:" lines. DetectFile fills a DetectedFile that ReadPointFile
 * and ReadCameraFile switch on, so a caller that has detected a file once can pass the result
 * along. The reading paths share ReadWith, which registers a single handler, runs the reader and
 * passes its error and skipped lists to ReportReadErrors. ParseColumns and MakeFormat turn a comma
 * list of column names into a zero-terminated point format.
 */
#include "CliFiles.h"
#include "PointInput.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace tarvis {

namespace {

// Each char goes through unsigned char first, because tolower on a negative char value is
// undefined.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips only spaces and tabs. For "  X\t", first and last are both 2, giving "X". An all-blank or
// empty word gives "", which no column name matches.
std::string Trim(std::string_view text) {
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

struct ColumnName {
    char const* name;
    eKaPointRWMask code;
};

// The column titles of the point format and a few plain words for them.
constexpr std::array<ColumnName, 30> ColumnNames{{
    {"#", PRW_NUMBER},
    {"number", PRW_NUMBER},
    {"id", PRW_NUMBER},
    {"pp", PRW_NAME},
    {"name", PRW_NAME},
    {"code", PRW_CODE},
    {"code123", PRW_CODE123},
    {"photo", PRW_PHOTO},
    {"camera", PRW_CAMERA},
    {"x", PRW_X},
    {"y", PRW_Y},
    {"z", PRW_Z},
    {"dx", PRW_DX},
    {"dy", PRW_DY},
    {"dz", PRW_DZ},
    {"ds", PRW_DS},
    {"redu", PRW_REDU},
    {"redu2", PRW_REDU2},
    {"redu3", PRW_REDU3},
    {"skip", PRW_SKIP},
    {"sx", PRW_SX},
    {"sy", PRW_SY},
    {"sz", PRW_SZ},
    {"residual x", PRW_RESX},
    {"residual y", PRW_RESY},
    {"residual z", PRW_RESZ},
    {"resx", PRW_RESX},
    {"resy", PRW_RESY},
    {"resz", PRW_RESZ},
    {"-", PRW_SKIP},
}};

// Reads the entries of a digital-camera reseau file into a list, as the list's
// own reading does, for a reader whose errors the caller wants to see.
struct DigitalReseauReader {
    KaReseaufileList* list;
    // Called by the reader once per entry. An entry that does not read as valid is dropped; a
    // valid one gets a free id from the list before it is added. The result is 1 whatever the
    // entry held.
    int Entry(KaReaderObject* object) {
        KaReseauFile entry;
        entry.ReadDigitalCameraFormat(object);
        if (entry.IsValid()) {
            entry.SetId(list->GetFreeId(0));
            list->Add(entry);
        }
        return 1;
    }
};

// Runs a reader with one handler for the whole file and reports its errors and
// the entries it skipped.
bool ReadWith(std::string const& path, Link const& handler, std::ostream& err) {
    // A fresh reader is made for each file, with the handler registered as its only anonymous
    // object before DoProcess runs it.
    KaReader reader{String(path.c_str())};
    KaReaderObject anonymous(handler);
    reader.RegisterObject(anonymous);
    reader.DoProcess(true);
    // True only when the reader listed no error with a status other than OK. Skipped entries are
    // printed as warnings but are not counted.
    return ReportReadErrors(err, path, *reader.GetReaderErrorList(), *reader.GetSkippedList(), nullptr) == 0;
}

// One line of a read report.
struct Message {
    int line = 0;
    std::string text;
};

// "FILE:LINE: what went wrong (status name)"; "FILE: ..." for the file as a whole
// (it cannot be opened); a skipped entry is a warning.
Message MessageOf(std::string const& path, KaReaderError const& e) {
    // A line of 0 or less stands for the whole file, so the prefix is "a.coo: " rather than
    // "a.coo:12: ".
    std::string const where =
        e.GetLine() > 0 ? fmt::format("{}:{}: ", path, e.GetLine()) : fmt::format("{}: ", path);
    // An OK status marks an entry the reader skipped rather than a failure, so it is printed as a
    // warning without a status name.
    if (e.GetStatus() == ParserStatusOK)
        return {e.GetLine(), fmt::format("{}warning: {}", where, e.GetDescription().chars())};
    return {e.GetLine(), fmt::format("{}{} ({})", where, e.GetDescription().chars(), e.GetText())};
}

void Print(std::ostream& err, std::vector<Message> const& messages) {
    for (Message const& m : messages)
        fmt::print(err, "{}\n", m.text);
}

// Point files, delimited tables and names go through the point input.
bool ReadPointTable(std::string const& path, DetectedFile const& file, KaPointFormat const& format,
                    KaPointList& points, std::ostream& err) {
    std::vector<eKaPointRWMask> columns;
    // The format ends at its first zero code or at Size, whichever comes first; the trailing 0
    // that MakeFormat appends stops the loop there.
    for (int i = 0; i < format.Size() && format[i] != 0; ++i)
        columns.push_back(format[i]);
    PointFile read;
    bool const clean = ReadPoints(path, file, columns, read, err);
    // The points are handed over even when the read had errors, and only then given the requested
    // format as their mask.
    points = read.points;
    points.SetMask(format);
    return clean;
}

} // namespace

std::string DetectedFile::Message(std::string const& path) const {
    return line > 0 ? fmt::format("{}:{}: {}", path, line, problem) : fmt::format("{}: {}", path, problem);
}

DetectedFile DetectFile(std::string const& path) {
    DetectedFile file;
    std::error_code ec;
    // The error_code overloads keep a bad path from throwing. A directory and a file that cannot
    // be opened both become Missing, and exists then tells "cannot be read" apart from "no such
    // file".
    if (!std::filesystem::is_regular_file(path, ec) || !std::ifstream(path).good()) {
        file.kind = FileKind::Missing;
        file.problem = std::filesystem::exists(path, ec) ? "cannot be read" : "no such file";
        return file;
    }
    // The extension is compared in lower case, so "A.CAM" is a camera file too. Camera files get
    // no further check here.
    if (Lower(std::filesystem::path(path).extension().string()) == ".cam") {
        file.kind = FileKind::Camera;
        return file;
    }

    KaDetectTarvoFiles const detect{String(path.c_str())};
    file.type = detect.DetectByExtension();
    if (file.type == FT_NONE) {
        file.kind = FileKind::Other;
        file.problem = "unknown file kind";
        return file;
    }
    eTarvoFiletype valid = FT_NONE;
    // A parse failure while the start is checked arrives as a thrown status, which becomes Broken
    // with its description, status text and line.
    try {
        valid = detect.IsValidTarvoFile();
    } catch (KaParserStatus const& status) {
        file.kind = FileKind::Broken;
        file.problem = fmt::format("{} ({})", status.GetDescription().chars(), status.GetText());
        file.line = status.GetLine();
        return file;
    }
    if (valid == FT_NONE) {
        file.kind = FileKind::Broken;
        // A zero-length file is reported as empty. Any other mismatch names the extension of the
        // type found by extension.
        file.problem = std::filesystem::file_size(path, ec) == 0
                           ? "is empty"
                           : fmt::format("does not begin like a .{} file", GetKaExtension(file.type));
        return file;
    }
    // Only the reseau, digital reseau, project, FT_COO and FT_IMO types get a kind of their own.
    // Every other valid type becomes Other with a problem set.
    switch (valid) {
    case FT_RES:
        file.kind = FileKind::Reseau;
        break;
    case FT_DRES:
        file.kind = FileKind::DigitalReseau;
        break;
    case FT_COO:
    case FT_IMO:
        file.kind = FileKind::Points;
        break;
    case FT_PRO:
        file.kind = FileKind::Project;
        break;
    default:
        file.kind = FileKind::Other;
        file.problem = "no reader for this kind of file here";
        break;
    }
    return file;
}

char const* KindName(DetectedFile const& file) {
    // Other, Missing and Broken all fall to "unknown". For point files, the type tells image point
    // files apart.
    switch (file.kind) {
    case FileKind::Camera:
        return "camera file";
    case FileKind::Reseau:
        return "reseau file";
    case FileKind::DigitalReseau:
        return "digital-camera reseau file";
    case FileKind::Points:
        return file.type == FT_IMO ? "image point file" : "point file";
    case FileKind::Project:
        return "project file";
    default:
        return "unknown";
    }
}

// Splits on commas, trims and lowers each word, and looks it up in ColumnNames; "#, X ,y" gives
// number, X, Y. Duplicates are kept. An empty word, as in "X,,Y" or in an empty text, throws as
// unknown column "".
std::vector<eKaPointRWMask> ParseColumns(std::string const& text) {
    std::vector<eKaPointRWMask> columns;
    std::string_view rest(text);
    for (;;) {
        auto const comma = rest.find(',');
        // With no comma left, substr(0, npos) takes the whole rest as the last word.
        std::string const word = Lower(Trim(rest.substr(0, comma)));
        auto const found = std::find_if(ColumnNames.begin(), ColumnNames.end(),
                                        [&word](ColumnName const& c) { return word == c.name; });
        if (found == ColumnNames.end())
            throw std::invalid_argument(fmt::format("unknown column \"{}\"", word));
        columns.push_back(found->code);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return columns;
}

KaPointFormat MakeFormat(std::vector<eKaPointRWMask> const& columns) {
    // The copy gets a trailing 0 code to end the table, which is where ReadPointTable's loop over
    // a format stops.
    std::vector<eKaPointRWMask> table(columns);
    table.push_back(static_cast<eKaPointRWMask>(0));
    return KaPointFormat(table.data());
}

// Every entry is printed in list order, with skipped ones shown as warnings, but only the entries
// whose status is not OK are counted.
int ReportReadErrors(std::ostream& err, std::string const& path, KaReaderErrorList const& errors) {
    // Skipped blocks are listed among the errors with the code "OK".
    int count = 0;
    std::vector<Message> messages;
    for (KaReaderError const* e = errors.First(); e; e = e->Next()) {
        messages.push_back(MessageOf(path, *e));
        count += e->GetStatus() != ParserStatusOK ? 1 : 0;
    }
    Print(err, messages);
    return count;
}

int ReportReadErrors(std::ostream& err, std::string const& path, KaReaderErrorList const& errors,
                     KaReaderErrorList const& skipped, int* warnings) {
    std::vector<Message> messages;
    int count = 0;
    for (KaReaderError const* e = errors.First(); e; e = e->Next()) {
        if (e->GetStatus() == ParserStatusOK)
            continue; // among the skipped entries, with its keyword
        messages.push_back(MessageOf(path, *e));
        ++count;
    }
    for (KaReaderError const* e = skipped.First(); e; e = e->Next())
        messages.push_back(MessageOf(path, *e));
    if (warnings)
        *warnings = skipped.Count();
    std::stable_sort(messages.begin(), messages.end(),
                     [](Message const& a, Message const& b) { return a.line < b.line; });
    Print(err, messages);
    return count;
}

bool ReadPointFile(std::string const& path, KaPointFormat const& format, KaPointList& points,
                   std::ostream& err) {
    return ReadPointFile(path, DetectFile(path), format, points, err);
}

bool ReadPointFile(std::string const& path, DetectedFile const& file, KaPointFormat const& format,
                   KaPointList& points, std::ostream& err) {
    // A Broken file that is delimited text is still tried as a table. Any other Broken file falls
    // through and prints its problem the way a Missing one does.
    switch (file.kind) {
    case FileKind::Broken:
        if (IsDelimitedText(path))
            return ReadPointTable(path, file, format, points, err);
        [[fallthrough]];
    case FileKind::Missing:
        fmt::print(err, "{}\n", file.Message(path));
        return false;
    case FileKind::Reseau: {
        KaReseauFile reseau;
        // The crosses replace points as they are, without the requested format. A reseau that is
        // not valid after reading is an error even when the reader reported none.
        bool const clean = ReadWith(path, Link(&reseau, &KaReseauFile::Read), err);
        if (!reseau.IsValid()) {
            fmt::print(err, "{}: the reseau file ends before its crosses\n", path);
            return false;
        }
        points = reseau.GetCrossList();
        return clean;
    }
    case FileKind::Points:
    case FileKind::Other:
        // Any other file is read as columns of points, as asked for, or as a table by its header.
        return ReadPointTable(path, file, format, points, err);
    // Camera, digital reseau and project files end up here.
    default:
        fmt::print(err, "{}: a {} holds no points\n", path, KindName(file));
        return false;
    }
}

bool ReadCameraFile(std::string const& path, KaCameraList& cameras, std::ostream& err) {
    return ReadCameraFile(path, DetectFile(path), cameras, err);
}

bool ReadCameraFile(std::string const& path, DetectedFile const& file, KaCameraList& cameras,
                    std::ostream& err) {
    // Only a Missing file is refused up front. Any other kind, Broken included, goes to the camera
    // reader, whose errors are then reported.
    if (file.kind == FileKind::Missing) {
        fmt::print(err, "{}\n", file.Message(path));
        return false;
    }
    return ReadWith(path, Link(&cameras, &KaCameraList::Read), err);
}

bool ReadDigitalReseauFile(std::string const& path, KaReseaufileList& entries, std::ostream& err) {
    // There is no detection here, so a missing or unreadable file shows up only through the
    // reader's errors. The reader struct lives on the stack just for the read.
    DigitalReseauReader reader{&entries};
    return ReadWith(path, Link(&reader, &DigitalReseauReader::Entry), err);
}

bool SameFile(std::string const& a, std::string const& b) {
    std::error_code ec;
    // The error_code form makes a path that does not exist give false instead of throwing.
    return std::filesystem::equivalent(a, b, ec);
}

bool WriteOutputFile(std::string const& path, std::string const& text, std::ostream& err) {
    // The text is written by the callback handed to KaWriteFileReplacing, and a false result from
    // it is the only failure reported.
    if (KaWriteFileReplacing(String(path.c_str()), [&text](std::ostream& os) { os << text; }))
        return true;
    fmt::print(err, "{}: cannot be written\n", path);
    return false;
}

} // namespace tarvis
