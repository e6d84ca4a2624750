/*
 * Checks files of several kinds by reading each with the reader for the kind that DetectFile
 * finds, and reports one summary line per file on out, followed by that file's collected messages
 * on err. Camera, reseau, digital-camera reseau and project files are read into throwaway lists
 * and counted; point tables and transformation records of unknown kind go to CheckTableOrRecord.
 * Errors fail a file, while warnings only annotate its summary. RunCheck validates --columns once,
 * checks every file even after a failure, and returns ExitFailed when any file had errors.
 */
#include "CliFiles.h"
#include "Commands.h"
#include "PointInput.h"

#include "project/KaProject.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace tarvis {

namespace {

// What reading one file found.
struct Findings {
    int errors = 0;
    int warnings = 0;
    std::string summary;
};

// Reads a keyword file with one handler for the whole of it; the messages go to err.
Findings ReadWhole(std::string const& path, Link const& handler, std::ostream& err) {
    KaReader reader{String(path.c_str())};
    KaReaderObject anonymous(handler);
    reader.RegisterObject(anonymous);
    reader.DoProcess(true);
    Findings found;
    // ReportReadErrors prints the reader's errors and skipped parts, returns the error count and
    // fills in found.warnings.
    found.errors =
        ReportReadErrors(err, path, *reader.GetReaderErrorList(), *reader.GetSkippedList(), &found.warnings);
    return found;
}

// The entries of a digital-camera reseau file, read as the list itself reads them.
struct DigitalReseauEntries {
    KaReseaufileList list;
    int Entry(KaReaderObject* object) {
        // Each record is read as one entry; invalid ones are dropped without a message, so they
        // show only as a lower count.
        KaReseauFile entry;
        entry.ReadDigitalCameraFormat(object);
        if (entry.IsValid()) {
            entry.SetId(list.GetFreeId(0));
            list.Add(entry);
        }
        return 1;
    }
};

std::string Counted(int n, char const* one, char const* many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The record counts read as they always have: "1 cameras".
std::string Plural(int n, char const* many) {
    return fmt::format("{} {}", n, many);
}

// A catalogue file exists for its records: one without any is no catalogue.
void NeedRecords(Findings& found, int records, char const* what, std::string const& path, std::ostream& err) {
    // Zero records count as one more error, so an empty catalogue fails the check.
    if (records > 0)
        return;
    fmt::print(err, "{}: holds no {} record\n", path, what);
    ++found.errors;
}

Findings CheckProject(std::string const& path, std::ostream& err) {
    KaProject project;
    project.Read(String(path.c_str()));
    Findings found;
    found.errors = ReportReadErrors(err, path, project.GetReadErrorList());
    // Entries of the read error list whose status is ParserStatusOK are also counted as warnings.
    for (KaReaderError const* e = project.GetReadErrorList().First(); e; e = e->Next())
        found.warnings += e->GetStatus() == ParserStatusOK ? 1 : 0;
    for (KaPhoto const* photo = project.GetPhotoList().First(); photo; photo = photo->Next()) {
        String const& reseau = photo->ReseauData().GetName();
        // Only photos that name a reseau file are looked up; one not found is a warning, not an
        // error.
        if (!reseau.empty() && !project.FindReseauFile(photo)) {
            fmt::print(err, "{}: warning: photo {}: reseau file \"{}\" not found\n", path, photo->GetId(),
                       reseau.chars());
            ++found.warnings;
        }
    }
    found.summary = fmt::format("{}, {}, {}", Counted(project.GetPhotoList().Count(), "photo", "photos"),
                                Counted(project.GetOrthoPhotoList().Count(), "orthophoto", "orthophotos"),
                                Counted(project.GetReseauPathList().Count(), "reseau path", "reseau paths"));
    return found;
}

// Reads one file with the reader of its kind: the summary line goes to out, the
// messages to err. Returns whether the file read without errors (warnings are
// no failure).
bool CheckFile(std::string const& path, std::string const& columns, std::ostream& out, std::ostream& err) {
    DetectedFile const file = DetectFile(path);
    std::ostringstream messages; // collected, so that the summary comes first
    Findings found;
    switch (file.kind) {
    case FileKind::Missing:
    case FileKind::Broken:
    case FileKind::Other: {
        // Point tables and transformation records are known by their contents.
        bool clean = false;
        // A missing file has nothing to read. Otherwise CheckTableOrRecord returns true when it
        // recognised the file, and clean tells whether that file read cleanly.
        if (file.kind != FileKind::Missing && CheckTableOrRecord(path, out, err, clean))
            return clean;
        fmt::print(err, "{}\n", file.Message(path));
        return false;
    }
    case FileKind::Camera: {
        KaCameraList cameras;
        found = ReadWhole(path, Link(&cameras, &KaCameraList::Read), messages);
        NeedRecords(found, cameras.Count(), "camera", path, messages);
        found.summary = Plural(cameras.Count(), "cameras");
        break;
    }
    case FileKind::Reseau: {
        KaReseauFile reseau;
        found = ReadWhole(path, Link(&reseau, &KaReseauFile::Read), messages);
        // An invalid reseau file counts one error and skips the cross count, so the same problem
        // is not reported twice.
        if (!reseau.IsValid()) {
            fmt::print(messages, "{}: the reseau file ends before its crosses\n", path);
            ++found.errors;
        } else {
            NeedRecords(found, reseau.GetCrossList().Count(), "cross", path, messages);
        }
        found.summary = Plural(reseau.GetCrossList().Count(), "crosses");
        break;
    }
    case FileKind::DigitalReseau: {
        DigitalReseauEntries entries;
        found = ReadWhole(path, Link(&entries, &DigitalReseauEntries::Entry), messages);
        NeedRecords(found, entries.list.Count(), "camera entry", path, messages);
        found.summary = Plural(entries.list.Count(), "entries");
        break;
    }
    case FileKind::Project:
        found = CheckProject(path, messages);
        break;
    case FileKind::Points: {
        // --columns wins; otherwise COO files get "number,X,Y,Z" and other point files get
        // "number,X,Y".
        std::string const wanted = !columns.empty()      ? columns
                                   : file.type == FT_COO ? "number,X,Y,Z"
                                                         : "number,X,Y";
        KaPointList points;
        found.errors = ReadPointFile(path, file, MakeFormat(ParseColumns(wanted)), points, messages) ? 0 : 1;
        found.summary = Plural(points.Count(), "points");
        break;
    }
    }
    // Errors outrank warnings: 0 errors and 2 warnings give " (2 warnings)", while 1 error gives "
    // (with errors)" whatever the warnings.
    std::string const verdict = found.errors > 0 ? " (with errors)"
                                : found.warnings > 0
                                    ? fmt::format(" ({})", Counted(found.warnings, "warning", "warnings"))
                                    : "";
    fmt::print(out, "{}: {}, {}{}\n", path, KindName(file), found.summary, verdict);
    err << messages.str();
    return found.errors == 0;
}

} // namespace

int RunCheck(CheckOptions const& options, std::ostream& out, std::ostream& err) {
    if (!options.columns.empty()) {
        try {
            ParseColumns(options.columns);
        } catch (std::invalid_argument const& e) {
            fmt::print(err, "--columns: {}\n", e.what());
            return ExitUsage;
        }
    }
    bool allClean = true;
    for (std::string const& path : options.files)
        allClean = CheckFile(path, options.columns, out, err) && allClean;
    return allClean ? ExitOk : ExitFailed;
}

} // namespace tarvis
