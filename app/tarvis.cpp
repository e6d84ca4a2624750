// tarvis: checks data files, fits 2D transformations between point files and
// applies them, corrects image points for radial distortion, orients, defines
// and rectifies photos, and constructs points from measured ones.

#include "AddCommand.h"
#include "Commands.h"
#include "ConstructCommand.h"
#include "GeorefCommand.h"
#include "ProjectCommands.h"
#include "RectifyCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <unistd.h>

// CLI11 parses the command line into one option struct per subcommand. The structs live in main
// until the chosen command has run.
int main(int argc, char** argv) {
    using namespace tarvis;

    CLI::App app{
        "Tarvis photogrammetry tools: check data files, fit 2D transformations, orient photos, define and "
        "rectify them into orthophotos, construct points."};
    app.set_version_flag("--version", std::string("tarvis ") + TARVIS_VERSION);
    // With 1, CLI11 requires exactly one subcommand: no more and no fewer.
    app.require_subcommand(1);

    CheckOptions check;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Tell the kind of each file, read it and report every read error.");
    checkCommand
        ->add_option("FILE", check.files, "Camera (.cam), reseau (.res, .dres) or point files (.coo, .imo)")
        ->required();
    checkCommand->add_option(
        "--columns", check.columns,
        "Point columns, e.g. number,X,Y,Z (default: number,X,Y,Z for .coo, number,X,Y else)");

    FitOptions fit;
    CLI::App* fitCommand = app.add_subcommand(
        "fit",
        "Pair the points of two files by number or name and fit a 2D transformation from SOURCE to TARGET.");
    fitCommand->add_option("SOURCE", fit.source, "Point file or reseau file of the source points")
        ->required();
    fitCommand->add_option("TARGET", fit.target, "Point file or reseau file of the target points")
        ->required();
    // capture_default_str makes the help show the value fit.type already holds.
    fitCommand->add_option("--type", fit.type, "helmert, affine, projective, polynomial or auto (by spread)")
        ->capture_default_str();
    fitCommand->add_option("--columns", fit.columns,
                           "Point columns of both files (default: number,X,Y,Z for .coo, number,X,Y else; "
                           "a table by its header)");
    fitCommand->add_option("--source-columns", fit.sourceColumns,
                           "Point columns of SOURCE (default: --columns)");
    fitCommand->add_option("--target-columns", fit.targetColumns,
                           "Point columns of TARGET (default: --columns)");
    fitCommand->add_flag("--first", fit.first,
                         "Take the first of a repeated point instead of refusing the fit");
    fitCommand->add_option("--region", fit.region, "L,B,R,T: the region the spread is judged in (auto)");
    // expected(0, 1) lets --reject appear without a value. An empty rejectLimits then cannot tell
    // its use, so its presence is counted after parsing.
    fitCommand
        ->add_option("--reject", fit.rejectLimits,
                     "Remove blunders: data snooping (the default, 0.1 % over all points), rms (the worst "
                     "point while its residual exceeds 3 x RMS of its axis) or the limits DX,DY")
        ->expected(0, 1)
        ->trigger_on_parse();
    fitCommand->add_option("--source-units", fit.sourceUnits,
                           "Unit name of the source coordinates (default: mm for a reseau file), e.g. px");
    fitCommand->add_option("--target-units", fit.targetUnits,
                           "Unit name of the target coordinates (default: mm for a reseau file), e.g. m");
    fitCommand->add_flag("--allow-mirror", fit.allowMirror,
                         "Fit a helmert transformation to mirrored points all the same (with a warning)");
    fitCommand->add_option("--write", fit.write, "Write the transformation record to this file");
    fitCommand->add_flag("--json", fit.json, "Print the report as JSON");

    UndistortOptions undistort;
    CLI::App* undistortCommand = app.add_subcommand(
        "undistort", "Correct image points for a camera's radial distortion (or add it back).");
    undistortCommand->add_option("--camera-file", undistort.cameraFile, "The camera file")->required();
    undistortCommand->add_option("--camera", undistort.camera, "The number of the camera")->required();
    undistortCommand->add_option("POINTS", undistort.points, "Image points in mm")->required();
    undistortCommand->add_option("--columns", undistort.columns, "Point columns")->capture_default_str();
    // "--output,-o" names one option with a long and a short form.
    undistortCommand->add_option("--output,-o", undistort.output,
                                 "Write the points here (default: standard output)");
    undistortCommand->add_flag("--inverse", undistort.inverse, "Add the distortion instead of removing it");

    TransformOptions transform;
    CLI::App* transformCommand = app.add_subcommand(
        "transform", "Apply a transformation record (written by fit --write) to the points of a file.");
    transformCommand->add_option("--record", transform.record, "The transformation record")->required();
    transformCommand->add_option("POINTS", transform.points, "Point file or table")->required();
    transformCommand->add_flag("--inverse", transform.inverse,
                               "Apply the inverse (helmert, affine, projective; not polynomial)");
    transformCommand->add_option("--columns", transform.columns,
                                 "Point columns (default: number,X,Y,Z for .coo, number,X,Y else; a table by "
                                 "its header)");
    transformCommand->add_option("--output,-o", transform.output,
                                 "Write the points here (default: standard output)");

    // Each command group registers its subcommands on app and fills its own struct during parsing.
    RectifyCommands rectify;
    AddRectifyCommands(app, rectify);
    ProjectCommands project;
    AddProjectCommands(app, project);
    GeorefCommand georef;
    AddGeorefCommand(app, georef);
    ConstructCommand construct;
    AddConstructCommand(app, construct);
    AddCommand add;
    AddAddCommand(app, add);

    try {
        app.parse(argc, argv);
    } catch (CLI::ParseError const& e) {
        int const code = app.exit(e);
        return code == 0 ? ExitOk : ExitUsage;
    }

    // Each handler returns a value that, when set, is the exit code; when it is not set, the next
    // handler is tried.
    if (auto const code = RunProjectCommands(project, std::cout, std::cerr))
        return *code;
    if (auto const code = RunGeorefCommand(georef, std::cout, std::cerr))
        return *code;
    if (auto const code = RunConstructCommand(construct, std::cout, std::cerr))
        return *code;
    if (auto const code = RunAddCommand(add, std::cout, std::cerr))
        return *code;
    // The rectify commands also receive whether standard error is a terminal.
    if (auto const code = RunRectifyCommands(rectify, ::isatty(2) != 0, std::cout, std::cerr))
        return *code;
    // A CLI::App converts to true when its subcommand was given on the command line.
    if (*checkCommand)
        return RunCheck(check, std::cout, std::cerr);
    if (*fitCommand) {
        // fit.reject comes from the option count because a bare --reject leaves rejectLimits
        // empty.
        fit.reject = fitCommand->count("--reject") > 0;
        fit.progress = ::isatty(2) != 0;
        return RunFit(fit, std::cout, std::cerr);
    }
    if (*transformCommand)
        return RunTransform(transform, std::cout, std::cerr);
    // Reached only when no earlier handler or subcommand took the command.
    return RunUndistort(undistort, std::cout, std::cerr);
}
