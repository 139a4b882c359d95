/*
 * Turns a command line into work on a world of tiles. RunWorldCommand() parses the arguments,
 * loads the recipe, makes the layout and passes on to one helper or one stage of the build. The
 * run command starts this same program again, one process per tile and stage, and lets a stage end
 * for all tiles before the next begins. Failures below the parser travel as exceptions or false
 * results and end as exit codes: 0 for done, 1 for failed work, 2 for a wrong command line.
 */
#include "app/WorldCommand.h"

#include "terrain/WorldBuild.h"
#include "terrain/WorldError.h"
#include "terrain/WorldLimits.h"
#include "terrain/WorldOverview.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The largest height map the viewer opens (drawn through its level of detail).
constexpr uint32_t kLargestViewSide = kMaxLargeHeightMapSize;

// One set of values shared by the subcommands; an option that the chosen subcommand doesn't offer
// keeps its default here.
struct WorldArguments {
    std::string recipe;
    std::vector<uint32_t> position; // X Y, or empty
    int threads = -1;               // -1: SLURM_CPUS_PER_TASK, else all cores
    int jobs = 1;
    uint32_t viewSide = kLargestViewSide;
};

// The thread count of a job's erosion: as asked, or the CPUs Slurm gave the job (one unless
// --cpus-per-task said more), or all cores outside Slurm.
int ThreadCount(const WorldArguments& arguments) {
    // Zero passes through as a choice of its own, all cores; only a negative count means that none
    // was given.
    if (arguments.threads >= 0)
        return arguments.threads;
    // atoi gives 0 for text that is no number, so such a value is passed over like a missing one.
    if (const char* cpus = std::getenv("SLURM_CPUS_PER_TASK"); cpus != nullptr && std::atoi(cpus) > 0)
        return std::atoi(cpus);
    return std::getenv("SLURM_JOB_ID") != nullptr ? 1 : 0;
}

// The tile comes from X Y when given, even inside an array task, and otherwise from the task's
// index. Either way it lies within the world or a WorldError is thrown, so callers need no range
// check.
TilePosition ChosenTile(const WorldLayout& layout, const WorldArguments& arguments) {
    const WorldRecipe& recipe = layout.recipe();
    if (arguments.position.size() == 2) {
        // The coordinates are unsigned, so an upper bound is enough.
        if (arguments.position[0] >= recipe.tilesPerSide || arguments.position[1] >= recipe.tilesPerSide)
            throw WorldError("tile " + std::to_string(arguments.position[0]) + " " +
                             std::to_string(arguments.position[1]) + " is not in a world of " +
                             std::to_string(recipe.tilesPerSide) + " x " +
                             std::to_string(recipe.tilesPerSide) + " tiles");
        return {arguments.position[0], arguments.position[1]};
    }
    const char* task = std::getenv("SLURM_ARRAY_TASK_ID");
    if (task == nullptr)
        throw WorldError("give the tile as X Y, or run it as a task of a job array (SLURM_ARRAY_TASK_ID)");
    char* end = nullptr;
    const unsigned long index = std::strtoul(task, &end, 10);
    // The whole text must be a number: "12a" stops strtoul at the a, and an empty text has no
    // digits at all. A "-1" wraps round to the largest unsigned long and fails the range check. A
    // world of 3 x 3 tiles takes 0 to 8.
    if (*task == '\0' || *end != '\0' || index >= recipe.tileCount())
        throw WorldError("SLURM_ARRAY_TASK_ID " + std::string(task) + " is not a tile index from 0 to " +
                         std::to_string(recipe.tileCount() - 1));
    return layout.position(static_cast<uint32_t>(index));
}

// The stages run as arrays of one job per tile, in their order.
std::vector<const char*> ArrayStages(const WorldLayout& layout) {
    // Both the printed plan and the local run go by this list, so they agree on the stages and
    // their order.
    if (layout.erodes())
        return {"tile", "blend", "export"};
    return {"tile", "export"};
}

void Plan(const WorldLayout& layout, std::ostream& out) {
    const WorldRecipe& recipe = layout.recipe();
    // A side counts cells, and n cells have n + 1 samples: a tile side of 1024 prints as 1025
    // samples.
    out << "world " << recipe.name << ": " << recipe.tilesPerSide << " x " << recipe.tilesPerSide
        << " tiles of " << recipe.tileSide + 1 << " samples, " << recipe.worldSide() << " samples a side";
    if (layout.erodes())
        out << ", eroded with a margin of " << recipe.margin;
    out << "\n";
    for (uint32_t i = 0; i < recipe.tileCount(); i++) {
        const TilePosition tile = layout.position(i);
        const SampleRegion region = layout.tileRegion(tile);
        // The region's ends lie one past the last sample, so 0 to 1025 prints as 0-1024.
        out << "tile " << i << " " << layout.tileName(tile) << " x " << tile.x << " y " << tile.y << " rows "
            << region.rows.begin << "-" << region.rows.end - 1 << " columns " << region.columns.begin << "-"
            << region.columns.end - 1 << "\n";
    }
    // The range includes both ends, as Slurm's --array option takes it: 9 tiles give 0-8. The
    // finish stage is a single job for the whole world, hence its lone 0.
    const std::string array = "0-" + std::to_string(recipe.tileCount() - 1);
    for (const char* stage : ArrayStages(layout))
        out << "stage " << stage << " " << array << "\n";
    out << "stage finish 0\n";
}

void Report(const WorldLayout& layout, TilePosition tile, const char* stage, JobResult result,
            std::ostream& out) {
    out << stage << " " << layout.tileName(tile)
        << (result == JobResult::alreadyDone ? ": already done and verified\n" : ": built\n");
}

// Runs `hillscape world STAGE RECIPE X Y` for every tile, `jobs` processes at a time; false when one failed.
bool RunStage(const char* stage, const WorldArguments& arguments, const WorldLayout& layout, int threads,
              std::ostream& err) {
    // The processes started and not yet reaped; its size is what holds the number of jobs down.
    std::set<pid_t> running;
    bool failed = false;
    const auto waitForOne = [&] {
        int status = 0;
        // This reaps whichever child ends first, so the process should have no other children
        // while a stage runs.
        const pid_t child = waitpid(-1, &status, 0);
        if (child > 0) {
            running.erase(child);
            // A job ended by a signal has no exit code, so it is tested for first and counts as
            // failed too.
            failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
    };
    // On Linux this path leads to the running executable, so the jobs use the same program
    // wherever it is installed and whatever PATH says.
    const std::string self = "/proc/self/exe";
    // After a failure no further jobs start, but those already running are still waited for below.
    for (uint32_t i = 0; i < layout.recipe().tileCount() && !failed; i++) {
        const TilePosition tile = layout.position(i);
        std::vector<std::string> words{"hillscape",
                                       "world",
                                       stage,
                                       arguments.recipe,
                                       std::to_string(tile.x),
                                       std::to_string(tile.y),
                                       "--threads",
                                       std::to_string(threads)};
        // These pointers lead into the strings of words, which therefore must not change or go
        // away before the spawn; the null marks the end of the list.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        // posix_spawn returns an error number, with 0 for success. Passing environ on gives the
        // jobs this process's variables, the kill switch's among them.
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            err << "hillscape world run: can't start the job of " << layout.tileName(tile) << "\n";
            failed = true;
            break;
        }
        running.insert(child);
        // With 4 jobs allowed, the fourth start waits here until one ends, so a fifth never runs
        // beside them.
        if (running.size() >= size_t(arguments.jobs))
            waitForOne();
    }
    // Reaping the rest here leaves no job of this stage running when the next one starts, which
    // may need files from neighbouring tiles.
    while (!running.empty())
        waitForOne();
    return !failed;
}

int Run(const WorldArguments& arguments, const WorldLayout& layout, const WorldBuild& build,
        std::ostream& out, std::ostream& err) {
    // hardware_concurrency() may return 0 when the count is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The cores are shared out among the jobs: 16 cores and 4 jobs give 4 threads each. With 4
    // cores and 8 jobs the division gives 0, which a job would read as all cores, so the least is
    // 1.
    const int threads = arguments.threads >= 0 ? arguments.threads : std::max(1, cores / arguments.jobs);
    for (const char* stage : ArrayStages(layout)) {
        if (!RunStage(stage, arguments, layout, threads, err)) {
            err << "hillscape world run: a " << stage << " job failed\n";
            return 1;
        }
    }
    // The last stage runs in this process, after the jobs of all the others have ended well; what
    // it throws is caught in RunWorldCommand().
    const WorldSummary summary = build.finish();
    out << "finished " << layout.recipe().name << ": heights " << summary.range.min << " to "
        << summary.range.max << ", largest step across a seam " << summary.largestSeamStep
        << ", inside a tile " << summary.largestInnerStep << "\n";
    return 0;
}

// HILLSCAPE_WORLD_KILL_AFTER_STEPS=N kills the job after N erosion steps, as a scheduler or a power
// cut would, for the tests of jobs run again.
ErosionRunControl* KillSwitch(ErosionRunControl& control) {
    // Null means no control at all, the usual case. Otherwise the caller's object is filled in and
    // returned, so it has to outlive the build that uses it.
    const char* text = std::getenv("HILLSCAPE_WORLD_KILL_AFTER_STEPS");
    if (text == nullptr || std::atoi(text) <= 0)
        return nullptr;
    const int steps = std::atoi(text);
    control.afterStep = [steps](const Erosion& erosion) {
        // SIGKILL can't be caught, so no destructor runs and no buffer is flushed: files stay just
        // as the last write left them.
        if (erosion.stepsTaken() >= steps)
            raise(SIGKILL);
    };
    return &control;
}

// Writes the tile asked for, or the whole world, as a float TIFF of at most the side asked for and
// opens it in the viewer as its height map. Returns only when that fails.
int View(const WorldArguments& arguments, const WorldLayout& layout, std::ostream& err) {
    const bool oneTile = arguments.position.size() == 2;
    const TilePosition first = oneTile ? ChosenTile(layout, arguments) : TilePosition{0, 0};
    // One tile is an overview of 1 tile a side from that tile; the whole world is one of
    // tilesPerSide from tile 0 0.
    const SampleBlock map =
        WorldOverview(layout, first, oneTile ? 1 : layout.recipe().tilesPerSide, arguments.viewSide);
    std::filesystem::create_directories(layout.workFolder());
    const std::string path =
        layout.workFolder() + "/" + (oneTile ? layout.tileName(first) : layout.recipe().name) + "_view.tiff";
    // Only the row count is passed, narrowed to 16 bits, so the map has to be square with at most
    // 65535 samples a side.
    WriteHeightMapTiff(path, {map.samples, static_cast<uint16_t>(map.rows)});
    const char* viewer[] = {"hillscape", "--open-heightmap", path.c_str(), nullptr};
    // On success execv replaces this process with the viewer, so the lines after it run only on
    // failure. It takes non-const pointers for old interfaces' sake but leaves the strings alone.
    execv("/proc/self/exe", const_cast<char* const*>(viewer));
    err << "hillscape world view: can't start the viewer\n";
    return 1;
}

} // namespace

int RunWorldCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Builds a world of tiles from a world recipe, job by job.", "hillscape world");
    // Exactly one subcommand is required, which is why taking the first one after parsing is
    // sound.
    app.require_subcommand(1);
    WorldArguments arguments;
    // The subcommands write to the same variables; as only one of them is parsed, they don't get
    // in each other's way.
    const auto addRecipe = [&](CLI::App* command) {
        command->add_option("WORLD.json", arguments.recipe, "the world recipe")->required();
    };
    CLI::App* plan = app.add_subcommand("plan", "print the tiles and the jobs of each stage");
    CLI::App* tile = app.add_subcommand("tile", "build one tile (X Y, or SLURM_ARRAY_TASK_ID)");
    CLI::App* blend = app.add_subcommand("blend", "blend one eroded tile with its neighbours' margins");
    CLI::App* exportStage =
        app.add_subcommand("export", "write one tile's files over the world's height range");
    CLI::App* finish = app.add_subcommand("finish", "check every tile's files and edges, write the manifest");
    CLI::App* run = app.add_subcommand("run", "every stage on this machine");
    CLI::App* view =
        app.add_subcommand("view", "open one finished tile (X Y), or the whole world, in the viewer");
    for (CLI::App* command : {plan, tile, blend, exportStage, finish, run, view})
        addRecipe(command);
    // With two values expected, the position is either empty or a full pair, which the tests for a
    // size of 2 rely on.
    view->add_option("X Y", arguments.position, "the tile's column and row")->expected(2);
    view->add_option("--side", arguments.viewSide, "the map's largest side")
        ->check(CLI::Range(16u, kLargestViewSide));
    for (CLI::App* command : {tile, blend, exportStage}) {
        command->add_option("X Y", arguments.position, "the tile's column and row")->expected(2);
        command->add_option("--threads", arguments.threads, "erosion threads (0: all cores)")
            ->check(CLI::Range(0, 1024));
    }
    run->add_option("--jobs", arguments.jobs, "tile jobs at a time")->check(CLI::Range(1, 1024));
    run->add_option("--threads", arguments.threads, "erosion threads per job")->check(CLI::Range(0, 1024));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help arrives as a ParseError as well; exit() prints the text and returns 0
        // for it, while real mistakes all become 2.
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : 2;
    }
    const std::string command = app.get_subcommands().front()->get_name();
    try {
        const WorldRecipe recipe = LoadWorldRecipe(arguments.recipe);
        // The world's files lie relative to the current folder. Jobs started by run inherit that
        // folder, so they find the same files and the same recipe path.
        const WorldLayout layout(recipe, ".");
        // Declared before the build, which may hold a pointer to it, so it is destroyed after it.
        ErosionRunControl control;
        const WorldBuild build(layout, ThreadCount(arguments), KillSwitch(control));
        if (command == "plan") {
            Plan(layout, out);
        } else if (command == "tile") {
            const TilePosition position = ChosenTile(layout, arguments);
            Report(layout, position, "tile", build.tile(position), out);
        } else if (command == "blend") {
            // Checked before a tile is chosen, so a world without erosion gets this message even
            // when no tile was given.
            if (!layout.erodes())
                throw WorldError("this world is not eroded and has no blend jobs");
            const TilePosition position = ChosenTile(layout, arguments);
            Report(layout, position, "blend", build.blend(position), out);
        } else if (command == "export") {
            const TilePosition position = ChosenTile(layout, arguments);
            Report(layout, position, "export", build.exportTile(position), out);
        } else if (command == "finish") {
            const WorldSummary summary = build.finish();
            out << "finished " << recipe.name << ": " << recipe.tileCount() << " tiles, heights "
                << summary.range.min << " to " << summary.range.max << "\n";
        } else if (command == "view") {
            return View(arguments, layout, err);
        } else {
            // The parser lets only the seven names through, so what is left here is run.
            return Run(arguments, layout, build, out, err);
        }
    } catch (const std::exception& error) {
        // A bad recipe, a missing or damaged tile, a failed write, out of memory.
        err << "hillscape world " << command << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
