// The imaging layer's speed and memory on one 6000 x 4000 RGB 8-bit image.
//
// BM_WarpBesideOpenCV: the resampler beside OpenCV's warpPerspective with the
// same homography, nearest, bilinear and cubic at 1 and 2 threads. Each round
// runs both, in turns first, so that a change of the machine's load hits both
// alike; the counters give the best and the median of the rounds in
// milliseconds, the ratio Tarvis / OpenCV (below 1: Tarvis is faster) of the
// best times and the median of the rounds' ratios, and the largest and mean
// sample difference of the two outputs away from the image edges. The cubic
// kernel takes OpenCV's parameter (-0.75) here, so that the outputs differ only
// by OpenCV's positions in steps of 1/32 pixel and its integer weights.
//
// BM_RectifyEndToEnd: `tarvis rectify` as a program on that image (an
// uncompressed TIFF) into a tiled DEFLATE GeoTIFF: seconds of reading,
// resampling and writing as the program reports them, and its peak resident
// memory against the goal of input + output + 64 MiB.
#include "ImagingRekt.h"
#include "model/KaPhoto.h"
#include "project/KaProject.h"
#include "rekt/KaRektTrafo.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace tarvis;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int W = 6000;
constexpr int H = 4000;
// Rounds of each comparison and runs of the program.
constexpr int Rounds = 5;

// A textured RGB test image: gradients, stripes and fine detail.
Raster const& Source() {
    static Raster const image = [] {
        Raster r;
        std::string error;
        r.Allocate(W, H, 3, SampleType::UInt8, false, &error);
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = r.Row<std::uint8_t>(y);
            for (int x = 0; x < W; ++x) {
                row[3 * x + 0] = static_cast<std::uint8_t>((x / 7 + y / 5) * 3);
                row[3 * x + 1] =
                    static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013));
                row[3 * x + 2] = static_cast<std::uint8_t>((x * y) >> 9);
            }
        }
        return r;
    }();
    return image;
}

// Output pixel (corner convention) to source pixel: a gentle perspective with
// a turn, keeping most of the output on the image.
Homography Mapping() {
    Homography h;
    h.m = {0.93, 0.05, 150.0, -0.04, 0.95, 180.0, 6.0e-6, 4.0e-6, 1.0};
    return h;
}

// The same map for OpenCV, whose pixel centres lie at integer coordinates.
cv::Mat OpenCvMatrix(Homography const& h) {
    Homography in;
    in.m = {1, 0, 0.5, 0, 1, 0.5, 0, 0, 1};
    Homography out;
    out.m = {1, 0, -0.5, 0, 1, -0.5, 0, 0, 1};
    Homography const m = out * h * in;
    cv::Mat M(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i)
        M.at<double>(i / 3, i % 3) = m.m[static_cast<std::size_t>(i)];
    return M;
}

Resampling KernelOf(int k) {
    return k == 0 ? Resampling::Nearest : k == 1 ? Resampling::Bilinear : Resampling::Cubic;
}

int CvFlag(int k) {
    return k == 0 ? cv::INTER_NEAREST : k == 1 ? cv::INTER_LINEAR : cv::INTER_CUBIC;
}

double Seconds(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double>(t1 - t0).count();
}

double Best(std::vector<double> v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t const n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Difference {
    int largest = 0;
    double mean = 0.0;
};

// The differences of two RGB rasters where the source position lies at least
// 3 pixels inside the image (each program has edge handling of its own).
Difference Compare(Raster const& a, cv::Mat const& b, Homography const& h) {
    Difference d;
    double sum = 0.0;
    long long n = 0;
    for (int y = 0; y < H; ++y) {
        std::uint8_t const* ra = a.Row<std::uint8_t>(y);
        std::uint8_t const* rb = b.ptr<std::uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            double sx = 0;
            double sy = 0;
            if (!h.Apply(x + 0.5, y + 0.5, &sx, &sy) || sx < 3 || sy < 3 || sx > W - 3 || sy > H - 3)
                continue;
            for (int k = 0; k < 3; ++k) {
                int const e = std::abs(ra[3 * x + k] - rb[3 * x + k]);
                d.largest = std::max(d.largest, e);
                sum += e;
                ++n;
            }
        }
    }
    d.mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
    return d;
}

void BM_WarpBesideOpenCV(benchmark::State& state) {
    int const kernel = static_cast<int>(state.range(0));
    int const threads = static_cast<int>(state.range(1));
    Raster const& src = Source();
    Homography const h = Mapping();
    Raster out;
    std::string error;
    if (!out.Allocate(W, H, 3, SampleType::UInt8, true, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    cv::Mat const cvSrc(H, W, CV_8UC3, const_cast<std::uint8_t*>(src.Data8()));
    cv::Mat cvOut(H, W, CV_8UC3);
    cv::Mat const M = OpenCvMatrix(h);
    ResampleOptions opt;
    opt.kernel = KernelOf(kernel);
    opt.cubicA = -0.75; // OpenCV's parameter, so that only the positions differ
    opt.threads = threads;
    cv::setNumThreads(threads);

    auto runTarvis = [&] {
        auto const t0 = Clock::now();
        bool const ok = Resample(src, h, &out, opt, &error);
        benchmark::DoNotOptimize(out.Data8());
        return ok ? Seconds(t0, Clock::now()) : -1.0;
    };
    auto runOpenCv = [&] {
        auto const t0 = Clock::now();
        cv::warpPerspective(cvSrc, cvOut, M, cv::Size(W, H), CvFlag(kernel) | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(cvOut.data);
        return Seconds(t0, Clock::now());
    };
    std::vector<double> tarvis;
    std::vector<double> opencv;
    std::vector<double> ratios;
    for (auto _ : state) {
        double t = 0;
        double c = 0;
        if (tarvis.size() % 2 == 0) {
            t = runTarvis();
            c = runOpenCv();
        } else {
            c = runOpenCv();
            t = runTarvis();
        }
        if (t < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        tarvis.push_back(t);
        opencv.push_back(c);
        ratios.push_back(t / c);
    }
    Difference const d = Compare(out, cvOut, h);
    state.counters["tarvis_best_ms"] = 1000 * Best(tarvis);
    state.counters["opencv_best_ms"] = 1000 * Best(opencv);
    state.counters["ratio_best"] = Best(tarvis) / Best(opencv);
    state.counters["tarvis_median_ms"] = 1000 * Median(tarvis);
    state.counters["opencv_median_ms"] = 1000 * Median(opencv);
    state.counters["ratio_median"] = Median(ratios);
    state.counters["max_diff"] = d.largest;
    state.counters["mean_diff"] = d.mean;
    state.SetLabel(std::string(ResamplingName(KernelOf(kernel))) + ", " + std::to_string(threads) +
                   " thread(s)");
}
BENCHMARK(BM_WarpBesideOpenCV)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(Rounds);

// The peak resident memory of a running process (VmHWM of its status), in
// bytes; 0 once it has gone.
long long PeakOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        long long kib = 0;
        if (key == "VmHWM:" && in >> kib)
            return kib * 1024;
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

struct ProgramRun {
    int exitCode = -1;
    long long peakBytes = 0;
    std::string out;
};

// Runs a program with its standard output into a file and follows its peak
// memory until it ends. The peak is read from the process itself: the
// rusage of a child started from this large process would count this
// process's memory too.
ProgramRun Run(std::vector<std::string> const& args, std::string const& outFile) {
    ProgramRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    for (;;) {
        run.peakBytes = std::max(run.peakBytes, PeakOf(pid));
        pid_t const done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::ostringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

// A project with one digital photo of the source image and one active
// transform onto its plane.
bool WriteProject(fs::path const& dir, std::string* error) {
    WriteOptions wo;
    wo.compression = Compression::None;
    if (!WriteRasterFile(Source(), (dir / "photo.tif").string(), wo, error))
        return false;
    KaProject project;
    project.GetPhotoList().Destroy();
    project.GetOrthoPhotoList().Destroy();
    auto* photo = new KaPhoto(1, String("photo.tif"));
    photo->SetType(KaPhotoDigital);
    photo->SetDigiRegion(KaRegion(0.0, 0.0, W, H));
    auto* trafo = new KaRektTrafo;
    trafo->SetId(1);
    trafo->SetRektMat(Mapping().Inverse()->ToKaMatrix());
    trafo->SetActive(true);
    photo->AddRektTrafo(trafo);
    project.GetPhotoList().Add(photo);
    if (!project.Write(String((dir / "bench.pro").c_str()))) {
        *error = "bench.pro cannot be written";
        return false;
    }
    return true;
}

void BM_RectifyEndToEnd(benchmark::State& state) {
    int const threads = static_cast<int>(state.range(0));
    fs::path const dir = fs::temp_directory_path() / ("tarvis-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    if (!WriteProject(dir, &error)) {
        state.SkipWithError(error.c_str());
        fs::remove_all(dir);
        return;
    }
    std::vector<std::string> const args = {TARVIS_EXE,
                                           "rectify",
                                           (dir / "bench.pro").string(),
                                           "--photo",
                                           "1",
                                           "--size",
                                           std::to_string(W) + "x" + std::to_string(H),
                                           "--resampling",
                                           "bilinear",
                                           "--threads",
                                           std::to_string(threads),
                                           "--no-save",
                                           "--json",
                                           "-o",
                                           (dir / "ortho.tif").string()};
    std::vector<double> read, resample, write, total, peak;
    nlohmann::json report;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        ProgramRun const run = Run(args, (dir / "report.json").string());
        total.push_back(Seconds(t0, Clock::now()));
        if (run.exitCode != 0) {
            state.SkipWithError(("tarvis rectify failed: " + run.out).c_str());
            break;
        }
        report = nlohmann::json::parse(run.out, nullptr, false);
        if (report.is_discarded()) {
            state.SkipWithError("tarvis rectify wrote no JSON report");
            break;
        }
        read.push_back(report["seconds"]["read"].get<double>());
        resample.push_back(report["seconds"]["resample"].get<double>());
        write.push_back(report["seconds"]["write"].get<double>());
        peak.push_back(static_cast<double>(run.peakBytes));
    }
    fs::remove_all(dir);
    if (peak.empty())
        return;
    double const mib = 1024.0 * 1024.0;
    double const input = static_cast<double>(Source().SizeBytes());
    double const output = report["width"].get<double>() * report["height"].get<double>() *
                          report["bitsPerPixel"].get<double>() / 8.0;
    double const budget = input + output + 64.0 * mib;
    state.counters["read_s_best"] = Best(read);
    state.counters["read_s_median"] = Median(read);
    state.counters["resample_s_best"] = Best(resample);
    state.counters["resample_s_median"] = Median(resample);
    state.counters["write_s_best"] = Best(write);
    state.counters["write_s_median"] = Median(write);
    state.counters["total_s_median"] = Median(total);
    state.counters["peak_MiB_best"] = Best(peak) / mib;
    state.counters["peak_MiB_median"] = Median(peak) / mib;
    state.counters["budget_MiB"] = budget / mib;
    state.counters["in_budget"] = Median(peak) <= budget ? 1 : 0;
    state.SetLabel(std::to_string(report["width"].get<int>()) + " x " +
                   std::to_string(report["height"].get<int>()) + " x " +
                   std::to_string(report["bands"].get<int>()) + " bands, input " +
                   std::to_string(static_cast<int>(input / mib)) + " MiB, output " +
                   std::to_string(static_cast<int>(output / mib)) + " MiB");
}
BENCHMARK(BM_RectifyEndToEnd)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(Rounds);

} // namespace
