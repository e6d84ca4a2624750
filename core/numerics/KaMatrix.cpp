/*
 * Provides 1-based double vectors and row-major matrices whose element access throws an
 * eKaMatrixErrorCode on a bad index or shape, and the linear algebra built on them. Gaussian
 * elimination with relative-maximum pivoting (PivotRow, then GaussLoeserRelMax, then
 * DreieckLoeserOben) serves solving, Invert and Det. CalcNGLAN accumulates normal equations that
 * Cholesky then solves. The rotation builders and homogeneous point maps work on the upper-left 3
 * x 3 or 4 x 4 block. Read takes sizes and elements from a KaStreamParser and changes the object
 * only after all reading succeeded; Write and DbgPrintf emit text.
 */
#include "numerics/KaMatrix.h"

#include "model/KaPoint.h"
#include "model/KaPointList.h"
#include "runtime/KaLogger.h"
#include "textio/KaReader.h"
#include "textio/KaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

namespace {

// Absolute threshold below which a row sum, pivot ratio, last diagonal element or homogeneous w
// counts as zero. It does not scale with the matrix, so a well-conditioned matrix of tiny elements
// is treated as singular.
constexpr double Singular = 1e-10;
// Below this, unit vectors count as parallel.
constexpr double CollinearLimit = 1e-12;

// The most elements a record may declare: far beyond any adjustment, and it keeps a
// damaged file from demanding gigabytes.
constexpr long long MaxElements = 1LL << 24;

// A declared size that cannot be right is rejected as an invalid number.
void CheckDeclaredSize(KaStreamParser& in, long long rows, long long cols) {
    // The sizes arrive as long long, so the product of two int sizes cannot overflow before the
    // comparison. For example, 100000 x 100000 gives 1e10, which is above 2^24 and is rejected.
    // Zero passes and yields an empty object.
    if (rows < 0 || cols < 0 || rows * cols > MaxElements) {
        // The parser's own status is copied, marked and thrown, so the reader reports an
        // impossible size the same way as a malformed number token.
        KaParserStatus status = in.GetParser().GetStatus();
        status.SetStatus(ParserErrorInvalidNumber);
        throw status;
    }
}

// Reads the elements in order: integers and reals as they are, any other token 0.0.
// The end of the block or of the input is left for the reader, and the elements
// not reached stay 0.0.
std::vector<double> ReadElements(KaStreamParser& in, size_t count) {
    // Preallocated with zeros, so an early stop leaves the tail at 0.0 and the result always has
    // exactly count elements.
    std::vector<double> data(count, 0.0);
    for (double& v : data) {
        KaParserToken const& token = in.GetParser().GetToken();
        if (token.GetType() == TokenEndBlock || token.GetType() == TokenEOF)
            break;
        // A word gives 0.0, but a number with characters left over or beyond the
        // range of doubles ("1e3080") is a read error, as everywhere else.
        bool const number = token.GetType() == TokenInt || token.GetType() == TokenFloat;
        if (number && !token.IsWholeNumber())
            in.GetNumber(); // throws ParserErrorInvalidNumber
        // The token is consumed only after its value is taken; a token that made GetNumber throw
        // is left unconsumed here.
        v = token.GetNumber();
        in.Advance();
    }
    return data;
}

} // namespace

// ---------------------------------------------------------------------------
// KaVector

KaVector::KaVector(int n) : m_data(static_cast<size_t>(n > 0 ? n : 0), 0.0) {}

// XY0, XY1 and XYZ give 3 elements; any other type gives 4 with a fourth element of 0.0, not the
// 1.0 that ChangeType appends.
KaVector::KaVector(KaPoint const& p, eKaVectorType type) {
    switch (type) {
    case KaVectorXY0:
        m_data = {p.x, p.y, 0.0};
        break;
    case KaVectorXY1:
        m_data = {p.x, p.y, 1.0};
        break;
    case KaVectorXYZ:
        m_data = {p.x, p.y, p.z};
        break;
    default:
        m_data = {p.x, p.y, p.z, 0.0};
        break;
    }
}

KaVector::KaVector(KaReaderObject* object) {
    Read(object);
}

// Assignment never resizes: both vectors must already have the same length, otherwise
// KaErrVectorAssign is thrown and the target keeps its elements. Copy construction is what
// produces a vector of another size.
KaVector& KaVector::operator=(KaVector const& other) {
    if (GetSize() != other.GetSize())
        throw KaErrVectorAssign;
    m_data = other.m_data;
    return *this;
}

KaVector::~KaVector() = default;

// Indices run from 1 to GetSize() and map to m_data[i - 1]. Each entry point passes its own code,
// so one bad index throws KaErrVectorGetElem, KaErrVectorSetElem or KaErrVectorIndex depending on
// the caller.
double& KaVector::At(int i, eKaMatrixErrorCode code) {
    if (i < 1 || i > GetSize())
        throw code;
    return m_data[static_cast<size_t>(i - 1)];
}

// Reuses the checked non-const access; the element is only read, so casting away const changes
// nothing.
double KaVector::At(int i, eKaMatrixErrorCode code) const {
    return const_cast<KaVector*>(this)->At(i, code);
}

double KaVector::GetElem(int i) const {
    return At(i, KaErrVectorGetElem);
}
void KaVector::SetElem(int i, double v) {
    At(i, KaErrVectorSetElem) = v;
}
double KaVector::operator[](int i) const {
    return At(i, KaErrVectorIndex);
}
double& KaVector::operator[](int i) {
    return At(i, KaErrVectorIndex);
}

void KaVector::Clear() {
    std::fill(m_data.begin(), m_data.end(), 0.0);
}

// Only converts between 3 and 4 elements. A 3-element vector gains a fourth element of 1.0 for
// XYZW. A 4-element vector drops its fourth for any other type, then z becomes 0.0 (XY0), becomes
// 1.0 (XY1) or stays (XYZ). Every other combination leaves the vector unchanged, e.g. XYZW on 4
// elements.
void KaVector::ChangeType(eKaVectorType type) {
    if (GetSize() == 3 && type == KaVectorXYZW) {
        m_data.push_back(1.0);
    } else if (GetSize() == 4 && type != KaVectorXYZW) {
        m_data.pop_back();
        if (type == KaVectorXY0)
            m_data[2] = 0.0;
        else if (type == KaVectorXY1)
            m_data[2] = 1.0;
    }
}

// Exact comparison that also requires equal sizes, with no tolerance, so (1, 2, 3) and (1, 2, 3 +
// 1e-15) differ.
int KaVector::operator==(KaVector const& other) const {
    return m_data == other.m_data ? 1 : 0;
}

KaVector& KaVector::operator+=(KaVector const& other) {
    if (GetSize() != other.GetSize())
        throw KaErrVectorAdd;
    for (size_t i = 0; i < m_data.size(); ++i)
        m_data[i] += other.m_data[i];
    return *this;
}

// A size mismatch is reported with the addition code, KaErrVectorAdd.
KaVector& KaVector::operator-=(KaVector const& other) {
    if (GetSize() != other.GetSize())
        throw KaErrVectorAdd;
    for (size_t i = 0; i < m_data.size(); ++i)
        m_data[i] -= other.m_data[i];
    return *this;
}

KaVector& KaVector::operator*=(double f) {
    for (double& v : m_data)
        v *= f;
    return *this;
}

// Multiplies by the reciprocal, so a result can differ in the last bit from true division; d = 0
// scales by infinity.
KaVector& KaVector::operator/=(double d) {
    return *this *= 1.0 / d;
}

// The binary forms copy the left operand and apply the compound operator, so they throw the same
// codes.
KaVector KaVector::operator+(KaVector const& other) const {
    return KaVector(*this) += other;
}
KaVector KaVector::operator-(KaVector const& other) const {
    return KaVector(*this) -= other;
}
KaVector KaVector::operator*(double f) const {
    return KaVector(*this) *= f;
}
KaVector KaVector::operator/(double d) const {
    return KaVector(*this) /= d;
}

// The dot product; sizes must match or KaErrVectorDot is thrown.
double KaVector::operator*(KaVector const& other) const {
    if (GetSize() != other.GetSize())
        throw KaErrVectorDot;
    double sum = 0.0;
    for (size_t i = 0; i < m_data.size(); ++i)
        sum += m_data[i] * other.m_data[i];
    return sum;
}

// The 3-D cross product a x b. Both operands must have exactly 3 elements, otherwise
// KaErrVectorCross is thrown. Example: (1, 2, 3) % (-2, 0.5, 4) = (6.5, -10, 4.5), which is
// orthogonal to both.
KaVector KaVector::operator%(KaVector const& b) const {
    if (GetSize() != 3 || b.GetSize() != 3)
        throw KaErrVectorCross;
    KaVector r(3);
    auto const& a = m_data;
    r.m_data = {a[1] * b.m_data[2] - a[2] * b.m_data[1], a[2] * b.m_data[0] - a[0] * b.m_data[2],
                a[0] * b.m_data[1] - a[1] * b.m_data[0]};
    return r;
}

// The square root of the self dot product; an empty vector has length 0.
double KaVector::Abs() const {
    return std::sqrt(*this * *this);
}

// Scales by 1 / Abs(). For a zero vector every element becomes 0 * infinity, i.e. NaN.
KaVector& KaVector::Normalize() {
    return *this *= 1.0 / Abs();
}

// True when the length lies in the closed band [1 - eps, 1 + eps].
bool KaVector::IsNormalized(double eps) const {
    double const n = Abs();
    return 1.0 - eps <= n && n <= 1.0 + eps;
}

// Reads the count, then that many elements. m_data is replaced only after both succeed, so a
// record that throws leaves the old vector. Returns 1 whenever it returns.
int KaVector::Read(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    int const n = in.GetInt();
    CheckDeclaredSize(in, n, 1);
    m_data = ReadElements(in, static_cast<size_t>(n));
    return 1;
}

void KaVector::Write(std::ostream& os) const {
    // p16 first: the count, too, is written in the classic locale.
    os << p16 << GetSize();
    // Elements follow on the same line with no line end, so the caller can close the block right
    // after them.
    for (double v : m_data)
        os << w16 << v;
}

void KaVector::DbgPrintf(char const* header) const {
    if (header)
        dbgprintf("%s", header);
    std::string line;
    char item[64];
    for (double v : m_data) {
        std::snprintf(item, sizeof item, "%.5f   ", v);
        line += item;
    }
    dbgprintf("%s", line.c_str());
}

KaVector operator*(double f, KaVector const& v) {
    return v * f;
}
// Not a reciprocal: d / v divides each element of v by d, exactly like v / d.
KaVector operator/(double d, KaVector const& v) {
    return v / d;
}
double abs(KaVector const& v) {
    return v.Abs();
}

// ---------------------------------------------------------------------------
// KaMatrix

KaMatrix::KaMatrix(int rows, int cols)
    : m_rows(rows > 0 ? rows : 0), m_cols(cols > 0 ? cols : 0),
      m_data(static_cast<size_t>(m_rows) * static_cast<size_t>(m_cols), 0.0) {}

// The same shape rule as for vectors: the target is never resized, and a different shape throws
// KaErrMatrixAssign. Because operator*= assigns through here, a product of another shape fails
// with this code.
KaMatrix& KaMatrix::operator=(KaMatrix const& other) {
    if (m_rows != other.m_rows || m_cols != other.m_cols)
        throw KaErrMatrixAssign;
    m_data = other.m_data;
    return *this;
}

KaMatrix::~KaMatrix() = default;

// Element (i, j) lives at m_data[(i - 1) * m_cols + (j - 1)]; for example, (2, 3) of a 3 x 4
// matrix is index 6. Both indices are checked before the offset is formed.
double& KaMatrix::At(int i, int j, eKaMatrixErrorCode code) {
    if (i < 1 || i > m_rows || j < 1 || j > m_cols)
        throw code;
    return m_data[static_cast<size_t>(i - 1) * static_cast<size_t>(m_cols) + static_cast<size_t>(j - 1)];
}

double KaMatrix::At(int i, int j, eKaMatrixErrorCode code) const {
    return const_cast<KaMatrix*>(this)->At(i, j, code);
}

// Checks the row index only; operations over a column range check columns one element at a time
// through At.
void KaMatrix::CheckLine(int i, eKaMatrixErrorCode code) const {
    if (i < 1 || i > m_rows)
        throw code;
}

double KaMatrix::GetElem(int i, int j) const {
    return At(i, j, KaErrMatrixGetElem);
}

// Returns the stored value, so calls can be chained.
double KaMatrix::SetElem(int i, int j, double v) {
    return At(i, j, KaErrMatrixSetElem) = v;
}

// Only the row is checked: the pointer allows offsets 0..m_cols - 1, and nothing checks the column
// the caller indexes with.
double* KaMatrix::operator[](int i) {
    CheckLine(i, KaErrMatrixRow);
    return m_data.data() + static_cast<size_t>(i - 1) * static_cast<size_t>(m_cols);
}

double const* KaMatrix::operator[](int i) const {
    return const_cast<KaMatrix*>(this)->operator[](i);
}

void KaMatrix::Clear() {
    std::fill(m_data.begin(), m_data.end(), 0.0);
}

// Requires a square matrix; it zeroes everything first, then writes the 1s on the diagonal.
void KaMatrix::SetIdent() {
    if (m_rows != m_cols)
        throw KaErrMatrixNotSquare;
    Clear();
    for (int i = 1; i <= m_rows; ++i)
        At(i, i, KaErrMatrixSetElem) = 1.0;
}

// Accepts any shape and any diagonal element that is 0 or 1, so the zero matrix and a 2 x 3 matrix
// with a single 1 at (1, 1) both count; a 2 on the diagonal does not.
bool KaMatrix::IsIdent() const {
    for (int i = 1; i <= m_rows; ++i)
        for (int j = 1; j <= m_cols; ++j) {
            double const v = At(i, j, KaErrMatrixGetElem);
            if (i == j ? (v != 0.0 && v != 1.0) : v != 0.0)
                return false;
        }
    return true;
}

KaMatrix& KaMatrix::operator+=(KaMatrix const& b) {
    if (m_rows != b.m_rows || m_cols != b.m_cols)
        throw KaErrMatrixAdd;
    for (size_t k = 0; k < m_data.size(); ++k)
        m_data[k] += b.m_data[k];
    return *this;
}

KaMatrix& KaMatrix::operator-=(KaMatrix const& b) {
    if (m_rows != b.m_rows || m_cols != b.m_cols)
        throw KaErrMatrixSub;
    for (size_t k = 0; k < m_data.size(); ++k)
        m_data[k] -= b.m_data[k];
    return *this;
}

KaMatrix& KaMatrix::operator*=(double f) {
    for (double& v : m_data)
        v *= f;
    return *this;
}

KaMatrix& KaMatrix::operator/=(double d) {
    return *this *= 1.0 / d;
}

// If b's row count differs from m_cols, KaErrMatrixProduct is thrown first. Otherwise the product
// keeps the shape only when b is square, or the assignment throws KaErrMatrixAssign.
KaMatrix& KaMatrix::operator*=(KaMatrix const& b) {
    return *this = *this * b;
}

KaMatrix KaMatrix::operator+(KaMatrix const& b) const {
    return KaMatrix(*this) += b;
}
KaMatrix KaMatrix::operator-(KaMatrix const& b) const {
    return KaMatrix(*this) -= b;
}
KaMatrix KaMatrix::operator*(double f) const {
    return KaMatrix(*this) *= f;
}
KaMatrix KaMatrix::operator/(double d) const {
    return KaMatrix(*this) /= d;
}

// r(i, j) is the sum over k of a(i, k) * b(k, j), computed through checked accesses. The inner
// dimensions must agree or KaErrMatrixProduct is thrown.
KaMatrix KaMatrix::operator*(KaMatrix const& b) const {
    if (m_cols != b.m_rows)
        throw KaErrMatrixProduct;
    KaMatrix r(m_rows, b.m_cols);
    for (int i = 1; i <= m_rows; ++i)
        for (int j = 1; j <= b.m_cols; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= m_cols; ++k)
                sum += At(i, k, KaErrMatrixGetElem) * b.At(k, j, KaErrMatrixGetElem);
            r.At(i, j, KaErrMatrixSetElem) = sum;
        }
    return r;
}

// Matrix times column vector: v needs m_cols elements, and the result has m_rows.
KaVector KaMatrix::operator*(KaVector const& v) const {
    if (v.GetSize() != m_cols)
        throw KaErrMatrixVector;
    KaVector r(m_rows);
    for (int i = 1; i <= m_rows; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= m_cols; ++j)
            sum += At(i, j, KaErrMatrixGetElem) * v[j];
        r[i] = sum;
    }
    return r;
}

KaMatrix KaMatrix::Transpose() const {
    KaMatrix r(m_cols, m_rows);
    for (int i = 1; i <= m_rows; ++i)
        for (int j = 1; j <= m_cols; ++j)
            r.At(j, i, KaErrMatrixSetElem) = At(i, j, KaErrMatrixGetElem);
    return r;
}

// SetLine and GetLine work on row i, SetRow and GetRow on column j. The vector's size decides how
// many elements move, starting at 1. A longer vector throws from At after the elements that fit
// were moved; a shorter one leaves the rest alone.
void KaMatrix::SetLine(int i, KaVector const& v) {
    for (int j = 1; j <= v.GetSize(); ++j)
        At(i, j, KaErrMatrixSetElem) = v[j];
}

void KaMatrix::GetLine(int i, KaVector& v) const {
    for (int j = 1; j <= v.GetSize(); ++j)
        v[j] = At(i, j, KaErrMatrixGetElem);
}

void KaMatrix::SetRow(int j, KaVector const& v) {
    for (int i = 1; i <= v.GetSize(); ++i)
        At(i, j, KaErrMatrixSetElem) = v[i];
}

void KaMatrix::GetRow(int j, KaVector& v) const {
    for (int i = 1; i <= v.GetSize(); ++i)
        v[i] = At(i, j, KaErrMatrixGetElem);
}

// Both rows are checked before any element moves, so a bad index leaves the matrix intact.
void KaMatrix::SwapLines(int a, int b) {
    CheckLine(a, KaErrMatrixLine);
    CheckLine(b, KaErrMatrixLine);
    for (int c = 1; c <= m_cols; ++c)
        std::swap(At(a, c, KaErrMatrixSetElem), At(b, c, KaErrMatrixSetElem));
}

// Scales row i over columns from..to, where to = -1 means the last column. Columns are checked
// only when reached, so a bad end column throws after the earlier ones were scaled.
void KaMatrix::MultLine(int i, int from, double f, int to) {
    CheckLine(i, KaErrMatrixLine);
    int const last = to == -1 ? m_cols : to;
    for (int c = from; c <= last; ++c)
        At(i, c, KaErrMatrixSetElem) *= f;
}

// Row a += f * row b over columns from..to (to = -1 means up to the last column). This is the
// elementary elimination step, with the same late column checking as MultLine.
void KaMatrix::AddLines(int a, int b, int from, double f, int to) {
    CheckLine(a, KaErrMatrixLine);
    CheckLine(b, KaErrMatrixLine);
    int const last = to == -1 ? m_cols : to;
    for (int c = from; c <= last; ++c)
        At(a, c, KaErrMatrixSetElem) += f * At(b, c, KaErrMatrixGetElem);
}

namespace {

// The pivot row for step k by the relative maximum: the row whose |a(i, k)| is the
// largest share of its row sum over the active columns; 0 when the system is singular.
int PivotRow(KaMatrix const& a, int k, int n) {
    int pivot = 0;
    double best = 0.0;
    for (int i = k; i <= n; ++i) {
        double s = 0.0;
        for (int j = k; j <= n; ++j)
            s += std::fabs(a.GetElem(i, j));
        // If the active part of any row sums to nearly zero, the remaining system is singular,
        // whatever the other rows hold.
        if (s < Singular)
            return 0;
        double const ratio = std::fabs(a.GetElem(i, k)) / s;
        // The comparison is strict, so on equal ratios the upper row keeps the pivot. For example,
        // rows (1, 2) and (2, -4) both give 1/3, and row k stays.
        if (pivot == 0 || ratio > best) {
            pivot = i;
            best = ratio;
        }
    }
    // Even the best row can have a near-zero entry in column k, e.g. rows (0, 1) and (0, 2) at k =
    // 1; then column k is dependent and 0 signals singular.
    return best < Singular ? 0 : pivot;
}

} // namespace

// Solves a X = b for every column of b at once: elimination with relative-maximum pivoting, with
// b's rows swapped and combined in step, then back substitution. Returns 0 with the solution in b,
// or 1 if a is singular; an a without rows throws KaErrMatrixRow. Afterwards a holds the reduced
// upper triangle and, below the diagonal, the multipliers a(i, k) / a(k, k).
int GaussLoeserRelMax(KaMatrix& a, KaMatrix& b) {
    int const n = a.GetLines();
    if (n < 1)
        throw KaErrMatrixRow;
    for (int k = 1; k <= n; ++k) {
        int const p = PivotRow(a, k, n);
        if (p == 0)
            return 1;
        if (p != k) {
            a.SwapLines(p, k);
            b.SwapLines(p, k);
        }
        for (int i = k + 1; i <= n; ++i) {
            // f cancels a(i, k). In a the update starts at column k because earlier columns are
            // already zero; b needs every column.
            double const f = -a.GetElem(i, k) / a.GetElem(k, k);
            a.AddLines(i, k, k, f, -1);
            b.AddLines(i, k, 1, f, -1);
            // Column k of row i is now zero, so the slot keeps the multiplier -f instead; back
            // substitution reads only the upper triangle and never sees it.
            a.SetElem(i, k, -f);
        }
    }
    if (std::fabs(a.GetElem(n, n)) < Singular)
        return 1;
    DreieckLoeserOben(a, b);
    return 0;
}

// Back substitution from the last row up, for each column of b: x(i) = (b(i) - the sum over j > i
// of a(i, j) x(j)) / a(i, i). Elements below the diagonal are never read. The diagonal must be
// nonzero; GaussLoeserRelMax calls this only after every pivot passed the threshold. Always
// returns 0.
int DreieckLoeserOben(KaMatrix const& a, KaMatrix& b) {
    int const n = a.GetLines();
    for (int i = n; i >= 1; --i)
        for (int c = 1; c <= b.GetSpalten(); ++c) {
            double sum = b.GetElem(i, c);
            for (int j = i + 1; j <= n; ++j)
                sum -= a.GetElem(i, j) * b.GetElem(j, c);
            b.SetElem(i, c, sum / a.GetElem(i, i));
        }
    return 0;
}

int KaMatrix::GaussLoeserRelMax(KaMatrix& b) {
    return ::GaussLoeserRelMax(*this, b);
}

int KaMatrix::DreieckLoeserOben(KaMatrix& b) const {
    return ::DreieckLoeserOben(*this, b);
}

// Inverts in place by solving copy * X = I: the original goes into t, and this matrix becomes the
// identity and receives the solution. *err is 0 on success. For a singular matrix *err is 1, and
// this matrix holds the partly eliminated identity, not an inverse. A null err is allowed.
KaMatrix& KaMatrix::Invert(int* err) {
    if (m_rows != m_cols)
        throw KaErrMatrixInvert;
    KaMatrix t(*this);
    SetIdent();
    int const result = ::GaussLoeserRelMax(t, *this);
    if (err)
        *err = result;
    return *this;
}

// Works on a copy with the solver's pivoting: each exchange flips the sign, each pivot multiplies
// into d, and the last diagonal element closes the product. Example: [[0, 1], [1, 0]] swaps once
// (d = -1), with pivot 1 and last element 1, giving -1. A singular step returns 0.0.
double KaMatrix::Det() const {
    KaMatrix a(*this);
    int const n = m_rows;
    double d = 1.0;
    for (int k = 1; k <= n - 1; ++k) {
        int const p = PivotRow(a, k, n);
        if (p == 0)
            return 0.0;
        if (p != k) {
            a.SwapLines(p, k);
            d *= -1.0;
        }
        d *= a.GetElem(k, k);
        for (int i = k + 1; i <= n; ++i) {
            double const f = -a.GetElem(i, k) / a.GetElem(k, k);
            a.AddLines(i, k, k, f, -1);
        }
    }
    // Checked after the loop because a 0 x 0 matrix skips the loop entirely and would otherwise
    // reach GetElem(0, 0).
    if (n < 1)
        throw KaErrMatrixRow;
    double const last = a.GetElem(n, n);
    return std::fabs(last) < Singular ? 0.0 : d * last;
}

double Det(KaMatrix const& m) {
    return m.Det();
}

// Needs at least 3 rows and 3 columns, else KaErrMatrixSarrus is thrown.
double KaMatrix::Sarrus() const {
    if (m_rows < 3 || m_cols < 3)
        throw KaErrMatrixSarrus;
    // The first nine stored elements, row by row, as one 3 x 3 matrix; of a
    // wider matrix that is not its upper-left block.
    double const* m = m_data.data();
    double const a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    return a * e * i + b * f * g + c * d * h - c * e * g - a * f * h - b * d * i;
}

// Cramer's rule through Sarrus: column j of a copy is replaced by b, its determinant is taken, and
// the column is restored, so x(j) = det_j / det. SetRow writes a column here.
KaVector KaMatrix::Cramer(KaVector const& b) const {
    KaMatrix copy(*this);
    double const d = copy.Sarrus();
    KaVector r(3);
    for (int j = 1; j <= 3; ++j) {
        KaVector saved(3);
        copy.GetRow(j, saved);
        copy.SetRow(j, b);
        r[j] = copy.Sarrus();
        copy.SetRow(j, saved);
    }
    return r * (1.0 / d);
}

// Adds the outer product v v' to the upper-left n x n block, where n is v's size; this accumulates
// one observation row v into normal equations. Row n is checked before any change. Columns are
// checked per element, so a matrix with too few columns throws KaErrMatrixSetElem after part of
// row 1 was updated.
void KaMatrix::CalcNGLAN(KaVector const& v) {
    int const n = v.GetSize();
    if (n > 0)
        CheckLine(n, KaErrMatrixRow);
    for (int i = 1; i <= n; ++i) {
        double* row = (*this)[i];
        double const vi = v[i];
        for (int j = 1; j <= n; ++j) {
            if (j > m_cols)
                throw KaErrMatrixSetElem;
            row[j - 1] += vi * v[j];
        }
    }
}

void CalcNGLAN(KaMatrix& m, KaVector const& v) {
    m.CalcNGLAN(v);
}

// Expects u + 1 rows and 2u + 1 columns, with u = (m_cols - 1) / 2: N in the first u columns, the
// right side n in column u + 1, y'y at (u + 1, u + 1), and the identity in the last u columns.
// Rows 1..u become R with R'R = N, and the same row steps turn column u + 1 into z = R'^-1 n and
// the identity into R'^-1. The result is x = N^-1 n. Returns the residual y'y - z'z, or 0.0 if a
// pivot or the residual is not positive.
double KaMatrix::Cholesky(KaVector& x) {
    int const u = (m_cols - 1) / 2;
    // Used for reads and writes alike, so any index error here reports KaErrMatrixGetElem.
    auto m = [this](int i, int j) -> double& { return At(i, j, KaErrMatrixGetElem); };
    for (int i = 1; i <= u; ++i) {
        double t = m(i, i);
        for (int k = 1; k < i; ++k)
            t -= m(k, i) * m(k, i);
        // A zero radicand would only spread infinities: it ends like a negative one.
        if (t <= 0.0)
            return 0.0;
        m(i, i) = std::sqrt(t);
        // The row step runs across every column to the right, including the right side and the
        // identity block, which performs the forward substitution.
        for (int j = i + 1; j <= m_cols; ++j) {
            double s = m(i, j);
            for (int k = 1; k < i; ++k)
                s -= m(k, i) * m(k, j);
            m(i, j) = s / m(i, i);
        }
    }
    // x(i) is column u + 1 + i dotted with z over rows 1..u, i.e. e_i' R^-1 R'^-1 n. x is written
    // before the residual test, so it holds the solution even when 0.0 is returned for w <= 0.
    for (int i = 1; i <= u; ++i) {
        double s = 0.0;
        for (int k = 1; k <= u; ++k)
            s += m(k, u + 1 + i) * m(k, u + 1);
        x[i] = s;
    }
    double s = 0.0;
    for (int i = 1; i <= u; ++i)
        s += m(i, u + 1) * m(i, u + 1);
    // Example: y = 0, 1, 0 at t = 0, 1, 2 gives N = [[3, 3], [3, 5]], n = (1, 1) and y'y = 1; then
    // x = (1/3, 0), z'z = 1/3 and w = 2/3.
    double const w = m(u + 1, u + 1) - s;
    if (w <= 0.0)
        return 0.0;
    // Stores z'z / w over y'y, which is 0.5 in that example.
    m(u + 1, u + 1) = s / w;
    return w;
}

// The homogeneous maps use the upper-left 3 x 3 or 4 x 4 block; a smaller matrix maps nothing.
bool KaMatrix::PTrans2D(double* x, double* y) const {
    if (m_rows < 3 || m_cols < 3)
        return false;
    double const *r1 = (*this)[1], *r2 = (*this)[2], *r3 = (*this)[3];
    // The point (x, y, 1) is multiplied by rows 1..3, then divided by w. Example: rows (1, 2, 0),
    // (3, 4, 0), (1, 0, 1) and the point (1, 1) give w = 2, x = 1.5, y = 3.5.
    double const w = r3[0] * *x + r3[1] * *y + r3[2];
    // A w near zero returns false before anything is written, so the point keeps its coordinates.
    if (std::fabs(w) < Singular)
        return false;
    // The results go to temporaries first because both need the old x and y.
    double const nx = (r1[0] * *x + r1[1] * *y + r1[2]) / w;
    double const ny = (r2[0] * *x + r2[1] * *y + r2[2]) / w;
    *x = nx;
    *y = ny;
    return true;
}

bool KaMatrix::PTrans2D(KaPoint* p) const {
    return PTrans2D(&p->x, &p->y);
}

// The same scheme in 3-D, with row 4 giving w.
bool KaMatrix::PTrans3D(double* x, double* y, double* z) const {
    if (m_rows < 4 || m_cols < 4)
        return false;
    double const *r1 = (*this)[1], *r2 = (*this)[2], *r3 = (*this)[3], *r4 = (*this)[4];
    double const w = r4[0] * *x + r4[1] * *y + r4[2] * *z + r4[3];
    if (std::fabs(w) < Singular)
        return false;
    double const nx = (r1[0] * *x + r1[1] * *y + r1[2] * *z + r1[3]) / w;
    double const ny = (r2[0] * *x + r2[1] * *y + r2[2] * *z + r2[3]) / w;
    double const nz = (r3[0] * *x + r3[1] * *y + r3[2] * *z + r3[3]) / w;
    *x = nx;
    *y = ny;
    *z = nz;
    return true;
}

bool KaMatrix::PTrans3D(KaPoint* p) const {
    return PTrans3D(&p->x, &p->y, &p->z);
}

// Counts every point visited, whether or not its map succeeded; a null list gives 0.
int Transform2D(KaPointList* list, KaMatrix const& m) {
    int count = 0;
    for (KaPoint* p = list ? list->First() : nullptr; p; p = p->Next(), ++count)
        m.PTrans2D(p);
    return count;
}

int Transform3D(KaPointList* list, KaMatrix const& m) {
    int count = 0;
    for (KaPoint* p = list ? list->First() : nullptr; p; p = p->Next(), ++count)
        m.PTrans3D(p);
    return count;
}

// Writes the rotation built from a, b, c into the upper-left 3 x 3 and leaves the other elements
// alone. A missing row 3 throws KaErrMatrixRow; a missing column throws KaErrMatrixSetElem.
// Element (2, 3) is -sin b, which GetRotAngles reads back.
void KaMatrix::MakeRotMatrix(double a, double b, double c) {
    CheckLine(3, KaErrMatrixRow);
    double const ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    double const cc = std::cos(c), sc = std::sin(c);
    SetElem(1, 1, ca * cc + sa * sb * sc);
    SetElem(1, 2, sa * sb * cc - ca * sc);
    SetElem(1, 3, sa * cb);
    SetElem(2, 1, cb * sc);
    SetElem(2, 2, cb * cc);
    SetElem(2, 3, -sb);
    SetElem(3, 1, ca * sb * sc - sa * cc);
    SetElem(3, 2, ca * sb * cc + sa * sc);
    SetElem(3, 3, ca * cb);
}

// Inverts MakeRotMatrix, returning b in *p1, a in *p2 and c in *p3. b = asin(-m(2, 3)); a comes
// from m(1, 3) and m(3, 3) (sa cb, ca cb); c comes from m(2, 1) and m(2, 2) (cb sc, cb cc).
void KaMatrix::GetRotAngles(double* p1, double* p2, double* p3) const {
    CheckLine(2, KaErrMatrixRow);
    // Rounding may carry the sine just past 1.
    double const sb = std::clamp(-GetElem(2, 3), -1.0, 1.0);
    *p1 = std::asin(sb);
    // Row 3 is checked only after *p1 is stored, so a 2-row matrix throws with *p1 already set.
    CheckLine(3, KaErrMatrixRow);
    if (std::fabs(sb) == 1.0) {
        // b = +-pi/2: only a -+ c is determined, so c is taken as 0.
        *p2 = std::atan2(-GetElem(3, 1), GetElem(1, 1));
        *p3 = 0.0;
        return;
    }
    // With |sb| < 1, b lies strictly inside (-pi/2, pi/2), so f is positive and both atan2 calls
    // keep their quadrants.
    double const f = 1.0 / std::cos(*p1);
    *p2 = std::atan2(f * GetElem(1, 3), f * GetElem(3, 3));
    *p3 = std::atan2(f * GetElem(2, 1), f * GetElem(2, 2));
}

// Builds an orthonormal frame from three points: u points from p1 to p2, v is the unit part of p1
// -> p3 orthogonal to u, and w = u x v. They become columns 1, 2 and 3. Every check comes before
// the first write, so on failure the matrix is unchanged and *ok stays false. The points need 3
// elements for the cross product.
void KaMatrix::MakeRotMatrix(KaVector& p1, KaVector& p2, KaVector& p3, bool* ok) {
    if (ok)
        *ok = false;
    KaVector u = p2 - p1;
    KaVector v = p3 - p1;
    if (v.Abs() == 0.0 || u.Abs() == 0.0)
        return;
    u.Normalize();
    v.Normalize();
    // Gram-Schmidt step: removes the component of v along u.
    v -= (u * v) * u;
    // Collinear points leave only rounding noise here, which must not pass for an axis.
    if (!(v.Abs() > CollinearLimit))
        return;
    v.Normalize();
    KaVector w = u % v;
    if (!(w.Abs() > 0.0))
        return;
    w.Normalize();
    SetRow(1, u);
    SetRow(2, v);
    SetRow(3, w);
    if (ok)
        *ok = true;
}

// Reads rows, cols and the elements, and sets the data and shape only after all reading succeeded,
// so a rejected record leaves the matrix as it was. The new shape may differ from the current one.
// Returns 1.
int KaMatrix::Read(KaReaderObject* object) {
    KaStreamParser in = object->GetStreamParser();
    int const rows = in.GetInt();
    int const cols = in.GetInt();
    CheckDeclaredSize(in, rows, cols);
    m_data = ReadElements(in, static_cast<size_t>(rows) * static_cast<size_t>(cols));
    m_rows = rows;
    m_cols = cols;
    return 1;
}

// The first line holds rows and cols, then one line per row, with no line end after the last row
// so the caller can close the block on the same line.
void KaMatrix::Write(std::ostream& os) const {
    os << p16 << m_rows << " " << m_cols << Kaendl;
    for (int i = 1; i <= m_rows; ++i) {
        for (int j = 1; j <= m_cols; ++j)
            os << w19 << At(i, j, KaErrMatrixGetElem);
        if (i < m_rows)
            os << Kaendl;
    }
}

// One dbgprintf call per row, after an optional header call.
void KaMatrix::DbgPrintf(char const* header) const {
    if (header)
        dbgprintf("%s", header);
    char item[64];
    for (int i = 1; i <= m_rows; ++i) {
        std::string line;
        for (int j = 1; j <= m_cols; ++j) {
            std::snprintf(item, sizeof item, "%.5f   ", At(i, j, KaErrMatrixGetElem));
            line += item;
        }
        dbgprintf("%s", line.c_str());
    }
}

KaMatrix operator*(double f, KaMatrix const& m) {
    return m * f;
}
KaMatrix operator/(double d, KaMatrix const& m) {
    return m / d;
}

// Gives the same elements as KaVector(p, KaVectorXYZ).
KaVector KaPoint::GetAsVector() const {
    KaVector v(3);
    v[1] = x;
    v[2] = y;
    v[3] = z;
    return v;
}
