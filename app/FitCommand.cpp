#include "CliFiles.h"
#include "Commands.h"
#include "FitJob.h"
#include "PointInput.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <ostream>
#include <stdexcept>

namespace tarvis {

int RunFit(FitOptions const& options, std::ostream& out, std::ostream& err) {
    // The options first: nothing is read while the command line is wrong.
    if (int const code = CheckFitOptions(options, err); code != ExitOk)
        return code;
    std::vector<eKaPointRWMask> sourceColumns, targetColumns;
    try {
        sourceColumns = ChooseColumns(options.sourceColumns, options.columns, options.source);
        targetColumns = ChooseColumns(options.targetColumns, options.columns, options.target);
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    }
    if (!options.write.empty() &&
        (SameFile(options.write, options.source) || SameFile(options.write, options.target))) {
        fmt::print(err, "{}: will not overwrite an input file\n", options.write);
        return ExitUsage;
    }

    // Each point once, paired by number or by name; only points with a partner take
    // part, the others are listed as unpaired.
    PointFile sourceFile, targetFile;
    bool const sourceOk =
        ReadPoints(options.source, DetectFile(options.source), sourceColumns, sourceFile, err);
    bool const targetOk =
        ReadPoints(options.target, DetectFile(options.target), targetColumns, targetFile, err);
    PointPairs pairs;
    if (!sourceOk || !targetOk || !PairPoints(sourceFile, targetFile, options.first, pairs, err))
        return ExitFailed;
    KaPointList& sources = pairs.sources;
    KaPointList& targets = pairs.targets;
    KaPointList& used = pairs.used;

    FitInput const input{sources, targets, used, [&pairs](KaPoint const& p) { return pairs.Label(p); }};
    return FitPairedPoints(options, input, out, err);
}

} // namespace tarvis
