/*
 * Applies a transformation record to the points of a file. RunTransform first checks the column
 * list and the output path, then reads the record into a KaTrafo2d. Mapping checks once whether
 * the forward or the inverse mapping can be done and then maps each point. Helmert inverses go
 * through TransInvHelmert; affine and projective inverses use the 3x3 homogeneous matrix inverted
 * by Invert; every other type is refused. Points are changed in place, but the text is written
 * only when every point maps to a finite result. Bad arguments return ExitUsage and read or
 * mapping failures return ExitFailed.
 */
#include "CliFiles.h"
#include "Commands.h"
#include "PointInput.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace tarvis {

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The inverse of a homogeneous 3x3 matrix by its adjugate; none when singular.
std::optional<Matrix3> Invert(Matrix3 const& m) {
    // adj[i][j] is the cofactor of m[j][i], so adj is the transposed cofactor matrix. The rows r0,
    // r1 skip j and the columns c0, c1 skip i. Their cyclic order supplies the sign, so no
    // (-1)^(i+j) factor is needed. For the identity, adj[0][0] = m[1][1]*m[2][2] - m[1][2]*m[2][1]
    // = 1.
    Matrix3 adj{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int const r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            adj[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    // The determinant is expanded along row 0: each m[0][k] times its cofactor, which sits at
    // adj[k][0].
    double const det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    // Relative to the size of the linear part, so that units do not matter.
    double const size = std::fabs(m[0][0] * m[1][1]) + std::fabs(m[0][1] * m[1][0]);
    // Only the upper-left 2x2 products set the scale. For an affine map that scales by 1000, size
    // is 1e6, so any |det| up to 1e-8 counts as singular. A NaN or infinite entry makes det
    // non-finite and is refused as well.
    if (!std::isfinite(det) || std::fabs(det) <= 1e-14 * size || det == 0.0)
        return std::nullopt;
    for (auto& row : adj)
        for (double& v : row)
            v /= det;
    return adj;
}

// Applies the transformation of a record, or its inverse, to one point.
class Mapping {
public:
    // False, with a message, when the inverse is asked for and there is none.
    bool Set(KaTrafo2d const& trafo, bool inverse, std::string const& record, std::ostream& err) {
        // These are stored before any check, so a forward mapping needs nothing more.
        trafo_ = trafo;
        inverse_ = inverse;
        if (!inverse)
            return true;
        switch (trafo.GetType()) {
        case KaTrafo2DHelmert:
            // A Helmert record counts as invertible only while p[1] and p[3] are not both zero.
            // Otherwise control breaks out to the singular message.
            if (trafo.p[1] * trafo.p[1] + trafo.p[3] * trafo.p[3] > 0.0)
                return true;
            break;
        case KaTrafo2DAffin:
        case KaTrafo2DProjektiv: {
            // KaMatrix indices start at 1 (GetElem(i + 1, j + 1)); they are copied into the
            // 0-based Matrix3.
            KaMatrix m(3, 3);
            trafo.BuildMatrix(&m);
            Matrix3 h{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    h[i][j] = m.GetElem(i + 1, j + 1);
            if (auto const inv = Invert(h)) {
                inverse_matrix_ = *inv;
                return true;
            }
            break;
        }
        // Every type other than Helmert, affine and projective ends here with the polynomial
        // advice.
        default:
            fmt::print(err,
                       "{}: a polynomial transformation has no closed inverse; fit the other direction "
                       "(tarvis fit TARGET SOURCE --type polynomial --write FILE) and apply that record\n",
                       record);
            return false;
        }
        // Reached only through a break: a degenerate Helmert record or a matrix that Invert
        // refused.
        fmt::print(err, "{}: the transformation is singular and has no inverse\n", record);
        return false;
    }

    bool Apply(double& x, double& y) const {
        // The work is done on copies, so x and y stay untouched when false is returned.
        double u = x, v = y;
        bool ok = true;
        if (!inverse_) {
            ok = trafo_.Transform(&u, &v);
        } else if (trafo_.GetType() == KaTrafo2DHelmert) {
            ok = trafo_.TransInvHelmert(&u, &v);
        } else {
            Matrix3 const& h = inverse_matrix_;
            // w is the homogeneous divisor; zero means the point maps to infinity. With h the
            // identity, (3, 4) gives w = 1 and returns (3, 4).
            double const w = h[2][0] * x + h[2][1] * y + h[2][2];
            ok = w != 0.0;
            if (ok) {
                u = (h[0][0] * x + h[0][1] * y + h[0][2]) / w;
                v = (h[1][0] * x + h[1][1] * y + h[1][2]) / w;
            }
        }
        // A finite input can still give an infinite or NaN result, and that is refused too.
        if (!ok || !std::isfinite(u) || !std::isfinite(v))
            return false;
        x = u;
        y = v;
        return true;
    }

private:
    KaTrafo2d trafo_;
    bool inverse_ = false;
    // Filled only for an affine or projective inverse; Helmert and forward mappings never read it.
    Matrix3 inverse_matrix_{};
};

} // namespace

int RunTransform(TransformOptions const& options, std::ostream& out, std::ostream& err) {
    std::vector<eKaPointRWMask> columns;
    try {
        // With no --columns, the defaults follow the point file. A column list that ParseColumns
        // rejects with invalid_argument is a usage error.
        columns = options.columns.empty() ? DefaultColumns(options.points) : ParseColumns(options.columns);
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "--columns: {}\n", e.what());
        return ExitUsage;
    }
    // Apply maps only X and Y, so both columns must be present.
    if (std::find(columns.begin(), columns.end(), PRW_X) == columns.end() ||
        std::find(columns.begin(), columns.end(), PRW_Y) == columns.end()) {
        fmt::print(err, "--columns: the columns X and Y are needed\n");
        return ExitUsage;
    }
    // Writing onto the points file or the record would destroy an input before it is fully used.
    if (!options.output.empty() &&
        (SameFile(options.output, options.points) || SameFile(options.output, options.record))) {
        fmt::print(err, "{}: will not overwrite an input file\n", options.output);
        return ExitUsage;
    }

    KaTrafo2d trafo;
    if (!ReadTransformationRecord(options.record, trafo, err))
        return ExitFailed;
    Mapping mapping;
    if (!mapping.Set(trafo, options.inverse, options.record, err))
        return ExitFailed;

    PointFile file;
    // DetectFile picks the format from the points file itself.
    if (!ReadPoints(options.points, DetectFile(options.points), columns, file, err))
        return ExitFailed;
    if (file.layout == PointLayout::Reseau) {
        fmt::print(err, "{}: a reseau file; its crosses are transformed by fitting, not by a record\n",
                   options.points);
        return ExitFailed;
    }

    // A file with some points left untransformed would pass for a transformed one:
    // nothing is written when a point fails.
    int failed = 0;
    // index runs parallel to file.lines. A point without a known line gets 0, which drops the
    // ":line" part of the message.
    size_t index = 0;
    // The loop goes on after a failure so that every bad point is reported in one run.
    for (KaPoint* p = file.points.First(); p; p = p->Next(), ++index) {
        if (mapping.Apply(p->x, p->y))
            continue;
        int const line = index < file.lines.size() ? file.lines[index] : 0;
        // Points are labelled by name in a named file and by number otherwise.
        std::string const label = file.named ? std::string(p->GetName()) : std::to_string(p->GetId());
        fmt::print(err, "{}{}: point {} cannot be transformed (it maps to infinity)\n", options.points,
                   line > 0 ? fmt::format(":{}", line) : "", label);
        ++failed;
    }
    if (failed > 0) {
        fmt::print(err, "{}: {} point(s) could not be transformed; nothing written\n", options.points,
                   failed);
        return ExitFailed;
    }

    // FormatPoints writes the already mapped points back in the file's own layout.
    std::string const text = FormatPoints(file);
    if (options.output.empty())
        out << text;
    else if (!WriteOutputFile(options.output, text, err))
        return ExitFailed;
    return ExitOk;
}

} // namespace tarvis
