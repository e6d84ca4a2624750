#pragma once

// The fitting half of `tarvis fit`: the choice of the kind, the checks that end
// a fit that the points do not determine, blunder removal, the report and the
// transformation record. Reading and pairing the points come before it.

#include "Commands.h"
#include "Tarvis.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tarvis {

// The options of a fit that need no file: --type (any case), --region, --reject.
// A usage error goes to err; returns ExitOk or ExitUsage.
int CheckFitOptions(FitOptions const& options, std::ostream& err);

// The options of a fit that ends in a 3 x 3 matrix (a rectification, a
// georeferencing): the kind projective, affine or helmert, and blunder removal
// as fit's --reject. Throws std::invalid_argument with the usage error.
FitOptions MatrixFitOptions(std::string const& type, bool reject, std::string const& rule);

// The paired points of a fit.
struct FitInput {
    KaPointList const& sources;                       // every source point once, in file order
    KaPointList& targets;                             // every target point once; partners share the number
    KaPointList const& used;                          // the source points that have a partner
    std::function<std::string(KaPoint const&)> label; // how a point is named in the report; null: its number
};

// A fit that was made: its transformation, the points that stayed in it and
// its report, for the commands that go on with the transformation.
class FitOutcome {
public:
    FitOutcome();
    FitOutcome(FitOutcome&&) noexcept;
    FitOutcome& operator=(FitOutcome&&) noexcept;
    ~FitOutcome();

    KaTrafo2d const& Trafo() const;
    // The numbers of the points in the final fit, and of those removed as blunders.
    std::vector<unsigned int> const& Used() const;
    std::vector<unsigned int> const& Rejected() const;
    // The report as fit prints it, and as fit --json prints it.
    void PrintText(std::ostream& out) const;
    nlohmann::json Json() const;

    struct Data;

private:
    friend int FitPoints(FitOptions const&, FitInput const&, FitOutcome&, std::ostream&);
    std::unique_ptr<Data> m_data;
};

// Chooses the kind, refuses what the points do not determine, fits and removes
// blunders as options say; the reasons a fit is refused go to err. ExitOk with
// the outcome filled, or the exit code. options.json and options.write are not
// looked at.
int FitPoints(FitOptions const& options, FitInput const& input, FitOutcome& outcome, std::ostream& err);

// FitPoints, then the report to out and the record to options.write. Returns the
// exit code.
int FitPairedPoints(FitOptions const& options, FitInput const& input, std::ostream& out, std::ostream& err);

} // namespace tarvis
