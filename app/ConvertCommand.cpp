// tarvis convert: positions between the coordinate systems of a photo.

#include "ProjectCommands.h"

#include "CliFiles.h"
#include "Commands.h"
#include "PointInput.h"

#include "project/KaProject.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace tarvis {

namespace {

enum class System { Pixel, Pre, Image, Corrected };

System SystemOf(std::string const& name) {
    if (name == "pixel")
        return System::Pixel;
    if (name == "pre")
        return System::Pre;
    if (name == "image")
        return System::Image;
    if (name == "corrected")
        return System::Corrected;
    throw std::invalid_argument(fmt::format("unknown coordinate system \"{}\" (pixel, pre, image or corrected)",
                                            name));
}

// The conversions of the photo that lead from one system to the other. From
// corrected coordinates the distortion is added back first on its own, so that a
// point where that does not converge is found.
std::vector<eConvertBikoMode> Steps(System from, System to) {
    using S = System;
    if (from == to)
        return {};
    switch (from) {
    case S::Pixel:
        return {to == S::Pre ? CB_PIXEL_TO_PRE : to == S::Image ? CB_PIXEL_TO_BIKO : CB_PIXEL_TO_ADJUSTED};
    case S::Pre:
        if (to == S::Pixel)
            return {CB_PRE_TO_PIXEL};
        if (to == S::Image)
            return {CB_PRE_TO_BIKO};
        return {CB_PRE_TO_BIKO, CB_BIKO_TO_ADJUSTED};
    case S::Image:
        return {to == S::Pixel ? CB_BIKO_TO_PIXEL : to == S::Pre ? CB_BIKO_TO_PRE : CB_BIKO_TO_ADJUSTED};
    case S::Corrected:
        if (to == S::Image)
            return {CB_ADJUSTED_TO_BIKO};
        return {CB_ADJUSTED_TO_BIKO, to == S::Pixel ? CB_BIKO_TO_PIXEL : CB_BIKO_TO_PRE};
    }
    return {};
}

bool UsesCamera(eConvertBikoMode m) {
    return m == CB_PIXEL_TO_ADJUSTED || m == CB_BIKO_TO_ADJUSTED || m == CB_ADJUSTED_TO_BIKO;
}

bool UsesOrientation(eConvertBikoMode m) {
    return m != CB_BIKO_TO_ADJUSTED && m != CB_ADJUSTED_TO_BIKO;
}

bool UsesInverse(eConvertBikoMode m) {
    return m == CB_BIKO_TO_PIXEL || m == CB_BIKO_TO_PRE;
}

// What the photo lacks for these conversions; empty when it has everything.
std::string Missing(KaPhoto const& photo, std::vector<eConvertBikoMode> const& steps) {
    for (eConvertBikoMode m : steps) {
        if (UsesCamera(m) && photo.GetCamera().GetId() == 0)
            return "has no camera, so there are no corrected coordinates";
        if (UsesOrientation(m) && photo.GetReseauTrafoType() == KaTrafo2DNone)
            return "has no interior orientation yet (tarvis reseau computes it)";
        if (UsesInverse(m) && photo.GetReseauTrafoType() == KaTrafo2DPolynomial &&
            photo.GetReseauPolyInv().GetType() != KaTrafo2DPolynomial)
            return "lacks the inverse of its polynomial main transformation (tarvis reseau computes it again)";
    }
    return {};
}

std::string PointsJson(ConvertOptions const& o, PointFile const& file) {
    nlohmann::json points = nlohmann::json::array();
    for (KaPoint const* p = file.points.First(); p; p = p->Next()) {
        nlohmann::json point{{"x", p->x}, {"y", p->y}};
        if (file.numbered)
            point["number"] = p->GetId();
        if (file.named)
            point["name"] = std::string(p->GetName());
        points.push_back(point);
    }
    nlohmann::json const report{
        {"project", o.project}, {"photo", o.photo}, {"from", o.from}, {"to", o.to}, {"points", points}};
    return report.dump(2) + "\n";
}

} // namespace

int RunConvert(ConvertOptions const& o, std::ostream& out, std::ostream& err) {
    std::vector<eConvertBikoMode> steps;
    try {
        steps = Steps(SystemOf(o.from), SystemOf(o.to));
    } catch (std::invalid_argument const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    }
    // This check runs before the project or the points are read, so an output path that names
    // either input is refused and no input is ever overwritten.
    if (!o.output.empty() && (SameFile(o.output, o.points) || SameFile(o.output, o.project))) {
        fmt::print(err, "{}: will not overwrite an input file\n", o.output);
        return ExitUsage;
    }
    try {
        LoadedProject loaded = LoadProjectFile(o.project, err);
        // Read errors stop the run unless --force is given, because the photo's orientation or
        // camera may not have been read in full.
        if (loaded.errors > 0 && !o.force)
            throw ProjectFailure(fmt::format("{}: the project has read errors, so the photo may be incomplete; "
                                             "nothing was converted (--force converts all the same)",
                                             o.project));
        KaPhoto const* photo = loaded.project->FindPhoto(o.photo);
        if (!photo)
            throw ProjectFailure(fmt::format("{}: no photo {}", o.project, o.photo));
        // Missing is checked before the point file is read, so a photo that cannot do these
        // conversions fails with its own message and no point errors are reported.
        if (std::string const missing = Missing(*photo, steps); !missing.empty())
            throw ProjectFailure(fmt::format("{}: photo {} {}", o.project, o.photo, missing));

        PointFile file = ReadInputPoints(o.points, o.columns, "--columns", "converted", err);

        std::size_t index = 0;
        // index counts points in list order, so that it can pick the point's source line from
        // file.lines for the error message; where lines is shorter, line stays 0 and the message
        // gives only the path.
        for (KaPoint* p = file.points.First(); p; p = p->Next(), ++index) {
            for (eConvertBikoMode m : steps) {
                // before keeps the corrected position so that the round trip below has something
                // to compare against.
                KaPoint const before(*p);
                photo->ConvertBiko(p, m);
                // Only the corrected-to-image step is iterative; every other step is taken as it
                // comes.
                if (m != CB_ADJUSTED_TO_BIKO)
                    continue;
                // Adding the distortion back is iterative; it must lead to the given point again.
                KaPoint again(*p);
                photo->ConvertBiko(&again, CB_BIKO_TO_ADJUSTED);
                // The round trip must land within 1e-6 of the given point: a point that comes back
                // 2e-6 away fails the whole run.
                if (std::hypot(again.x - before.x, again.y - before.y) > 1e-6) {
                    int const line = index < file.lines.size() ? file.lines[index] : 0;
                    throw ProjectFailure(fmt::format("{}: point {}: the distortion cannot be added back here; "
                                                     "nothing was converted",
                                                     line > 0 ? fmt::format("{}:{}", o.points, line) : o.points,
                                                     p->GetId()));
                }
            }
        }
        // The whole text is built before anything is written, so a failure at any point leaves
        // both out and the output file untouched.
        std::string const text = o.json ? PointsJson(o, file) : FormatPoints(file);
        if (o.output.empty())
            out << text;
        else if (!WriteOutputFile(o.output, text, err))
            return ExitFailed;
        return ExitOk;
    } catch (ProjectUsage const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitUsage;
    } catch (ProjectFailure const& e) {
        fmt::print(err, "{}\n", e.what());
        return ExitFailed;
    }
}

} // namespace tarvis
