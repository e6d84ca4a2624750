/*
 * Paints output rasters from source images. Each output pixel's centre is carried into a source by
 * that source's output-to-image homography and sampled with nearest, bilinear or cubic
 * interpolation, or averaged over an n x n grid where the output is coarser. Paint checks the
 * sources, builds a Layout per source, then processes rows in bands, on the calling thread or on
 * workers that take bands from a shared counter while the caller reports progress. Sources paint
 * in order; with several, a painted mask lets the first to cover a pixel keep it. Three-colour
 * layouts take SSE2 or AVX2 paths.
 */
#include "Resampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
// Set only on x86-64 builds with SSE2; it guards every vector path below, and other builds have
// only the scalar templates.
#define TARVIS_IMAGING_SSE2 1
#endif

namespace tarvis {

// "bicubic" is accepted as another name for cubic. Names are matched exactly, case included, and
// an unknown name returns false and leaves *kernel unchanged.
bool ParseResampling(std::string const& name, Resampling* kernel) {
    if (name == "nearest")
        *kernel = Resampling::Nearest;
    else if (name == "bilinear")
        *kernel = Resampling::Bilinear;
    else if (name == "cubic" || name == "bicubic")
        *kernel = Resampling::Cubic;
    else
        return false;
    return true;
}

// "?" is reached only for a value outside the enumeration.
char const* ResamplingName(Resampling kernel) {
    switch (kernel) {
    case Resampling::Nearest:
        return "nearest";
    case Resampling::Bilinear:
        return "bilinear";
    case Resampling::Cubic:
        return "cubic";
    }
    return "?";
}

// A positive request is capped at 256. Zero or a negative value asks the hardware, and an answer
// of 0 (unknown) becomes 1 thread.
int EffectiveThreads(int threads) {
    if (threads > 0)
        return std::min(threads, 256);
    unsigned const hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

namespace {

// Where the bands of a source go in the output.
struct Layout {
    int inBands = 0;
    // The bands other than alpha; a single colour band is copied by Store into every output colour
    // band.
    int inColour = 0;
    int inAlpha = -1;
    int outBands = 0;
    int outColour = 0;
    int outAlpha = -1;
    // Clamp's upper bound: the output raster's largest sample value.
    int maxValue = 255;
    int noData = -1; // -1: none (or an alpha band)
    // Added to a painted colour sample that equals noData, so that painted pixels never read as
    // nodata: +1 when noData lies in the lower half of the range, -1 otherwise, and 0 turns it
    // off. Example: with 8 bits, noData 0 turns a painted 0 into 1, and noData 255 turns 255 into
    // 254.
    int noDataMove = 0;
    // Three colour bands in and out, nothing to remap: 1 RGB to RGB, 2 RGB
    // to RGBA, 3 RGBA to RGBA (vector path); 0 otherwise.
    int fast = 0;
};

struct Source {
    Raster const* image = nullptr;
    // Maps output pixel coordinates to this image's pixel coordinates; coverage, when not null,
    // gives the spans of each output row this source may paint.
    Homography h;
    Coverage const* coverage = nullptr;
    Layout layout;
    bool avx2 = false; // the vector paths may use AVX2
};

// Per-worker buffers.
struct Scratch {
    // x and y hold one row's source positions, and painted one flag per output column. Each worker
    // owns its own Scratch, so rows in flight share no buffers.
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::uint8_t> painted;
    std::vector<float> acc;
};

// The source positions of the centres of output pixels [b, e) of row r.
void Positions(Homography const& h, int r, int b, int e, double* xs, double* ys) {
    // The matrix is applied row-major with a divide by the third row, and the terms that depend on
    // the row's y are computed once. A zero denominator gives infinity or NaN, which Inside
    // rejects later. Example: the identity maps column 4 of row 2 to (4.5, 2.5).
    double const yc = r + 0.5;
    double const m0 = h.m[0], m3 = h.m[3], m6 = h.m[6];
    double const c0 = h.m[1] * yc + h.m[2];
    double const c1 = h.m[4] * yc + h.m[5];
    double const c2 = h.m[7] * yc + h.m[8];
    int const n = e - b;
    for (int i = 0; i < n; ++i) {
        double const xc = (b + i) + 0.5;
        double const iw = 1.0 / (m6 * xc + c2);
        xs[i] = (m0 * xc + c0) * iw;
        ys[i] = (m3 * xc + c1) * iw;
    }
}

template <class T>
inline T Clamp(float v, int maxValue) {
    // NaN and values at or below 0 give 0, since the negated comparison also catches NaN. Values
    // from maxValue up give maxValue, and others round half up, so 127.5 becomes 128.
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(maxValue))
        return static_cast<T>(maxValue);
    return static_cast<T>(static_cast<int>(v + 0.5f));
}

template <class T>
inline void Store(T* o, float const* v, Layout const& L) {
    // With one input colour band, v[0] fills every output colour band; otherwise output band k
    // takes input band k, and any extra input colour bands are dropped. Output alpha takes the
    // input alpha when there is one and is fully opaque otherwise.
    for (int k = 0; k < L.outColour; ++k) {
        T s = Clamp<T>(v[L.inColour == 1 ? 0 : k], L.maxValue);
        if (L.noDataMove != 0 && s == L.noData)
            s = static_cast<T>(s + L.noDataMove);
        o[k] = s;
    }
    if (L.outAlpha >= 0)
        o[L.outAlpha] = L.inAlpha >= 0 ? Clamp<T>(v[L.inAlpha], L.maxValue) : static_cast<T>(L.maxValue);
}

// floor for values above -1.
inline int FloorAboveMinusOne(double v) {
    // Truncation rounds toward zero, so shifting by 1 first turns it into a floor for v > -1: -0.3
    // gives int(0.7) - 1 = -1, and 2.7 gives 2.
    return static_cast<int>(v + 1.0) - 1;
}

// Cubic convolution weights for the offset t in [0, 1) from the tap left of
// the position: taps at -1, 0, 1, 2.
inline void CubicWeights(float t, float a, float* w) {
    // The four weights sum to 1 for any t and a, and at t = 0 they are 0, 1, 0, 0, so a position
    // on a pixel centre returns that pixel exactly.
    float const t2 = t * t;
    float const t3 = t2 * t;
    w[0] = a * (t3 - 2.0f * t2 + t);
    w[1] = (a + 2.0f) * t3 - (a + 3.0f) * t2 + 1.0f;
    w[2] = -(a + 2.0f) * t3 + (2.0f * a + 3.0f) * t2 - a * t;
    w[3] = a * (t2 - t3);
}

enum class K { Nearest, Bilinear, Cubic };

// Samples one position (inside the image) into v[0..IN).
template <class T, int IN, K KERNEL>
inline void Sample(T const* img, int W, int H, std::size_t stride, double x, double y, float a, float* v) {
    if constexpr (KERNEL == K::Nearest) {
        // Positions inside the image are non-negative, so truncation is the floor and picks the
        // pixel that contains the position.
        T const* p = img + static_cast<std::size_t>(static_cast<int>(y)) * stride +
                     static_cast<std::size_t>(static_cast<int>(x)) * IN;
        for (int k = 0; k < IN; ++k)
            v[k] = static_cast<float>(p[k]);
    } else if constexpr (KERNEL == K::Bilinear) {
        // Pixel centres lie at +0.5, so the position is shifted by half a pixel before its cell is
        // found, and taps past the edge are clamped to the edge pixel. Example: x = 0.2 gives u =
        // -0.3, cell -1 and fx = 0.7, with both taps at column 0, so the result is column 0's
        // value.
        double const u = x - 0.5;
        double const w = y - 0.5;
        int const x0 = FloorAboveMinusOne(u);
        int const y0 = FloorAboveMinusOne(w);
        float const fx = static_cast<float>(u - x0);
        float const fy = static_cast<float>(w - y0);
        int const xa = x0 < 0 ? 0 : x0;
        int const xb = x0 + 1 >= W ? W - 1 : x0 + 1;
        int const ya = y0 < 0 ? 0 : y0;
        int const yb = y0 + 1 >= H ? H - 1 : y0 + 1;
        T const* r0 = img + static_cast<std::size_t>(ya) * stride;
        T const* r1 = img + static_cast<std::size_t>(yb) * stride;
        T const* p00 = r0 + static_cast<std::size_t>(xa) * IN;
        T const* p01 = r0 + static_cast<std::size_t>(xb) * IN;
        T const* p10 = r1 + static_cast<std::size_t>(xa) * IN;
        T const* p11 = r1 + static_cast<std::size_t>(xb) * IN;
        float const w00 = (1.0f - fx) * (1.0f - fy);
        float const w01 = fx * (1.0f - fy);
        float const w10 = (1.0f - fx) * fy;
        float const w11 = fx * fy;
        for (int k = 0; k < IN; ++k)
            v[k] = w00 * static_cast<float>(p00[k]) + w01 * static_cast<float>(p01[k]) +
                   w10 * static_cast<float>(p10[k]) + w11 * static_cast<float>(p11[k]);
    } else {
        double const u = x - 0.5;
        double const w = y - 0.5;
        int const x0 = FloorAboveMinusOne(u);
        int const y0 = FloorAboveMinusOne(w);
        float wx[4];
        float wy[4];
        CubicWeights(static_cast<float>(u - x0), a, wx);
        CubicWeights(static_cast<float>(w - y0), a, wy);
        int xi[4];
        // xi holds sample offsets already multiplied by IN; each tap column is clamped into the
        // image, so the edge pixel repeats.
        for (int i = 0; i < 4; ++i)
            xi[i] = std::clamp(x0 - 1 + i, 0, W - 1) * IN;
        for (int k = 0; k < IN; ++k)
            v[k] = 0.0f;
        // The filter is separable: each of the four rows is filtered horizontally into h, then the
        // rows are weighted by wy.
        for (int j = 0; j < 4; ++j) {
            T const* row = img + static_cast<std::size_t>(std::clamp(y0 - 1 + j, 0, H - 1)) * stride;
            float h[IN];
            for (int k = 0; k < IN; ++k)
                h[k] =
                    wx[0] * static_cast<float>(row[xi[0] + k]) + wx[1] * static_cast<float>(row[xi[1] + k]) +
                    wx[2] * static_cast<float>(row[xi[2] + k]) + wx[3] * static_cast<float>(row[xi[3] + k]);
            for (int k = 0; k < IN; ++k)
                v[k] += wy[j] * h[k];
        }
    }
}

inline bool Inside(double x, double y, int W, int H) {
    return x >= 0.0 && x < W && y >= 0.0 && y < H; // false for NaN
}

template <class T, int IN, K KERNEL>
long long SampleRun(Source const& s, ResampleOptions const& opt, int b, int e, double const* xs,
                    double const* ys, T* outRow, std::uint8_t* painted) {
    Raster const& img = *s.image;
    T const* data = img.template Row<T>(0);
    int const W = img.Width();
    int const H = img.Height();
    std::size_t const stride = img.RowSamples();
    Layout const& L = s.layout;
    float const a = static_cast<float>(opt.cubicA);
    long long count = 0;
    float v[IN];
    for (int c = b; c < e; ++c) {
        if (painted && painted[c])
            continue;
        double const x = xs[c - b];
        double const y = ys[c - b];
        if (!Inside(x, y, W, H))
            continue;
        Sample<T, IN, KERNEL>(data, W, H, stride, x, y, a, v);
        Store<T>(outRow + static_cast<std::size_t>(c) * L.outBands, v, L);
        if (painted)
            painted[c] = 1;
        ++count;
    }
    return count;
}

#if TARVIS_IMAGING_SSE2
// Four consecutive samples as floats (the raster's slack makes the load safe
// at its last pixel).
inline __m128 Load4(std::uint8_t const* p) {
    // For a 3-band pixel the fourth lane holds the next pixel's first sample; the 3-band stores
    // never write that lane.
    int v;
    std::memcpy(&v, p, 4);
    __m128i const z = _mm_setzero_si128();
    __m128i x = _mm_cvtsi32_si128(v);
    x = _mm_unpacklo_epi8(x, z);
    x = _mm_unpacklo_epi16(x, z);
    return _mm_cvtepi32_ps(x);
}
inline __m128 Load4(std::uint16_t const* p) {
    // The 16-bit form reads 8 bytes, which are four samples, in the same way.
    long long v;
    std::memcpy(&v, p, 8);
    __m128i x = _mm_cvtsi64_si128(v);
    x = _mm_unpacklo_epi16(x, _mm_setzero_si128());
    return _mm_cvtepi32_ps(x);
}

// The packed bytes of one pixel (as Store4 makes them) into the output.
template <int FAST>
inline void StorePacked(std::uint8_t* o, int packed) {
    // The packed int holds the pixel's bytes lowest first on little-endian x86. FAST 1 writes
    // three of them, FAST 2 sets the fourth to 255 for an opaque alpha, and FAST 3 writes all
    // four.
    if constexpr (FAST == 1) {
        std::memcpy(o, &packed, 3);
    } else {
        if constexpr (FAST == 2)
            packed = static_cast<int>((static_cast<unsigned>(packed) & 0x00FFFFFFu) | 0xFF000000u);
        std::memcpy(o, &packed, 4);
    }
}

template <int FAST>
inline void Store4(std::uint8_t* o, __m128 v) {
    __m128i i = _mm_cvtps_epi32(v); // nearest, saturated below
    // packs (to signed 16 bits) and packus (to unsigned 8 bits) both saturate, so values below 0
    // become 0 and values above 255 become 255.
    i = _mm_packs_epi32(i, i);
    i = _mm_packus_epi16(i, i);
    StorePacked<FAST>(o, _mm_cvtsi128_si32(i));
}
template <int FAST>
inline void Store4(std::uint16_t* o, __m128 v) {
    // The clamp to 0..65535 is done in float because SSE2's 32-to-16-bit pack saturates only to
    // the signed range.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvtps_epi32(v));
    o[0] = static_cast<std::uint16_t>(lanes[0]);
    o[1] = static_cast<std::uint16_t>(lanes[1]);
    o[2] = static_cast<std::uint16_t>(lanes[2]);
    if constexpr (FAST == 2)
        o[3] = 65535;
    else if constexpr (FAST == 3)
        o[3] = static_cast<std::uint16_t>(lanes[3]);
}

// The vector path for three colour bands (and an alpha band) of 8 or 16 bits.
template <class T, int IN, K KERNEL, int FAST>
long long SampleRunFast(Source const& s, ResampleOptions const& opt, int b, int e, double const* xs,
                        double const* ys, T* outRow, std::uint8_t* painted) {
    Raster const& img = *s.image;
    T const* data = img.template Row<T>(0);
    int const W = img.Width();
    int const H = img.Height();
    std::size_t const stride = img.RowSamples();
    constexpr int OUT = FAST == 1 ? 3 : 4;
    float const a = static_cast<float>(opt.cubicA);
    long long count = 0;
    for (int c = b; c < e; ++c) {
        if (painted && painted[c])
            continue;
        double const x = xs[c - b];
        double const y = ys[c - b];
        if (!Inside(x, y, W, H))
            continue;
        T* o = outRow + static_cast<std::size_t>(c) * OUT;
        // Nearest copies samples unchanged, with no trip through float; FAST 2 fills the added
        // alpha with the type's largest value.
        if constexpr (KERNEL == K::Nearest) {
            T const* p = data + static_cast<std::size_t>(static_cast<int>(y)) * stride +
                         static_cast<std::size_t>(static_cast<int>(x)) * IN;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            if constexpr (FAST == 2)
                o[3] = static_cast<T>(sizeof(T) == 1 ? 255 : 65535);
            else if constexpr (FAST == 3)
                o[3] = p[3];
        } else if constexpr (KERNEL == K::Bilinear) {
            double const u = x - 0.5;
            double const w = y - 0.5;
            int const x0 = FloorAboveMinusOne(u);
            int const y0 = FloorAboveMinusOne(w);
            __m128 const fx = _mm_set1_ps(static_cast<float>(u - x0));
            __m128 const fy = _mm_set1_ps(static_cast<float>(w - y0));
            int const xa = x0 < 0 ? 0 : x0;
            int const xb = x0 + 1 >= W ? W - 1 : x0 + 1;
            int const ya = y0 < 0 ? 0 : y0;
            int const yb = y0 + 1 >= H ? H - 1 : y0 + 1;
            T const* r0 = data + static_cast<std::size_t>(ya) * stride;
            T const* r1 = data + static_cast<std::size_t>(yb) * stride;
            __m128 const p00 = Load4(r0 + static_cast<std::size_t>(xa) * IN);
            __m128 const p01 = Load4(r0 + static_cast<std::size_t>(xb) * IN);
            __m128 const p10 = Load4(r1 + static_cast<std::size_t>(xa) * IN);
            __m128 const p11 = Load4(r1 + static_cast<std::size_t>(xb) * IN);
            // Interpolates along x in both rows, then along y, with one lane per band.
            __m128 const top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), fx));
            __m128 const bottom = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), fx));
            Store4<FAST>(o, _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy)));
        } else {
            double const u = x - 0.5;
            double const w = y - 0.5;
            int const x0 = FloorAboveMinusOne(u);
            int const y0 = FloorAboveMinusOne(w);
            float wx[4];
            float wy[4];
            CubicWeights(static_cast<float>(u - x0), a, wx);
            CubicWeights(static_cast<float>(w - y0), a, wy);
            std::size_t xi[4];
            for (int i = 0; i < 4; ++i)
                xi[i] = static_cast<std::size_t>(std::clamp(x0 - 1 + i, 0, W - 1)) * IN;
            __m128 const w0 = _mm_set1_ps(wx[0]);
            __m128 const w1 = _mm_set1_ps(wx[1]);
            __m128 const w2 = _mm_set1_ps(wx[2]);
            __m128 const w3 = _mm_set1_ps(wx[3]);
            __m128 v = _mm_setzero_ps();
            for (int j = 0; j < 4; ++j) {
                T const* row = data + static_cast<std::size_t>(std::clamp(y0 - 1 + j, 0, H - 1)) * stride;
                __m128 h = _mm_mul_ps(w0, Load4(row + xi[0]));
                h = _mm_add_ps(h, _mm_mul_ps(w1, Load4(row + xi[1])));
                h = _mm_add_ps(h, _mm_mul_ps(w2, Load4(row + xi[2])));
                h = _mm_add_ps(h, _mm_mul_ps(w3, Load4(row + xi[3])));
                v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy[j]), h));
            }
            Store4<FAST>(o, v);
        }
        if (painted)
            painted[c] = 1;
        ++count;
    }
    return count;
}

// The cell (left and upper tap) and offsets of bilinear sampling for n
// positions, two at a time; the same figures as FloorAboveMinusOne and the
// float conversion give one by one. Positions are first held within
// [-1, size] (NaN: -1) so that every conversion is defined; inside the image
// that changes nothing.
inline void BilinearCells(double const* xs, double const* ys, int n, int W, int H, int* xi, int* yi,
                          float* fx, float* fy) {
    __m128d const half = _mm_set1_pd(0.5);
    __m128d const one = _mm_set1_pd(1.0);
    __m128d const low = _mm_set1_pd(-1.0);
    __m128d const highX = _mm_set1_pd(W);
    __m128d const highY = _mm_set1_pd(H);
    __m128i const ones = _mm_set1_epi32(1);
    int i = 0;
    // Handles two positions per step; an odd last position goes through the scalar loop below,
    // which applies the same clamp.
    for (; i + 2 <= n; i += 2) {
        // maxpd gives its second operand when the first is NaN.
        __m128d const u = _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_loadu_pd(xs + i), half), low), highX);
        __m128d const w = _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_loadu_pd(ys + i), half), low), highY);
        // Adding 1, truncating and subtracting 1 is FloorAboveMinusOne in vector form; the clamp
        // keeps u at -1 or above, where that holds.
        __m128i const x0 = _mm_sub_epi32(_mm_cvttpd_epi32(_mm_add_pd(u, one)), ones);
        __m128i const y0 = _mm_sub_epi32(_mm_cvttpd_epi32(_mm_add_pd(w, one)), ones);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(xi + i), x0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(yi + i), y0);
        // The offsets are computed in double and then narrowed, as the scalar loop does, so both
        // give the same floats.
        __m128 const ffx = _mm_cvtpd_ps(_mm_sub_pd(u, _mm_cvtepi32_pd(x0)));
        __m128 const ffy = _mm_cvtpd_ps(_mm_sub_pd(w, _mm_cvtepi32_pd(y0)));
        _mm_storel_pi(reinterpret_cast<__m64*>(fx + i), ffx);
        _mm_storel_pi(reinterpret_cast<__m64*>(fy + i), ffy);
    }
    for (; i < n; ++i) {
        double const u = std::min(std::max(xs[i] - 0.5, -1.0), static_cast<double>(W));
        double const w = std::min(std::max(ys[i] - 0.5, -1.0), static_cast<double>(H));
        xi[i] = FloorAboveMinusOne(u);
        yi[i] = FloorAboveMinusOne(w);
        fx[i] = static_cast<float>(u - xi[i]);
        fy[i] = static_cast<float>(w - yi[i]);
    }
}

// Whether the four bilinear taps of cell (x0, y0) lie inside a W x H image.
inline bool InteriorCell(int x0, int y0, int W, int H) {
    // The unsigned casts turn a negative cell into a large value, so one compare checks both ends:
    // x0 must lie in 0..W-2 so that x0+1 is a column too. An image one pixel wide or high has no
    // interior cells.
    return static_cast<unsigned>(x0) < static_cast<unsigned>(W - 1) &&
           static_cast<unsigned>(y0) < static_cast<unsigned>(H - 1);
}

// One bilinear pixel of three colour bands (and alpha) of 8 bits: inside the
// image one 8-byte load per row holds both pixels of the row (the slack covers
// the bytes beyond the last pixel); at the edges the taps are clamped.
template <int IN, int FAST>
inline void BilinearPixel8(std::uint8_t const* data, std::size_t stride, int W, int H, int x0, int y0,
                           float fxs, float fys, std::uint8_t* o) {
    __m128i const z = _mm_setzero_si128();
    __m128 const fx = _mm_set1_ps(fxs);
    __m128 const fy = _mm_set1_ps(fys);
    __m128 p00, p01, p10, p11;
    // One 8-byte load holds pixels x0 and x0+1 of a row (6 bytes for 3 bands, 8 for 4). After
    // widening to 16 bits, a shift by 2*IN bytes brings the right pixel to the bottom.
    if (InteriorCell(x0, y0, W, H)) {
        std::uint8_t const* q =
            data + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * IN;
        __m128i const t16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(q)), z);
        __m128i const b16 =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(q + stride)), z);
        p00 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(t16, z));
        p01 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(t16, 2 * IN), z));
        p10 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(b16, z));
        p11 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(b16, 2 * IN), z));
    } else {
        // At the edges the taps are clamped exactly as in Sample, so this path and the scalar one
        // agree.
        int const xa = x0 < 0 ? 0 : x0;
        int const xb = x0 + 1 >= W ? W - 1 : x0 + 1;
        int const ya = y0 < 0 ? 0 : y0;
        int const yb = y0 + 1 >= H ? H - 1 : y0 + 1;
        std::uint8_t const* r0 = data + static_cast<std::size_t>(ya) * stride;
        std::uint8_t const* r1 = data + static_cast<std::size_t>(yb) * stride;
        p00 = Load4(r0 + static_cast<std::size_t>(xa) * IN);
        p01 = Load4(r0 + static_cast<std::size_t>(xb) * IN);
        p10 = Load4(r1 + static_cast<std::size_t>(xa) * IN);
        p11 = Load4(r1 + static_cast<std::size_t>(xb) * IN);
    }
    __m128 const top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), fx));
    __m128 const bottom = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), fx));
    Store4<FAST>(o, _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy)));
}

// What the 8-bit colour runs share: the image, and the cells and offsets of a
// chunk of positions found together.
struct Run8 {
    // Chunk caps how many positions have their cells found in one go; the arrays are sized by it
    // and aligned for vector stores.
    static constexpr int Chunk = 128;
    explicit Run8(Raster const& img)
        : data(img.Row<std::uint8_t>(0)), W(img.Width()), H(img.Height()), stride(img.RowSamples()) {}
    std::uint8_t const* data;
    int W;
    int H;
    std::size_t stride;
    alignas(16) int xi[Chunk];
    alignas(16) int yi[Chunk];
    alignas(16) float fx[Chunk];
    alignas(16) float fy[Chunk];
};

// Bilinear sampling of three colour bands (and alpha) of 8 bits: the cells of
// a run of positions are found together, then each pixel is sampled.
template <int IN, int FAST>
long long BilinearRunFast8(Source const& s, int b, int e, double const* xs, double const* ys,
                           std::uint8_t* outRow, std::uint8_t* painted) {
    Run8 run(*s.image);
    constexpr int OUT = FAST == 1 ? 3 : 4;
    long long count = 0;
    for (int c0 = b; c0 < e; c0 += Run8::Chunk) {
        int const n = std::min(Run8::Chunk, e - c0);
        double const* cx = xs + (c0 - b);
        double const* cy = ys + (c0 - b);
        // Cells are found for every position in the chunk, including those outside the image or
        // already painted; the loop below skips those.
        BilinearCells(cx, cy, n, run.W, run.H, run.xi, run.yi, run.fx, run.fy);
        for (int i = 0; i < n; ++i) {
            int const c = c0 + i;
            if ((painted && painted[c]) || !Inside(cx[i], cy[i], run.W, run.H))
                continue;
            BilinearPixel8<IN, FAST>(run.data, run.stride, run.W, run.H, run.xi[i], run.yi[i], run.fx[i],
                                     run.fy[i], outRow + static_cast<std::size_t>(c) * OUT);
            if (painted)
                painted[c] = 1;
            ++count;
        }
    }
    return count;
}

// BilinearCells with AVX2, four positions at a time, the same figures; also
// whether each position lies inside the image (as Inside).
__attribute__((target("avx2"))) inline void BilinearCellsAvx2(double const* xs, double const* ys, int n,
                                                              int W, int H, int* xi, int* yi, float* fx,
                                                              float* fy, std::uint8_t* inside) {
    __m256d const half = _mm256_set1_pd(0.5);
    __m256d const one = _mm256_set1_pd(1.0);
    __m256d const zero = _mm256_setzero_pd();
    __m256d const low = _mm256_set1_pd(-1.0);
    __m256d const highX = _mm256_set1_pd(W);
    __m256d const highY = _mm256_set1_pd(H);
    __m128i const ones = _mm_set1_epi32(1);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d const x = _mm256_loadu_pd(xs + i);
        __m256d const y = _mm256_loadu_pd(ys + i);
        __m256d const u = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(x, half), low), highX);
        __m256d const w = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(y, half), low), highY);
        __m128i const x0 = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(u, one)), ones);
        __m128i const y0 = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(w, one)), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xi + i), x0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yi + i), y0);
        _mm_storeu_ps(fx + i, _mm256_cvtpd_ps(_mm256_sub_pd(u, _mm256_cvtepi32_pd(x0))));
        _mm_storeu_ps(fy + i, _mm256_cvtpd_ps(_mm256_sub_pd(w, _mm256_cvtepi32_pd(y0))));
        // The inside test uses the unclamped positions with ordered comparisons, so NaN lanes
        // count as outside, as in Inside.
        __m256d const in = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GE_OQ), _mm256_cmp_pd(x, highX, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, highY, _CMP_LT_OQ)));
        int const m = _mm256_movemask_pd(in);
        for (int k = 0; k < 4; ++k)
            inside[i + k] = static_cast<std::uint8_t>(m >> k & 1);
    }
    // The last one to three positions go through BilinearCells and Inside one by one.
    if (i < n) {
        BilinearCells(xs + i, ys + i, n - i, W, H, xi + i, yi + i, fx + i, fy + i);
        for (; i < n; ++i)
            inside[i] = Inside(xs[i], ys[i], W, H);
    }
}

// The same with AVX2, two output pixels at a time where both lie inside the
// image and need no clamping: eight float lanes hold the first pixel's four
// samples, then the second's. The operations and their order are those of
// BilinearPixel8 (no fused multiply-add), so the bytes are the same.
template <int IN, int FAST>
__attribute__((target("avx2"))) long long BilinearRunAvx2(Source const& s, int b, int e, double const* xs,
                                                          double const* ys, std::uint8_t* outRow,
                                                          std::uint8_t* painted) {
    Run8 run(*s.image);
    constexpr int OUT = FAST == 1 ? 3 : 4;
    std::uint8_t inside[Run8::Chunk];
    long long count = 0;
    for (int c0 = b; c0 < e; c0 += Run8::Chunk) {
        int const n = std::min(Run8::Chunk, e - c0);
        BilinearCellsAvx2(xs + (c0 - b), ys + (c0 - b), n, run.W, run.H, run.xi, run.yi, run.fx, run.fy,
                          inside);
        // A position is usable when it lies inside the image and no earlier source has painted it.
        auto usable = [&](int i) { return inside[i] && !(painted && painted[c0 + i]); };
        int i = 0;
        while (i < n) {
            int const c = c0 + i;
            if (!usable(i)) {
                ++i;
                continue;
            }
            // A pair needs both pixels usable and both cells interior, because the pair path loads
            // without clamping; otherwise a single pixel goes through BilinearPixel8.
            if (i + 1 < n && usable(i + 1) && InteriorCell(run.xi[i], run.yi[i], run.W, run.H) &&
                InteriorCell(run.xi[i + 1], run.yi[i + 1], run.W, run.H)) {
                std::uint8_t const* qa = run.data + static_cast<std::size_t>(run.yi[i]) * run.stride +
                                         static_cast<std::size_t>(run.xi[i]) * IN;
                std::uint8_t const* qb = run.data + static_cast<std::size_t>(run.yi[i + 1]) * run.stride +
                                         static_cast<std::size_t>(run.xi[i + 1]) * IN;
                __m128i const ta = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(qa));
                __m128i const ba = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(qa + run.stride));
                __m128i const tb = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(qb));
                __m128i const bb = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(qb + run.stride));
                // The left pixels of both cells side by side, then the right ones.
                __m256 const p00 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpacklo_epi32(ta, tb)));
                __m256 const p01 = _mm256_cvtepi32_ps(
                    _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_srli_si128(ta, IN), _mm_srli_si128(tb, IN))));
                __m256 const p10 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpacklo_epi32(ba, bb)));
                __m256 const p11 = _mm256_cvtepi32_ps(
                    _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_srli_si128(ba, IN), _mm_srli_si128(bb, IN))));
                __m256 const fx = _mm256_setr_m128(_mm_set1_ps(run.fx[i]), _mm_set1_ps(run.fx[i + 1]));
                __m256 const fy = _mm256_setr_m128(_mm_set1_ps(run.fy[i]), _mm_set1_ps(run.fy[i + 1]));
                __m256 const top = _mm256_add_ps(p00, _mm256_mul_ps(_mm256_sub_ps(p01, p00), fx));
                __m256 const bottom = _mm256_add_ps(p10, _mm256_mul_ps(_mm256_sub_ps(p11, p10), fx));
                __m256 const v = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), fy));
                __m256i const i32 = _mm256_cvtps_epi32(v);
                // The packs work within each 128-bit half, so the low half's first dword holds
                // pixel a's bytes and the high half's holds pixel b's.
                __m256i const i16 = _mm256_packs_epi32(i32, i32);
                __m256i const u8 = _mm256_packus_epi16(i16, i16);
                std::uint8_t* o = outRow + static_cast<std::size_t>(c) * OUT;
                StorePacked<FAST>(o, _mm_cvtsi128_si32(_mm256_castsi256_si128(u8)));
                StorePacked<FAST>(o + OUT, _mm_cvtsi128_si32(_mm256_extracti128_si256(u8, 1)));
                if (painted)
                    painted[c] = painted[c + 1] = 1;
                count += 2;
                i += 2;
                continue;
            }
            BilinearPixel8<IN, FAST>(run.data, run.stride, run.W, run.H, run.xi[i], run.yi[i], run.fx[i],
                                     run.fy[i], outRow + static_cast<std::size_t>(c) * OUT);
            if (painted)
                painted[c] = 1;
            ++count;
            ++i;
        }
    }
    return count;
}

// Cubic convolution of three colour bands (and alpha) of 8 bits: the cells of
// a run of positions are found together (the cell of the bilinear taps is the
// second of the four cubic taps), and inside the image two 8-byte loads per
// row hold its four pixels.
template <int IN, int FAST>
long long CubicRunFast8(Source const& s, float a, int b, int e, double const* xs, double const* ys,
                        std::uint8_t* outRow, std::uint8_t* painted) {
    Run8 run(*s.image);
    constexpr int OUT = FAST == 1 ? 3 : 4;
    __m128i const z = _mm_setzero_si128();
    long long count = 0;
    for (int c0 = b; c0 < e; c0 += Run8::Chunk) {
        int const n = std::min(Run8::Chunk, e - c0);
        double const* cx = xs + (c0 - b);
        double const* cy = ys + (c0 - b);
        // The bilinear cell x0 is the second cubic tap, so the taps span columns x0-1..x0+2 and
        // rows y0-1..y0+2, and fx and fy serve as the cubic offsets.
        BilinearCells(cx, cy, n, run.W, run.H, run.xi, run.yi, run.fx, run.fy);
        for (int i = 0; i < n; ++i) {
            int const c = c0 + i;
            if (painted && painted[c])
                continue;
            if (!Inside(cx[i], cy[i], run.W, run.H))
                continue;
            int const x0 = run.xi[i];
            int const y0 = run.yi[i];
            float wx[4];
            float wy[4];
            CubicWeights(run.fx[i], a, wx);
            CubicWeights(run.fy[i], a, wy);
            __m128 const w0 = _mm_set1_ps(wx[0]);
            __m128 const w1 = _mm_set1_ps(wx[1]);
            __m128 const w2 = _mm_set1_ps(wx[2]);
            __m128 const w3 = _mm_set1_ps(wx[3]);
            __m128 v = _mm_setzero_ps();
            // When all 16 taps lie inside, two 8-byte loads per row, at x0-1 and at x0+1, each
            // hold two neighbouring pixels; otherwise each tap is clamped into the image.
            if (x0 >= 1 && x0 + 2 < run.W && y0 >= 1 && y0 + 2 < run.H) {
                std::uint8_t const* q = run.data + static_cast<std::size_t>(y0 - 1) * run.stride +
                                        static_cast<std::size_t>(x0 - 1) * IN;
                for (int j = 0; j < 4; ++j, q += run.stride) {
                    __m128i const l16 =
                        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(q)), z);
                    __m128i const r16 =
                        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(q + 2 * IN)), z);
                    __m128 h = _mm_mul_ps(w0, _mm_cvtepi32_ps(_mm_unpacklo_epi16(l16, z)));
                    h = _mm_add_ps(
                        h,
                        _mm_mul_ps(w1, _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(l16, 2 * IN), z))));
                    h = _mm_add_ps(h, _mm_mul_ps(w2, _mm_cvtepi32_ps(_mm_unpacklo_epi16(r16, z))));
                    h = _mm_add_ps(
                        h,
                        _mm_mul_ps(w3, _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(r16, 2 * IN), z))));
                    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy[j]), h));
                }
            } else {
                std::size_t xo[4];
                for (int k = 0; k < 4; ++k)
                    xo[k] = static_cast<std::size_t>(std::clamp(x0 - 1 + k, 0, run.W - 1)) * IN;
                for (int j = 0; j < 4; ++j) {
                    std::uint8_t const* row =
                        run.data +
                        static_cast<std::size_t>(std::clamp(y0 - 1 + j, 0, run.H - 1)) * run.stride;
                    __m128 h = _mm_mul_ps(w0, Load4(row + xo[0]));
                    h = _mm_add_ps(h, _mm_mul_ps(w1, Load4(row + xo[1])));
                    h = _mm_add_ps(h, _mm_mul_ps(w2, Load4(row + xo[2])));
                    h = _mm_add_ps(h, _mm_mul_ps(w3, Load4(row + xo[3])));
                    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wy[j]), h));
                }
            }
            Store4<FAST>(outRow + static_cast<std::size_t>(c) * OUT, v);
            if (painted)
                painted[c] = 1;
            ++count;
        }
    }
    return count;
}

// Calls run with the output layout (Layout::fast: 1, 2 or 3) as a constant.
template <class Run>
long long WithLayout(int fast, Run&& run) {
    // Called only with fast 1, 2 or 3, so every value other than 1 and 2 goes to 3.
    switch (fast) {
    case 1:
        return run(std::integral_constant<int, 1>{});
    case 2:
        return run(std::integral_constant<int, 2>{});
    default:
        return run(std::integral_constant<int, 3>{});
    }
}

template <class T, int IN, K KERNEL>
long long RunFast(Source const& s, ResampleOptions const& opt, int b, int e, double const* xs,
                  double const* ys, T* outRow, std::uint8_t* painted) {
    return WithLayout(s.layout.fast, [&](auto layout) {
        constexpr int FAST = decltype(layout)::value;
        // 8-bit bilinear and cubic take the chunked paths, bilinear with AVX2 when allowed; 16-bit
        // samples and nearest go through SampleRunFast.
        if constexpr (KERNEL == K::Bilinear && sizeof(T) == 1) {
            if (s.avx2)
                return BilinearRunAvx2<IN, FAST>(s, b, e, xs, ys, outRow, painted);
            return BilinearRunFast8<IN, FAST>(s, b, e, xs, ys, outRow, painted);
        } else if constexpr (KERNEL == K::Cubic && sizeof(T) == 1) {
            return CubicRunFast8<IN, FAST>(s, static_cast<float>(opt.cubicA), b, e, xs, ys, outRow, painted);
        } else {
            return SampleRunFast<T, IN, KERNEL, FAST>(s, opt, b, e, xs, ys, outRow, painted);
        }
    });
}
#endif

// Area averaging: the mean of n x n nearest samples spread over each pixel.
template <class T, int IN>
long long SampleAreaRun(Source const& s, int r, int b, int e, int n, T* outRow, std::uint8_t* painted) {
    // A pixel is painted only when its centre maps inside the image. Its n x n sub-positions,
    // spaced 1/n apart and starting half a step in, are each mapped and read by nearest, and only
    // those inside count in the mean. Example: n = 3 samples at offsets 1/6, 1/2 and 5/6 in each
    // direction.
    Raster const& img = *s.image;
    T const* data = img.template Row<T>(0);
    int const W = img.Width();
    int const H = img.Height();
    std::size_t const stride = img.RowSamples();
    Layout const& L = s.layout;
    Homography const& h = s.h;
    double const step = 1.0 / n;
    long long count = 0;
    for (int c = b; c < e; ++c) {
        if (painted && painted[c])
            continue;
        double cx;
        double cy;
        if (!h.Apply(c + 0.5, r + 0.5, &cx, &cy) || !Inside(cx, cy, W, H))
            continue;
        float sum[IN] = {};
        int taken = 0;
        for (int j = 0; j < n; ++j) {
            double const yy = r + (j + 0.5) * step;
            for (int i = 0; i < n; ++i) {
                double sx;
                double sy;
                if (!h.Apply(c + (i + 0.5) * step, yy, &sx, &sy) || !Inside(sx, sy, W, H))
                    continue;
                T const* p = data + static_cast<std::size_t>(static_cast<int>(sy)) * stride +
                             static_cast<std::size_t>(static_cast<int>(sx)) * IN;
                for (int k = 0; k < IN; ++k)
                    sum[k] += static_cast<float>(p[k]);
                ++taken;
            }
        }
        float v[IN];
        // taken counts only the sub-samples that lie inside the image.
        float const inv = 1.0f / static_cast<float>(taken);
        for (int k = 0; k < IN; ++k)
            v[k] = sum[k] * inv;
        Store<T>(outRow + static_cast<std::size_t>(c) * L.outBands, v, L);
        if (painted)
            painted[c] = 1;
        ++count;
    }
    return count;
}

template <class T, int IN>
long long Dispatch(Source const& s, ResampleOptions const& opt, int r, int b, int e, int areaN, Scratch& sc,
                   T* outRow, std::uint8_t* painted) {
    // Averaging replaces the chosen kernel whenever the row's grid is above 1.
    if (areaN > 1)
        return SampleAreaRun<T, IN>(s, r, b, e, areaN, outRow, painted);
    Positions(s.h, r, b, e, sc.x.data(), sc.y.data());
#if TARVIS_IMAGING_SSE2
    // The vector paths need at least three input bands and a Layout with fast set; everything
    // else, and builds without SSE2, take SampleRun.
    if constexpr (IN >= 3) {
        if (s.layout.fast != 0) {
            switch (opt.kernel) {
            case Resampling::Nearest:
                return RunFast<T, IN, K::Nearest>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
            case Resampling::Bilinear:
                return RunFast<T, IN, K::Bilinear>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
            case Resampling::Cubic:
                return RunFast<T, IN, K::Cubic>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
            }
        }
    }
#endif
    switch (opt.kernel) {
    case Resampling::Nearest:
        return SampleRun<T, IN, K::Nearest>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
    case Resampling::Bilinear:
        return SampleRun<T, IN, K::Bilinear>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
    case Resampling::Cubic:
        return SampleRun<T, IN, K::Cubic>(s, opt, b, e, sc.x.data(), sc.y.data(), outRow, painted);
    }
    // Reached only for a kernel value outside the enumeration.
    return 0;
}

// Input pixels per output pixel at (x, y): the longer of the images of the
// output pixel's sides.
double LocalScale(Homography const& h, double x, double y) {
    // The lengths of (j[0], j[2]) and (j[1], j[3]) measure how far one output pixel step moves in
    // the image; a non-finite result counts as 1.
    auto const j = h.Jacobian(x, y);
    double const sx = std::hypot(j[0], j[2]);
    double const sy = std::hypot(j[1], j[3]);
    double const s = std::max(sx, sy);
    return std::isfinite(s) ? s : 1.0;
}

// The row's area-averaging grid: 1 (no averaging) unless the output is smaller
// than the input somewhere on the row's spans.
int AreaGrid(Homography const& h, int r, std::vector<Span> const& spans) {
    // The scale is sampled at three points of each span, its two end pixels and its middle, and
    // the largest value wins.
    double s = 0.0;
    double const y = r + 0.5;
    for (Span const& sp : spans) {
        s = std::max(s, LocalScale(h, sp.begin + 0.5, y));
        s = std::max(s, LocalScale(h, sp.end - 0.5, y));
        s = std::max(s, LocalScale(h, 0.5 * (sp.begin + sp.end), y));
    }
    if (!(s > 1.0))
        return 1;
    // The grid is the scale rounded up and capped at 64: s = 2.3 gives 3, and the 1e-9 keeps a
    // scale that is 2 up to rounding at 2.
    return static_cast<int>(std::min(64.0, std::ceil(s - 1e-9)));
}

struct Job {
    std::vector<Source> sources;
    Raster* out = nullptr;
    ResampleOptions const* opt = nullptr;
    int outBands = 0;
    int outAlpha = -1;
    int fill = 0; // the value of unpainted colour samples
    // One span covering the whole row, used for sources without a coverage.
    std::vector<Span> fullRow;
};

template <class T>
long long ProcessRow(Job const& job, int r, Scratch& sc) {
    Raster& out = *job.out;
    int const W = out.Width();
    T* row = out.template Row<T>(r);
    // The whole row, slack included, starts at 0, so unpainted pixels get zero alpha (transparent)
    // and, without nodata, zero colour.
    std::fill(row, row + out.RowSamples(), static_cast<T>(0));
    // With nodata, unpainted colour samples take the nodata value instead, while alpha stays 0.
    if (job.fill != 0)
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < job.outBands; ++k)
                if (k != job.outAlpha)
                    row[static_cast<std::size_t>(c) * job.outBands + k] = static_cast<T>(job.fill);
    std::uint8_t* painted = nullptr;
    // The mask is needed only with several sources, where the first source to paint a pixel keeps
    // it and later ones skip it; with one source no mask is kept.
    if (job.sources.size() > 1) {
        std::fill(sc.painted.begin(), sc.painted.end(), 0);
        painted = sc.painted.data();
    }
    long long count = 0;
    for (Source const& s : job.sources) {
        std::vector<Span> const& spans = s.coverage ? s.coverage->Row(r) : job.fullRow;
        if (spans.empty())
            continue;
        // The area grid is found once per row and source, from all of its spans, so every span in
        // the row uses the same grid.
        int const areaN = job.opt->antialias ? AreaGrid(s.h, r, spans) : 1;
        for (Span const& sp : spans) {
            // Spans are cut to [0, W), and a span left empty or lying outside the row is skipped.
            int const b = std::max(0, sp.begin);
            int const e = std::min(W, sp.end);
            if (b >= e)
                continue;
            // The band count selects the template; any count other than 1, 2 or 3 is handled as 4.
            switch (s.layout.inBands) {
            case 1:
                count += Dispatch<T, 1>(s, *job.opt, r, b, e, areaN, sc, row, painted);
                break;
            case 2:
                count += Dispatch<T, 2>(s, *job.opt, r, b, e, areaN, sc, row, painted);
                break;
            case 3:
                count += Dispatch<T, 3>(s, *job.opt, r, b, e, areaN, sc, row, painted);
                break;
            default:
                count += Dispatch<T, 4>(s, *job.opt, r, b, e, areaN, sc, row, painted);
                break;
            }
        }
    }
    return count;
}

bool Fail(std::string* error, std::string const& message) {
    if (error)
        *error = message;
    return false;
}

// AVX2 where the processor has it, unless TARVIS_IMAGING_SIMD=sse2 asks for
// the SSE2 paths alone (the output is the same either way).
bool UseAvx2() {
#if TARVIS_IMAGING_SSE2
    // __builtin_cpu_supports checks the running processor, so one binary also runs on processors
    // without AVX2.
    char const* simd = std::getenv("TARVIS_IMAGING_SIMD");
    if (simd && std::string_view(simd) == "sse2")
        return false;
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

bool Paint(std::vector<PaintSource> const& sources, Raster* output, ResampleOptions const& options,
           std::string* error, PaintStats* stats) {
    auto const t0 = std::chrono::steady_clock::now();
    if (!output || output->IsEmpty())
        return Fail(error, "no output raster");
    Raster& out = *output;
    Job job;
    job.out = &out;
    job.opt = &options;
    job.outBands = out.Bands();
    job.outAlpha = out.AlphaBand();
    if (job.outAlpha >= out.Bands())
        return Fail(error, "the output's alpha band does not exist");
    int const outColour = out.Bands() - (job.outAlpha >= 0 ? 1 : 0);
    int noData = -1;
    int noDataMove = 0;
    // Nodata applies only when the output has no alpha band. It is clamped into the sample range
    // and then sets the direction of noDataMove: with 8 bits, 0 gives +1 and 255 gives -1.
    if (job.outAlpha < 0 && out.NoData()) {
        noData = std::clamp(*out.NoData(), 0, out.MaxValue());
        noDataMove = noData <= out.MaxValue() / 2 ? 1 : -1;
        job.fill = noData;
    }
    job.fullRow.push_back({0, out.Width()});
    // The processor is checked once per call rather than per pixel.
    bool const avx2 = UseAvx2();
    for (PaintSource const& ps : sources) {
        if (!ps.image || ps.image->IsEmpty())
            return Fail(error, "a plane has no image");
        // Samples are copied without conversion, so a source's sample type must equal the
        // output's.
        if (ps.image->Type() != out.Type())
            return Fail(error, std::string("a ") + SampleTypeName(ps.image->Type()) +
                                   " image cannot be painted into a " + SampleTypeName(out.Type()) +
                                   " raster");
        if (ps.coverage && (ps.coverage->Width() != out.Width() || ps.coverage->Height() != out.Height()))
            return Fail(error, "a plane's clipping does not match the raster size");
        Source s;
        s.avx2 = avx2;
        s.image = ps.image;
        s.h = ps.outputToImage;
        s.coverage = ps.coverage;
        Layout& L = s.layout;
        L.inBands = ps.image->Bands();
        L.inAlpha = ps.image->AlphaBand();
        L.inColour = L.inBands - (L.inAlpha >= 0 ? 1 : 0);
        L.outBands = out.Bands();
        L.outColour = outColour;
        L.outAlpha = job.outAlpha;
        L.maxValue = out.MaxValue();
        L.noData = noData;
        L.noDataMove = noDataMove;
        // Fast layouts need three colour bands in and out and no nodata shift. Alpha must be the
        // last band, so an arrangement such as alpha first stays on the scalar path.
        if (L.inColour == 3 && L.outColour == 3 && L.noDataMove == 0) {
            if (L.inBands == 3 && L.outBands == 3 && L.outAlpha < 0)
                L.fast = 1;
            else if (L.inBands == 3 && L.outBands == 4 && L.outAlpha == 3)
                L.fast = 2;
            else if (L.inBands == 4 && L.inAlpha == 3 && L.outBands == 4 && L.outAlpha == 3)
                L.fast = 3;
        }
        // A single colour band can fill any number of output colour bands; otherwise the source
        // needs at least as many colour bands as the output. RGB cannot fill four colour bands,
        // but it can fill one grey band, which then takes its first band.
        if (L.inColour != 1 && L.inColour < outColour)
            return Fail(error, "an image of " + std::to_string(L.inColour) + " colour bands cannot fill " +
                                   std::to_string(outColour) + " output bands");
        bool finite = true;
        // A non-finite matrix entry is refused before any row is painted.
        for (double v : s.h.m)
            finite = finite && std::isfinite(v);
        if (!finite)
            return Fail(error, "a plane's pixel mapping is not finite");
        job.sources.push_back(s);
    }

    int const H = out.Height();
    int const W = out.Width();
    // Example: 1000 rows with rowsPerBand 64 make 16 bands, the last of 40 rows; no more threads
    // run than there are bands.
    int const band = std::max(1, options.rowsPerBand);
    int const bandCount = (H + band - 1) / band;
    int const threads = std::min(EffectiveThreads(options.threads), bandCount);

    // Every worker makes its own Scratch, sized to the output width.
    auto makeScratch = [&] {
        Scratch sc;
        sc.x.resize(static_cast<std::size_t>(W));
        sc.y.resize(static_cast<std::size_t>(W));
        sc.painted.resize(static_cast<std::size_t>(W));
        return sc;
    };
    auto runBand = [&](int bi, Scratch& sc) {
        long long n = 0;
        int const r1 = std::min(H, (bi + 1) * band);
        for (int r = bi * band; r < r1; ++r)
            n += out.Type() == SampleType::UInt8 ? ProcessRow<std::uint8_t>(job, r, sc)
                                                 : ProcessRow<std::uint16_t>(job, r, sc);
        return n;
    };

    long long painted = 0;
    bool cancelled = false;
    // On one thread, progress is reported after each band, and a refusal stops before the next
    // band starts.
    if (threads <= 1) {
        Scratch sc = makeScratch();
        for (int bi = 0; bi < bandCount; ++bi) {
            painted += runBand(bi, sc);
            if (!Report(options.progress, static_cast<double>(bi + 1) / bandCount, options.progressMessage)) {
                cancelled = true;
                break;
            }
        }
    } else {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
        std::atomic<long long> total{0};
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                Scratch sc = makeScratch();
                long long n = 0;
                for (int bi = next++; bi < bandCount && !stop; bi = next++) {
                    n += runBand(bi, sc);
                    // done counts finished bands for progress, and the notify wakes the waiting
                    // caller early.
                    ++done;
                    cv.notify_one();
                }
                // Each worker adds its count to the total once, and the last notify, under the
                // mutex, wakes the caller after the worker is through.
                total += n;
                std::lock_guard lock(mutex);
                cv.notify_one();
            });
        // Progress from the calling thread only.
        for (;;) {
            std::unique_lock lock(mutex);
            // The wait ends at a notify or after 100 ms, so progress is reported at least that
            // often, and a spurious wakeup does no harm.
            cv.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            int const d = done;
            if (!stop &&
                !Report(options.progress, static_cast<double>(d) / bandCount, options.progressMessage)) {
                stop = true;
                cancelled = true;
            }
            // The loop ends once every band is done or a cancel was requested; the workers then
            // finish only the bands they have already taken.
            if (d >= bandCount || (stop && next >= bandCount) || stop)
                break;
        }
        // A jthread joins when it is destroyed, so total is complete after this line.
        workers.clear(); // joins
        painted = total;
        if (!cancelled && done < bandCount)
            cancelled = true;
    }
    // Stats are filled even for a cancelled run, with the pixels painted up to that point.
    if (stats) {
        stats->paintedPixels = painted;
        stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stats->threads = std::max(1, threads);
    }
    if (cancelled)
        return Fail(error, "resampling cancelled");
    return true;
}

bool Resample(Raster const& input, Homography const& outputToImage, Raster* output,
              ResampleOptions const& options, std::string* error, Coverage const* coverage,
              PaintStats* stats) {
    // Paints a single source through Paint; a null coverage lets it paint the whole output.
    PaintSource s;
    s.image = &input;
    s.outputToImage = outputToImage;
    s.coverage = coverage;
    return Paint({s}, output, options, error, stats);
}

} // namespace tarvis
