/*
 * Holds a plane coordinate transformation as a type tag plus the coefficient array p, applies it
 * to points, and estimates it by least squares from control points. Helmert, affine, projective
 * and cubic polynomial forms share p, and CoefficientCount fixes how many entries each form uses
 * and how many are written and read. KaCalcTrafo2D pairs each point of a list with the first point
 * of the same id in ppList and maps both sets into centred, scaled frames. It then accumulates
 * normal equations, checks their conditioning, solves them and converts the coefficients back into
 * the original coordinates. CalcResiduals applies the stored result and records the per-point
 * misfit.
 */
#include "numerics/KaTrafo2d.h"

#include "geometry/KaRegion.h"
#include "numerics/KaMatrix.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace {

// Exponents of X and Y in the polynomial term row.
constexpr int PowX[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
// Entry k pairs with PowX[k]: term k of Terms is X^PowX[k] * Y^PowY[k], ordered by total degree 0
// to 3, so k = 7 is X*X*Y.
constexpr int PowY[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// The ten monomials in PowX/PowY order; polynomial coefficients p[0..9] weight them for x and
// p[10..19] for y.
std::array<double, 10> Terms(double x, double y) {
    return {1.0, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y};
}

// Reverse lookup of the exponent tables, e.g. (1, 2) gives 8; a pair outside the table falls back
// to 0, the constant term.
int TermIndex(int px, int py) {
    for (int k = 0; k < 10; ++k)
        if (PowX[k] == px && PowY[k] == py)
            return k;
    return 0;
}

// One matched control point: X, Y from the list being fitted, x, y from its partner in ppList.
struct Pair {
    double X, Y; // source
    double x, y; // target
};

// Coordinates u = (v - centre) / scale. The fits work in such frames so that
// the normal equations stay well conditioned for pixel and map coordinates
// alike; the coefficients are converted back afterwards.
struct Frame {
    // A default frame subtracts nothing and divides by 1, so it leaves coordinates unchanged.
    double cx = 0.0, cy = 0.0, s = 1.0;
    bool spread = false; // the points are not all in one place
    double U(double v, double c) const { return (v - c) / s; }
};

// The frame of the source points (source) or of the target points.
Frame MakeFrame(std::vector<Pair> const& pairs, bool source, bool centred) {
    auto getX = [source](Pair const& q) { return source ? q.X : q.x; };
    auto getY = [source](Pair const& q) { return source ? q.Y : q.y; };
    Frame f;
    // No points: the default frame, with spread false.
    if (pairs.empty())
        return f;
    // An uncentred frame keeps cx = cy = 0, so it only scales.
    if (centred) {
        for (Pair const& q : pairs) {
            f.cx += getX(q);
            f.cy += getY(q);
        }
        f.cx /= static_cast<double>(pairs.size());
        f.cy /= static_cast<double>(pairs.size());
    }
    // The scale is the largest absolute deviation on either axis, so frame coordinates lie in [-1,
    // 1]; e.g. (10,0) and (14,6) give centre (12,3), deviations 2 and 3, s = 3, and (14,6) becomes
    // (0.667, 1).
    double spread = 0.0;
    for (Pair const& q : pairs)
        spread = std::max({spread, std::fabs(getX(q) - f.cx), std::fabs(getY(q) - f.cy)});
    // Coincident points (spread 0) or a non-finite spread keep s = 1 and spread false.
    if (spread > 0.0 && std::isfinite(spread)) {
        f.s = spread;
        f.spread = true;
    }
    // A non-finite centre falls back to the origin.
    if (!std::isfinite(f.cx) || !std::isfinite(f.cy))
        f.cx = f.cy = 0.0;
    return f;
}

// The first control point of every number, as KaPointList::Find(id) finds it,
// without a list walk per point.
class PartnerIndex {
public:
    // try_emplace keeps the first point seen for each id; later duplicates are ignored. The stored
    // pointers stay valid only while the list keeps its points.
    explicit PartnerIndex(KaPointList const& list) {
        for (KaPoint* q = list.First(); q; q = q->Next())
            m_points.try_emplace(q->GetId(), q);
    }
    KaPoint const* Find(unsigned int id) const {
        auto const it = m_points.find(id);
        return it == m_points.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<unsigned int, KaPoint const*> m_points;
};

// The condition number of the symmetric u x u matrix n (row by row) after
// scaling it to a unit diagonal, from its eigenvalues (cyclic Jacobi); infinite
// for a matrix that is not positive definite.
double EquilibratedCondition(std::vector<double> n, int u) {
    // d[i] = 1/sqrt(n[i][i]); scaling row i and column j by d[i]*d[j] gives a unit diagonal, so
    // the result does not depend on how each unknown is scaled.
    std::vector<double> d(static_cast<size_t>(u));
    for (int i = 0; i < u; ++i) {
        double const a = n[static_cast<size_t>(i * u + i)];
        // The negated test also catches NaN; a non-positive diagonal rules out positive
        // definiteness.
        if (!(a > 0.0) || !std::isfinite(a))
            return HUGE_VAL;
        d[static_cast<size_t>(i)] = 1.0 / std::sqrt(a);
    }
    auto at = [&n, u](int i, int j) -> double& { return n[static_cast<size_t>(i * u + j)]; };
    for (int i = 0; i < u; ++i)
        for (int j = 0; j < u; ++j)
            at(i, j) *= d[static_cast<size_t>(i)] * d[static_cast<size_t>(j)];
    // Cyclic Jacobi: each rotation zeroes one off-diagonal pair; at most 60 sweeps, stopping once
    // the squared upper off-diagonal sum drops below 1e-30, after which the diagonal holds the
    // eigenvalues.
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0;
        for (int i = 0; i < u; ++i)
            for (int j = i + 1; j < u; ++j)
                off += at(i, j) * at(i, j);
        if (off < 1e-30)
            break;
        for (int p = 0; p < u; ++p) {
            for (int q = p + 1; q < u; ++q) {
                double const apq = at(p, q);
                if (apq == 0.0)
                    continue;
                // t is the smaller-magnitude root of t^2 + 2*theta*t - 1 = 0, with the sign chosen
                // to avoid cancellation; the column pass then the row pass apply J^T A J.
                double const theta = (at(q, q) - at(p, p)) / (2.0 * apq);
                double const t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double const c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < u; ++k) {
                    double const akp = at(k, p), akq = at(k, q);
                    at(k, p) = c * akp - s * akq;
                    at(k, q) = s * akp + c * akq;
                }
                for (int k = 0; k < u; ++k) {
                    double const apk = at(p, k), aqk = at(q, k);
                    at(p, k) = c * apk - s * aqk;
                    at(q, k) = s * apk + c * aqk;
                }
            }
        }
    }
    // Ratio of the largest to the smallest eigenvalue, e.g. 2 and 0.5 give 4; a non-positive
    // smallest eigenvalue gives infinity.
    double lo = HUGE_VAL, hi = 0.0;
    for (int i = 0; i < u; ++i) {
        lo = std::min(lo, at(i, i));
        hi = std::max(hi, at(i, i));
    }
    return lo > 0.0 && std::isfinite(hi) ? hi / lo : HUGE_VAL;
}

// Each point gives two equations, so 4, 6, 8 and 20 unknowns need 2, 3, 4 and 10 points; any other
// kind gets 0, i.e. no lower limit.
int MinimumPoints(eKaTrafo2DType kind) {
    switch (kind) {
    case KaTrafo2DHelmert:
        return 2;
    case KaTrafo2DAffin:
        return 3;
    case KaTrafo2DProjektiv:
        return 4;
    case KaTrafo2DPolynomial:
        return 10;
    default:
        return 0;
    }
}

} // namespace

KaTrafo2d::~KaTrafo2d() = default;

// Type None with all coefficients zero; Transform then returns false.
void KaTrafo2d::Init() {
    type = KaTrafo2DNone;
    std::fill(std::begin(p), std::end(p), 0.0);
}

// Helmert with no translation, a = 1 and b = 0 maps every point onto itself; p[4] onwards is left
// as it was.
void KaTrafo2d::SetIdent() {
    type = KaTrafo2DHelmert;
    p[0] = 0.0;
    p[1] = 1.0;
    p[2] = 0.0;
    p[3] = 0.0;
}

char const* KaTrafo2d::GetTrafoName() const {
    switch (type) {
    case KaTrafo2DHelmert:
        return "Helmert";
    case KaTrafo2DAffin:
        return "Affin";
    case KaTrafo2DProjektiv:
        return "Projektiv";
    case KaTrafo2DPolynomial:
        return "Polynomial";
    case KaTrafo2DInvHelmert:
        return "Inv. Helmert";
    default:
        return "None";
    }
}

// Kinds not listed, including KaTrafo2DInvHelmert, use no coefficients, so Write emits only their
// type code.
int KaTrafo2d::CoefficientCount(eKaTrafo2DType kind) {
    switch (kind) {
    case KaTrafo2DHelmert:
        return 4;
    case KaTrafo2DAffin:
        return 6;
    case KaTrafo2DProjektiv:
        return 8;
    case KaTrafo2DPolynomial:
        return 20;
    default:
        return 0;
    }
}

// On false (a null pointer, an unhandled type or a zero projective denominator) both coordinates
// stay unchanged.
bool KaTrafo2d::Transform(double* x, double* y) const {
    if (!x || !y)
        return false;
    // Both inputs are copied first because *x is overwritten before *y is computed.
    double const X = *x, Y = *y;
    switch (type) {
    // Similarity: x = tx + a*X - b*Y, y = ty + b*X + a*Y with tx = p[0], a = p[1], ty = p[2], b =
    // p[3].
    case KaTrafo2DHelmert:
        *x = p[0] + p[1] * X - p[3] * Y;
        *y = p[2] + p[3] * X + p[1] * Y;
        return true;
    case KaTrafo2DAffin:
        *x = p[0] + p[1] * X + p[2] * Y;
        *y = p[3] + p[4] * X + p[5] * Y;
        return true;
    // p[6] and p[7] form the denominator, whose constant is fixed at 1; points on the line w = 0
    // are rejected.
    case KaTrafo2DProjektiv: {
        double const w = p[6] * X + p[7] * Y + 1.0;
        if (w == 0.0)
            return false;
        *x = (p[0] * X + p[1] * Y + p[2]) / w;
        *y = (p[3] * X + p[4] * Y + p[5]) / w;
        return true;
    }
    case KaTrafo2DPolynomial: {
        auto const t = Terms(X, Y);
        double u = 0.0, v = 0.0;
        for (int k = 0; k < 10; ++k) {
            u += p[k] * t[k];
            v += p[10 + k] * t[k];
        }
        *x = u;
        *y = v;
        return true;
    }
    default:
        return false;
    }
}

bool KaTrafo2d::Transform(KaPoint* pt) const {
    return pt && Transform(&pt->x, &pt->y);
}

// Undoes the Helmert form: subtract the translation, then divide by (a + ib) as a complex number.
// For a = 0, b = 2 and no shift, (0,2) gives u = 0, v = 2 and returns (4/4, 0) = (1,0), which
// Transform maps back to (0,2).
bool KaTrafo2d::TransInvHelmert(double* x, double* y) const {
    if (!x || !y)
        return false;
    double const d = p[1] * p[1] + p[3] * p[3];
    if (d == 0.0)
        return false;
    double const u = *x - p[0], v = *y - p[2];
    *x = (u * p[1] + v * p[3]) / d;
    *y = (v * p[1] - u * p[3]) / d;
    return true;
}

bool KaTrafo2d::TransInvHelmert(KaPoint* pt) const {
    return pt && TransInvHelmert(&pt->x, &pt->y);
}

// Writes the 3x3 homogeneous matrix with 1-based indices, row by row from e; the polynomial form
// and every other kind not listed give the identity.
void KaTrafo2d::BuildMatrix(KaMatrix* m) const {
    if (!m)
        return;
    double e[9];
    switch (type) {
    case KaTrafo2DHelmert:
        e[0] = p[1], e[1] = -p[3], e[2] = p[0];
        e[3] = p[3], e[4] = p[1], e[5] = p[2];
        e[6] = 0.0, e[7] = 0.0, e[8] = 1.0;
        break;
    case KaTrafo2DAffin:
        e[0] = p[1], e[1] = p[2], e[2] = p[0];
        e[3] = p[4], e[4] = p[5], e[5] = p[3];
        e[6] = 0.0, e[7] = 0.0, e[8] = 1.0;
        break;
    case KaTrafo2DProjektiv:
        e[0] = p[0], e[1] = p[1], e[2] = p[2];
        e[3] = p[3], e[4] = p[4], e[5] = p[5];
        e[6] = p[6], e[7] = p[7], e[8] = 1.0;
        break;
    default:
        m->SetIdent();
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m->SetElem(i + 1, j + 1, e[3 * i + j]);
}

// Reads count values into p[0..count-1], with count at most 20 from CoefficientCount.
void KaTrafo2d::ReadCoefficients(KaReaderObject* object, int count) {
    KaStreamParser in = object->GetStreamParser();
    KaParserToken& token = object->GetParser().GetToken();
    for (int i = 0; i < count; ++i) {
        switch (token.GetType()) {
        case TokenInt:
        case TokenFloat:
            p[i] = in.GetNumber();
            break;
        case TokenEndBlock:
        case TokenEOF:
            // A short record: the closing brace stays for the reader.
            p[i] = 0.0;
            break;
        // A non-numeric token is skipped and its coefficient set to zero.
        default:
            p[i] = 0.0;
            in.Advance();
            break;
        }
    }
}

// The type code is the enum's integer as Write stores it; the coefficient count then follows from
// it.
int KaTrafo2d::Read(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    type = static_cast<eKaTrafo2DType>(in.GetInt());
    ReadCoefficients(object, CoefficientCount(type));
    return 1;
}

// Older codes 0 to 3 map through kinds to projective, affine, Helmert and polynomial; an
// out-of-range code reads nothing further and leaves type and p unchanged.
int KaTrafo2d::ReadV50(KaReaderObject* object) {
    static eKaTrafo2DType const kinds[] = {KaTrafo2DProjektiv, KaTrafo2DAffin, KaTrafo2DHelmert,
                                           KaTrafo2DPolynomial};
    KaStreamParser in = object->GetStreamParser();
    int const code = in.GetInt();
    if (code < 0 || code > 3)
        return 1;
    type = kinds[code];
    ReadCoefficients(object, CoefficientCount(type));
    return 1;
}

// Type code first, then the coefficients at 16 significant digits, four per line, in the layout
// Read expects.
void KaTrafo2d::Write(std::ostream& os) const {
    os << w4 << static_cast<int>(type) << Kaendl;
    os.precision(16);
    int const count = CoefficientCount(type);
    for (int i = 0; i < count; ++i) {
        os << w19 << p[i];
        if (i % 4 == 3)
            os << Kaendl;
    }
}

// ppList is the list the partners are looked up in, actList the default list to fit; both start as
// this object's ownList, and a null pp also falls back to it.
KaCalcTrafo2D::KaCalcTrafo2D() : ppList(&ownList), actList(&ownList) {}

KaCalcTrafo2D::KaCalcTrafo2D(KaPointList* pp) : ppList(pp ? pp : &ownList), actList(&ownList) {}

// A source pointing at its own ownList is redirected to this copy's ownList; a pointer to an
// outside list is shared.
KaCalcTrafo2D::KaCalcTrafo2D(KaCalcTrafo2D const& other)
    : KaTrafo2d(other), ppList(&ownList), actList(&ownList), ownList(other.ownList), maxError(other.maxError),
      residualX(other.residualX), residualY(other.residualY), scale(other.scale), condition(other.condition) {
    if (other.ppList != &other.ownList)
        ppList = other.ppList;
    if (other.actList != &other.ownList)
        actList = other.actList;
}

// Same redirection rule as the copy constructor.
KaCalcTrafo2D& KaCalcTrafo2D::operator=(KaCalcTrafo2D const& other) {
    if (this == &other)
        return *this;
    KaTrafo2d::operator=(other);
    ppList = other.ppList == &other.ownList ? &ownList : other.ppList;
    actList = other.actList == &other.ownList ? &ownList : other.actList;
    ownList = other.ownList;
    maxError = other.maxError;
    residualX = other.residualX;
    residualY = other.residualY;
    scale = other.scale;
    condition = other.condition;
    return *this;
}

KaCalcTrafo2D::~KaCalcTrafo2D() = default;

// Clears only the fit statistics; type and p are not touched.
void KaCalcTrafo2D::Init() {
    residualX = residualY = 0.0;
    scale = 1.0;
}

// A null list returns false without fitting; only CalcTrafoPolynom falls back to actList.
bool KaCalcTrafo2D::CalcTrafoHelmert(KaPointList* list) {
    return list && Estimate(list, KaTrafo2DHelmert);
}

bool KaCalcTrafo2D::CalcTrafoAffin(KaPointList* list) {
    return list && Estimate(list, KaTrafo2DAffin);
}

bool KaCalcTrafo2D::CalcTrafoProjectiv(KaPointList* list) {
    return list && Estimate(list, KaTrafo2DProjektiv);
}

bool KaCalcTrafo2D::CalcTrafoPolynom(KaPointList* list) {
    list = list ? list : actList;
    return list && Estimate(list, KaTrafo2DPolynomial);
}

// The minimum is checked against the list length, not the matched pairs, so points without a
// partner still count here.
bool KaCalcTrafo2D::Estimate(KaPointList* list, eKaTrafo2DType kind) {
    if (list->Count() < MinimumPoints(kind))
        return false;

    // Points without a partner in ppList are skipped.
    PartnerIndex const partners(*ppList);
    std::vector<Pair> pairs;
    for (KaPoint const* q = list->First(); q; q = q->Next())
        if (KaPoint const* partner = partners.Find(q->GetId()))
            pairs.push_back({q->x, q->y, partner->x, partner->y});

    // Centring and scaling both point sets leaves the least-squares solution of
    // the Helmert, affine and polynomial fits unchanged. The projective fit is
    // linearised with the denominator's constant fixed to 1 at the source
    // origin, so there the source is only scaled, never moved: that keeps its
    // solution the same too.
    bool const projective = kind == KaTrafo2DProjektiv;
    Frame const src = MakeFrame(pairs, true, !projective);
    Frame const dst = MakeFrame(pairs, false, true);

    // Each observation row has the design coefficients in elements 1..u and the observed target
    // coordinate in u+1.
    int const u = CoefficientCount(kind);
    KaMatrix normal(u + 1, 2 * u + 1);
    // Identity block in columns u+2..2u+1, beside the u x u normal part.
    for (int i = 1; i <= u; ++i)
        normal.SetElem(i, u + 1 + i, 1.0);
    KaVector rx(u + 1), ry(u + 1);
    for (Pair const& q : pairs) {
        double const X = src.U(q.X, src.cx), Y = src.U(q.Y, src.cy);
        double const x = dst.U(q.x, dst.cx), y = dst.U(q.y, dst.cy);
        rx.Clear();
        ry.Clear();
        switch (kind) {
        // Unknown order tx, ty, a, b, so afterwards q[0] = tx, q[1] = ty, q[2] = a, q[3] = b.
        case KaTrafo2DHelmert: // tx, ty, a, b
            rx[1] = 1.0, rx[3] = X, rx[4] = -Y, rx[5] = x;
            ry[2] = 1.0, ry[3] = Y, ry[4] = X, ry[5] = y;
            break;
        case KaTrafo2DAffin:
            rx[1] = 1.0, rx[2] = X, rx[3] = Y, rx[7] = x;
            ry[4] = 1.0, ry[5] = X, ry[6] = Y, ry[7] = y;
            break;
        // From x*(p6*X + p7*Y + 1) = p0*X + p1*Y + p2, rearranged so x is the observation and the
        // equation is linear in the unknowns.
        case KaTrafo2DProjektiv:
            rx[1] = X, rx[2] = Y, rx[3] = 1.0, rx[7] = -x * X, rx[8] = -x * Y, rx[9] = x;
            ry[4] = X, ry[5] = Y, ry[6] = 1.0, ry[7] = -y * X, ry[8] = -y * Y, ry[9] = y;
            break;
        default: {
            auto const t = Terms(X, Y);
            for (int k = 0; k < 10; ++k) {
                rx[k + 1] = t[k];
                ry[k + 11] = t[k];
            }
            rx[21] = x;
            ry[21] = y;
            break;
        }
        }
        // Each point contributes two rows, one per target coordinate.
        normal.CalcNGLAN(rx);
        normal.CalcNGLAN(ry);
    }
    // The solver's result is 0.0 both for an exact fit through the minimum
    // number of points and for a system it gives up on, so it cannot tell a
    // degenerate configuration; the condition number of the normal matrix in
    // the centred and scaled frame does. Such a fit is still stored as before,
    // but reported with false.
    std::vector<double> n(static_cast<size_t>(u * u));
    for (int i = 0; i < u; ++i)
        for (int j = 0; j < u; ++j)
            n[static_cast<size_t>(i * u + j)] = normal.GetElem(i + 1, j + 1);
    // Condition of the u x u normal block in frame coordinates.
    condition = EquilibratedCondition(std::move(n), u);
    bool const determined = condition <= MaxConditionNumber;
    KaVector solution(u);
    normal.Cholesky(solution);
    // q holds the frame solution in the unknown order of the rows above.
    double q[MaxCoefficients] = {};
    bool allZero = true;
    for (int i = 0; i < u; ++i) {
        q[i] = solution[i + 1];
        allZero = allZero && q[i] == 0.0;
    }

    double r[MaxCoefficients] = {};
    double const s = src.s, t = dst.s;
    // When the targets do not spread, an all-zero frame solution is genuine (every target at the
    // centre), so conversion runs and places the translation at dst's centre.
    if (allZero && dst.spread) {
        // Nothing was solved (the solver stopped at the first non-positive
        // pivot): keep zero coefficients instead of placing the frame centre.
    } else {
        switch (kind) {
        case KaTrafo2DHelmert:
            // From x = dcx + t*(q0 + q2*(X - scx)/s - q3*(Y - scy)/s); e.g. s = 2, t = 4, q2 = 1
            // gives a = 2.
            r[1] = t * q[2] / s;
            r[3] = t * q[3] / s;
            r[0] = dst.cx + t * q[0] - r[1] * src.cx + r[3] * src.cy;
            r[2] = dst.cy + t * q[1] - r[3] * src.cx - r[1] * src.cy;
            break;
        case KaTrafo2DAffin:
            r[1] = t * q[1] / s;
            r[2] = t * q[2] / s;
            r[0] = dst.cx + t * q[0] - r[1] * src.cx - r[2] * src.cy;
            r[4] = t * q[4] / s;
            r[5] = t * q[5] / s;
            r[3] = dst.cy + t * q[3] - r[4] * src.cx - r[5] * src.cy;
            break;
        case KaTrafo2DProjektiv:
            // Source frame X/s only, so x = (dcx*w + t*(q0*X/s + q1*Y/s + q2)) / w with w = q6*X/s
            // + q7*Y/s + 1, which gives these terms.
            r[0] = (dst.cx * q[6] + t * q[0]) / s;
            r[1] = (dst.cx * q[7] + t * q[1]) / s;
            r[2] = dst.cx + t * q[2];
            r[3] = (dst.cy * q[6] + t * q[3]) / s;
            r[4] = (dst.cy * q[7] + t * q[4]) / s;
            r[5] = dst.cy + t * q[5];
            r[6] = q[6] / s;
            r[7] = q[7] / s;
            break;
        default: {
            // Expand every term ((X - cx)/s)^i ((Y - cy)/s)^j into the monomials of X and Y.
            static constexpr double Binomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
            // ((X - cx)/s)^i = sum over a of C(i,a) * X^a * (-cx/s)^(i-a) / s^a; e.g. k = 3 (X^2),
            // a = 1 adds t*q[3]*2*ax/s to r[1].
            double const ax = -src.cx / s, ay = -src.cy / s;
            for (int k = 0; k < 10; ++k) {
                for (int a = 0; a <= PowX[k]; ++a) {
                    for (int b = 0; b <= PowY[k]; ++b) {
                        double const c = Binomial[PowX[k]][a] * Binomial[PowY[k]][b] *
                                         std::pow(ax, PowX[k] - a) * std::pow(ay, PowY[k] - b) /
                                         std::pow(s, a + b);
                        int const m = TermIndex(a, b);
                        r[m] += t * q[k] * c;
                        r[10 + m] += t * q[10 + k] * c;
                    }
                }
            }
            // The target centre enters only the constant terms.
            r[0] += dst.cx;
            r[10] += dst.cy;
            break;
        }
        }
    }
    // Stored even when the fit is reported as not determined.
    std::copy(r, r + u, p);
    type = kind;

    if (kind != KaTrafo2DHelmert)
        return determined;
    // scale becomes the reciprocal of the Helmert scale factor sqrt(a^2 + b^2); a zero factor is
    // reported as false.
    scale = std::sqrt(p[1] * p[1] + p[3] * p[3]);
    if (scale > 0.0) {
        scale = 1.0 / scale;
        return determined;
    }
    scale = 0.0;
    return false;
}

// Residual = transformed point minus partner; unmatched points get zero residuals and no flag.
// maxError receives the id of the largest squared residual, 0 when there is none above zero.
// Returns true even with no matches.
bool KaCalcTrafo2D::CalcResiduals(KaPointList* list) {
    list = list ? list : actList;
    if (!list)
        return false;
    PartnerIndex const partners(*ppList);
    residualX = residualY = 0.0;
    unsigned int worst = 0;
    double worstSquare = 0.0;
    int matched = 0;
    for (KaPoint* q = list->First(); q; q = q->Next()) {
        q->dx = q->dy = 0.0;
        double x = q->x, y = q->y;
        Transform(&x, &y);
        KaPoint const* partner = partners.Find(q->GetId());
        if (!partner)
            continue;
        q->dx = x - partner->x;
        q->dy = y - partner->y;
        q->SetFlag(PointFlagTrafo2DUsed);
        residualX += q->dx * q->dx;
        residualY += q->dy * q->dy;
        ++matched;
        double const square = q->dx * q->dx + q->dy * q->dy;
        if (square > worstSquare) {
            worstSquare = square;
            worst = q->GetId();
        }
    }
    if (matched > 0) {
        // Per-axis RMS, e.g. dx of 3 and 1 over two points gives sqrt(10/2) = 2.236.
        residualX = std::sqrt(residualX / matched);
        residualY = std::sqrt(residualY / matched);
    }
    maxError = worst;
    return true;
}

// By raw list length: 2 gives Helmert, 3 affine, 4 to 9 projective, 10 or more polynomial,
// matching MinimumPoints.
eKaTrafo2DType KaCalcTrafo2D::SuggestTrafoByPointsNbr(KaPointList* list) {
    list = list ? list : actList;
    int const n = list ? list->Count() : 0;
    if (n < 2)
        return KaTrafo2DNone;
    if (n == 2)
        return KaTrafo2DHelmert;
    if (n == 3)
        return KaTrafo2DAffin;
    if (n < 10)
        return KaTrafo2DProjektiv;
    return KaTrafo2DPolynomial;
}

eKaTrafo2DType KaCalcTrafo2D::SuggestTrafoByDistrib(KaRegion const& region, KaPointList* list) {
    list = list ? list : actList;
    eKaTrafo2DType const byCount = SuggestTrafoByPointsNbr(list);
    // Compares enum values, so any kind ordered before KaTrafo2DProjektiv is returned as is.
    if (byCount < KaTrafo2DProjektiv)
        return byCount;
    // Zones: the central third of the region and its four quadrants.
    double const left = region.Left(), bottom = region.Bottom(), right = region.Right(), top = region.Top();
    double const w = right - left, h = top - bottom;
    double const mx = left + w / 2, my = bottom + h / 2;
    // Tested in this order; a point marks only the first zone holding it.
    KaRegion const zones[5] = {
        KaRegion(left + w / 3, bottom + h / 3, right - w / 3, top - h / 3), // centre
        KaRegion(mx, bottom, right, my),                                    // lower right
        KaRegion(left, my, mx, top),                                        // upper left
        KaRegion(mx, my, right, top),                                       // upper right
        KaRegion(left, bottom, mx, my),                                     // lower left
    };
    bool marked[5] = {};
    for (KaPoint const* q = list->First(); q; q = q->Next()) {
        for (int z = 0; z < 5; ++z) {
            if (zones[z].Overlap(q)) {
                marked[z] = true;
                break;
            }
        }
    }
    // With every zone hit: projective below 13 points, otherwise polynomial; any empty zone gives
    // affine whatever the count, e.g. 20 points all in the left half.
    if (std::all_of(std::begin(marked), std::end(marked), [](bool m) { return m; }))
        return list->Count() < 13 ? KaTrafo2DProjektiv : KaTrafo2DPolynomial;
    return KaTrafo2DAffin;
}
