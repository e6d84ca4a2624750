#pragma once

// The fitting half of `tarvis fit`: the choice of the kind, the checks that end
// a fit that the points do not determine, blunder removal, the report and the
// transformation record. Reading and pairing the points come before it.

#include "Commands.h"
#include "Tarvis.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace tarvis {

// The options of a fit that need no file: --type (any case), --region, --reject.
// A usage error goes to err; returns ExitOk or ExitUsage.
int CheckFitOptions(FitOptions const& options, std::ostream& err);

// The paired points of a fit.
struct FitInput {
    KaPointList const& sources;                       // every source point once, in file order
    KaPointList& targets;                             // every target point once; partners share the number
    KaPointList const& used;                          // the source points that have a partner
    std::function<std::string(KaPoint const&)> label; // how a point is named in the report; null: its number
};

// Fits, removes blunders, prints the report to out and writes the record; the
// reasons a fit is refused go to err. Returns the exit code.
int FitPairedPoints(FitOptions const& options, FitInput const& input, std::ostream& out, std::ostream& err);

} // namespace tarvis
