#pragma once
// `hillscape world STAGE WORLD.json ...`: the jobs of a world of tiles (terrain/WorldBuild.h), run in
// the folder the world is built in:
//   plan WORLD.json              the tiles and the jobs of each stage, one per line
//   tile WORLD.json [X Y]        builds one tile (without X Y: tile SLURM_ARRAY_TASK_ID, row-major)
//   blend WORLD.json [X Y]       blends one eroded tile with its neighbours' margins
//   export WORLD.json [X Y]      writes one tile's files over the world's height range
//   finish WORLD.json            checks every tile's files and edges and writes the manifest
//   run WORLD.json --jobs N      every stage on this machine, N tile jobs at a time
//   view WORLD.json [X Y]        opens one finished tile, or the whole world, in the viewer: its cells
//                                averaged down to at most --side (1024, the largest picture it opens)
// A bad recipe or a failed job is one line on stderr and status 1; a wrong command line status 2.
// HILLSCAPE_WORLD_KILL_AFTER_STEPS=N kills a tile job after N erosion steps (tests of jobs run again).
#include <iosfwd>

int RunWorldCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
