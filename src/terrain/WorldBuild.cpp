/*
 * Builds a world of tiles in steps that pass their results on through files, so each can run as a
 * separate job. tile() makes a tile's samples or, with erosion, an eroded square that can reach
 * into its neighbours; blend() then mixes the squares around a tile into its samples. exportTile()
 * writes the output files over the height range of the whole world, so the samples of every tile
 * must exist first. finish() checks all exports and shared edges, then writes the manifest. The
 * first three return alreadyDone when their result still verifies, and a tile that fails is
 * reported by a thrown WorldError.
 */
#include "terrain/WorldBuild.h"

#include "terrain/AtomicFile.h"
#include "terrain/Erosion.h"
#include "terrain/ExportSidecar.h"
#include "terrain/VerifiedSamples.h"
#include "terrain/WorldError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// A tile in the viewer's units: as wide as one map (512), whatever its side.
constexpr double kTileWidth = 512.0;

// Reads and hashes the whole block, so a damaged file counts as absent and is built again.
bool HasVerifiedBlock(const std::string& path) {
    return ReadSampleBlock(path).has_value();
}

// How much an eroded square counts at position p of one direction: nothing at an edge it was cut at,
// rising to full weight margin samples inside; its edges on the world's edge are not cuts.
double EdgeWeight(const SampleSpan& span, uint32_t p, uint32_t worldSide, uint32_t margin) {
    // Without a margin there is nothing to fade over, and the division below would be by zero.
    if (margin == 0)
        return 1.0;
    const uint32_t far = std::numeric_limits<uint32_t>::max();
    // An edge on the world's border gets the largest distance, so it never lowers the weight. p
    // must lie inside the span or the subtractions wrap. For a span from 100 to 200 cut at both
    // ends and a margin of 16, p = 100 weighs 0, p = 104 weighs 4 / 16 = 0.25, p = 116 weighs 1
    // and p = 199 weighs 0 again.
    const uint32_t fromBegin = span.begin == 0 ? far : p - span.begin;
    const uint32_t fromEnd = span.end == worldSide ? far : span.end - 1 - p;
    return std::min(1.0, double(std::min(fromBegin, fromEnd)) / margin);
}

// Half-open like the spans themselves: end is the first position outside. Positions accepted here
// meet the precondition of EdgeWeight.
bool Contains(const SampleSpan& span, uint32_t p) {
    return p >= span.begin && p < span.end;
}

// The largest difference between neighbouring samples of a tile, apart for the pairs that touch one of its
// seams (edges shared with another tile) and those inside it.
void AddSteps(const std::vector<float>& samples, uint32_t side, const bool seam[4], WorldSummary& summary) {
    // seam holds top, bottom, left and right, in that order. A pair counts as touching a seam when
    // either of its samples lies on it, so steps along the edge count as well as steps leading
    // away from it.
    const auto onSeam = [&](uint32_t r, uint32_t c) {
        return (seam[0] && r == 0) || (seam[1] && r + 1 == side) || (seam[2] && c == 0) ||
               (seam[3] && c + 1 == side);
    };
    const auto add = [&](uint32_t r, uint32_t c, uint32_t r2, uint32_t c2) {
        // Widening one operand makes the subtraction run in double, so the step is not rounded to
        // float.
        const double step = std::abs(double(samples[size_t(r) * side + c]) - samples[size_t(r2) * side + c2]);
        double& largest = onSeam(r, c) || onSeam(r2, c2) ? summary.largestSeamStep : summary.largestInnerStep;
        largest = std::max(largest, step);
    };
    for (uint32_t r = 0; r < side; r++)
        for (uint32_t c = 0; c < side; c++) {
            // Looking only right and down visits each pair once: 3 x 3 samples give 6 + 6 = 12
            // steps.
            if (c + 1 < side)
                add(r, c, r, c + 1);
            if (r + 1 < side)
                add(r, c, r + 1, c);
        }
}

void WriteJsonFile(const std::string& path, const nlohmann::json& value) {
    const std::string text = value.dump(2) + "\n";
    AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

// Text that is malformed or holds something other than an object counts as absent. Callers can
// then look up keys with [], which would throw on an array or a number.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
    return value.is_object() ? std::optional<nlohmann::json>(std::move(value)) : std::nullopt;
}

} // namespace

WorldBuild::WorldBuild(const WorldLayout& layout, int threadCount, ErosionRunControl* control)
    : layout_(layout), threads_(threadCount), control_(control) {}

// Always throws; callers rely on that and dereference their optionals straight after the call.
void WorldBuild::failTile(TilePosition tile, const std::string& reason) const {
    throw WorldError("tile " + layout_.tileName(tile) + ": " + reason);
}

// The erosion setting decides what is written: without it the block is already the tile's final
// samples, with it an eroded square under another path that blend() reads later.
JobResult WorldBuild::tile(TilePosition tile) const {
    const WorldRecipe& recipe = layout_.recipe();
    const std::string path = layout_.erodes() ? layout_.erodedPath(tile) : layout_.samplesPath(tile);
    if (HasVerifiedBlock(path))
        return JobResult::alreadyDone;
    std::filesystem::create_directories(layout_.workFolder());
    const SampleRegion region = layout_.erodes() ? layout_.erodedRegion(tile) : layout_.tileRegion(tile);
    SampleBlock block{region.rows.length(), region.columns.length(),
                      BuildWorldRegion(recipe.design, recipe.noise, region)};
    if (layout_.erodes()) {
        // Every square has the same side, so every tile erodes with the same cell size.
        std::optional<ErodedTerrain> eroded = ErodeHeightMap(block.samples, static_cast<uint16_t>(block.rows),
                                                             recipe.erosion, threads_, control_);
        // Throws before anything is written, so a cancelled erosion leaves no square that a later
        // run would take for finished.
        if (!eroded)
            failTile(tile, "its erosion was cancelled");
        block.samples = std::move(eroded->heights);
    }
    WriteSampleBlock(path, block);
    return JobResult::built;
}

// Each sample is the weighted mean of the eroded squares that cover it, from the tile itself and
// up to eight neighbours: heights 10 and 20 with weights 0.25 and 0.75 give 17.5. Samples on a
// shared edge are computed separately for each tile, and finish() compares them exactly, so the
// rounding has to agree between jobs.
SampleBlock WorldBuild::blended(TilePosition tile) const {
    const WorldRecipe& recipe = layout_.recipe();
    const SampleRegion own = layout_.tileRegion(tile);
    const uint32_t side = recipe.tileSide + 1;
    std::vector<double> sum(size_t(side) * side, 0.0), weight(size_t(side) * side, 0.0);
    // The squares in row-major order of their tiles: every job adds a sample's terms in the same order.
    const uint32_t last = recipe.tilesPerSide - 1;
    // The lower bound is tested for zero because tile.y - 1 is unsigned and would wrap. With three
    // tiles a side, row 0 visits rows 0 and 1, and row 2 visits rows 1 and 2.
    for (uint32_t y = tile.y == 0 ? 0 : tile.y - 1; y <= std::min(last, tile.y + 1); y++)
        for (uint32_t x = tile.x == 0 ? 0 : tile.x - 1; x <= std::min(last, tile.x + 1); x++) {
            const TilePosition other{x, y};
            std::string problem;
            const std::optional<SampleBlock> square = ReadSampleBlock(layout_.erodedPath(other), &problem);
            if (!square)
                failTile(tile, "the eroded square of " + layout_.tileName(other) + " is " + problem);
            const SampleRegion region = layout_.erodedRegion(other);
            for (uint32_t r = own.rows.begin; r < own.rows.end; r++) {
                if (!Contains(region.rows, r))
                    continue;
                const double rowWeight = EdgeWeight(region.rows, r, recipe.worldSide(), recipe.margin);
                for (uint32_t c = own.columns.begin; c < own.columns.end; c++) {
                    if (!Contains(region.columns, c))
                        continue;
                    const double w =
                        rowWeight * EdgeWeight(region.columns, c, recipe.worldSide(), recipe.margin);
                    // r and c are positions in the world, turned into local ones by subtracting
                    // each region's begin. If the tile begins at row 256 and the square at row
                    // 224, r = 260 is row 4 of the tile and row 36 of the square.
                    const size_t i = size_t(r - own.rows.begin) * side + (c - own.columns.begin);
                    sum[i] += w * square->samples[size_t(r - region.rows.begin) * square->columns +
                                                  (c - region.columns.begin)];
                    weight[i] += w;
                }
            }
        }
    SampleBlock block{side, side, std::vector<float>(sum.size())};
    // Dividing by the total makes up for weights that do not add up to 1. Every sample needs at
    // least one square with a weight above zero, otherwise this is 0 / 0.
    for (size_t i = 0; i < sum.size(); i++)
        block.samples[i] = static_cast<float>(sum[i] / weight[i]);
    return block;
}

// Without erosion tile() has already written this very path, so there is nothing left to do. With
// erosion the squares of the tile and of its neighbours must exist, or blended() throws.
JobResult WorldBuild::blend(TilePosition tile) const {
    if (HasVerifiedBlock(layout_.samplesPath(tile)))
        return JobResult::alreadyDone;
    WriteSampleBlock(layout_.samplesPath(tile), blended(tile));
    return JobResult::built;
}

// Reads only the records beside the blocks, not the samples, but needs one for every tile.
HeightRange WorldBuild::worldRange() const {
    // Starts inverted so that the first tile replaces both ends. lowest() is needed because min()
    // of a float is the smallest positive normal value.
    HeightRange range{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (uint32_t i = 0; i < layout_.recipe().tileCount(); i++) {
        const TilePosition tile = layout_.position(i);
        std::string problem;
        const std::optional<HeightRange> own = RecordedRange(layout_.samplesPath(tile), &problem);
        if (!own)
            failTile(tile, "its samples are " + problem);
        range.min = std::min(range.min, own->min);
        range.max = std::max(range.max, own->max);
    }
    return range;
}

// Returns the sidecar's list of files once each format's file has been hashed again and matches
// its entry. The sidecar is found through the first format, so the recipe must name at least one.
std::optional<nlohmann::json> WorldBuild::checkedFiles(TilePosition tile, std::string& problem) const {
    const WorldRecipe& recipe = layout_.recipe();
    const std::string sidecarPath = SidecarPath(layout_.outputPath(tile, recipe.formats.front()));
    std::optional<nlohmann::json> sidecar = ReadJsonFile(sidecarPath);
    nlohmann::json files;
    // On a non-const value [] inserts null for an absent key, so a missing section fails this test
    // and leaves files null, which the loop then refuses.
    if (sidecar && (*sidecar)["worldTile"].is_object())
        files = (*sidecar)["worldTile"]["files"];
    for (const TileFormat format : recipe.formats) {
        const std::string path = layout_.outputPath(tile, format);
        const std::string file = std::filesystem::path(path).filename().string();
        const std::string extension = TileFormatExtension(format);
        if (!files.is_object() || !files.contains(extension) || !files[extension].is_object()) {
            problem = "its sidecar " + sidecarPath + " lists no " + file;
            return std::nullopt;
        }
        const std::string hash = FileHash(path);
        if (hash.empty()) {
            problem = "its file " + file + " is missing";
            return std::nullopt;
        }
        // An entry without a hash yields null here, which differs from any text and is refused the
        // same way.
        if (files[extension]["hash"] != hash) {
            problem = file + " does not match the hash in its sidecar";
            return std::nullopt;
        }
    }
    return files;
}

// An export is current only if it was made from the samples now recorded, over the range the world
// has now, and its files are intact. When rebuilding one tile changes the world's range, the
// exports of all tiles therefore become stale. The files come last because that check has to read
// them whole.
std::optional<WorldBuild::ExportedTile> WorldBuild::exported(TilePosition tile, const HeightRange& range,
                                                             std::string& problem) const {
    const std::string recordPath = layout_.exportRecordPath(tile);
    std::optional<nlohmann::json> record = ReadJsonFile(recordPath);
    if (!record) {
        problem = "it has not been exported (no " + recordPath + ")";
        return std::nullopt;
    }
    // finish() later converts both values to double without a test of its own, so their type is
    // settled here.
    if (!(*record)["largestSeamStep"].is_number() || !(*record)["largestInnerStep"].is_number()) {
        problem = "its export record " + recordPath + " is damaged";
        return std::nullopt;
    }
    // Compares with the hash in the record beside the samples; the samples themselves are not read
    // here.
    if ((*record)["samplesHash"] != RecordedHash(layout_.samplesPath(tile))) {
        problem = "its files were written from other samples than " + layout_.samplesPath(tile);
        return std::nullopt;
    }
    // The two numbers form a JSON array. Floats survive the round trip through the file exactly,
    // so plain inequality is enough.
    if ((*record)["heightRange"] != nlohmann::json{range.min, range.max}) {
        problem = "its files were quantised over another height range than the world's";
        return std::nullopt;
    }
    std::optional<nlohmann::json> files = checkedFiles(tile, problem);
    if (!files)
        return std::nullopt;
    return ExportedTile{std::move(*record), std::move(*files)};
}

JobResult WorldBuild::exportTile(TilePosition tile) const {
    const WorldRecipe& recipe = layout_.recipe();
    const HeightRange range = worldRange();
    std::string problem;
    // The reason for a stale export is dropped, since the tile is simply exported again.
    if (exported(tile, range, problem))
        return JobResult::alreadyDone;
    const std::optional<SampleBlock> block = ReadSampleBlock(layout_.samplesPath(tile), &problem);
    if (!block)
        failTile(tile, "its samples are " + problem);
    const uint32_t side = recipe.tileSide + 1, count = recipe.tilesPerSide;
    // AddSteps indexes the samples with side, so another size would read the wrong neighbours or
    // run past the end.
    if (block->rows != side || block->columns != side)
        failTile(tile, "its samples are not " + std::to_string(side) + " a side");
    writeOutputs(tile, *block, range);
    WorldSummary steps;
    // Top, bottom, left, right, as AddSteps expects. In a 3 x 3 world the tile at x = 0, y = 1 has
    // true, true, false, true, as its left edge is the world's border.
    const bool seams[4] = {tile.y > 0, tile.y + 1 < count, tile.x > 0, tile.x + 1 < count};
    AddSteps(block->samples, side, seams, steps);
    // Last, so a job killed before it has not exported the tile.
    WriteJsonFile(layout_.exportRecordPath(tile), {{"samplesHash", RecordedHash(layout_.samplesPath(tile))},
                                                   {"heightRange", {range.min, range.max}},
                                                   {"largestSeamStep", steps.largestSeamStep},
                                                   {"largestInnerStep", steps.largestInnerStep}});
    return JobResult::built;
}

// Looking left and up is enough, because every shared edge is the left or top edge of exactly one
// tile. A null neighbour means the tile lies on that border of the world. The samples must be
// identical, with no tolerance.
void WorldBuild::checkEdges(TilePosition tile, const BlockEdges& edges, const BlockEdges* left,
                            const BlockEdges* above) const {
    if (left != nullptr && edges.left != left->right)
        failTile(tile, "its left edge differs from the right edge of its neighbour");
    if (above != nullptr && edges.top != above->bottom)
        failTile(tile, "its top edge differs from the bottom edge of its neighbour");
}

WorldSummary WorldBuild::finish() const {
    const WorldRecipe& recipe = layout_.recipe();
    const uint32_t side = recipe.tileSide + 1, count = recipe.tilesPerSide;
    // The range is taken once, and every tile's export is then held against this same one.
    WorldSummary summary{worldRange(), 0, 0};
    // The edges of the row of tiles above and of the tile to the left.
    std::vector<BlockEdges> above(count);
    BlockEdges left;
    nlohmann::json tiles = nlohmann::json::array();
    for (uint32_t y = 0; y < count; y++)
        for (uint32_t x = 0; x < count; x++) {
            const TilePosition tile{x, y};
            std::string problem;
            const std::optional<ExportedTile> done = exported(tile, summary.range, problem);
            if (!done)
                failTile(tile, problem);
            std::optional<BlockEdges> edges = ReadBlockEdges(layout_.samplesPath(tile), side, side, &problem);
            if (!edges)
                failTile(tile, "its samples are " + problem);
            // At x = 0, left still holds the last tile of the previous row, so null is passed
            // instead.
            checkEdges(tile, *edges, x > 0 ? &left : nullptr, y > 0 ? &above[x] : nullptr);
            // Must follow the check, as it overwrites the edges of the tile above. The right-hand
            // assignment runs first: the edges are moved into above[x] and then copied to left.
            left = above[x] = std::move(*edges);
            summary.largestSeamStep =
                std::max(summary.largestSeamStep, done->record["largestSeamStep"].get<double>());
            summary.largestInnerStep =
                std::max(summary.largestInnerStep, done->record["largestInnerStep"].get<double>());
            tiles.push_back({{"name", layout_.tileName(tile)},
                             {"x", tile.x},
                             {"y", tile.y},
                             {"samplesHash", done->record["samplesHash"]},
                             {"files", done->files}});
        }
    // Reached only when every tile has passed, so a failed check writes no manifest.
    writeManifest(summary, tiles);
    return summary;
}

// Writes one file per format, then the sidecar section that checkedFiles() later reads back.
nlohmann::json WorldBuild::writeOutputs(TilePosition tile, const SampleBlock& samples,
                                        const HeightRange& range) const {
    const WorldRecipe& recipe = layout_.recipe();
    // The view's side is 16 bits wide, so a block may have at most 65535 rows.
    const HeightMapView view{samples.samples, static_cast<uint16_t>(samples.rows)};
    nlohmann::json files = nlohmann::json::object();
    for (const TileFormat format : recipe.formats) {
        const std::string path = layout_.outputPath(tile, format);
        switch (format) {
        case TileFormat::png:
            WriteHeightMapPng(path, view, range);
            break;
        case TileFormat::r16:
            WriteHeightMapR16(path, view, range);
            break;
        case TileFormat::tiff:
            WriteHeightMapTiff(path, view, range);
            break;
        }
        // Hashed by reading the finished file back, the same way checkedFiles() does it. The
        // extension is the key under which that method looks the entry up.
        files[TileFormatExtension(format)] = {{"file", std::filesystem::path(path).filename().string()},
                                              {"hash", FileHash(path)}};
    }
    const SampleRegion region = layout_.tileRegion(tile);
    // The spacing divides by tileSide, not by the sample count, as n + 1 samples bound n cells: a
    // tileSide of 1024 gives 512 / 1024 = 0.5.
    WriteSidecarSection(layout_.outputPath(tile, recipe.formats.front()), "worldTile",
                        {{"world", recipe.name},
                         {"x", tile.x},
                         {"y", tile.y},
                         {"samples", samples.rows},
                         {"firstRow", region.rows.begin},
                         {"firstColumn", region.columns.begin},
                         {"spacing", kTileWidth / recipe.tileSide},
                         {"heightRange", {range.min, range.max}},
                         {"samplesHash", RecordedHash(layout_.samplesPath(tile))},
                         {"files", files}});
    return files;
}

// Collects the world-wide values and the tile list that finish() gathered. By the note it writes,
// a range of -20 to 80 turns the value 13107 into -20 + 0.2 * 100 = 0.
void WorldBuild::writeManifest(const WorldSummary& summary, const nlohmann::json& tiles) const {
    const WorldRecipe& recipe = layout_.recipe();
    WriteJsonFile(layout_.manifestPath(),
                  {{"world", recipe.name},
                   {"tilesPerSide", recipe.tilesPerSide},
                   {"tileSide", recipe.tileSide},
                   {"samplesPerTile", recipe.tileSide + 1},
                   {"worldSamples", recipe.worldSide()},
                   {"spacing", kTileWidth / recipe.tileSide},
                   {"heightRange", {summary.range.min, summary.range.max}},
                   {"heightRangeNote", "height = min + value / 65535 * (max - min) in the 16-bit tiles"},
                   {"eroded", layout_.erodes()},
                   {"largestSeamStep", summary.largestSeamStep},
                   {"largestInnerStep", summary.largestInnerStep},
                   {"tiles", tiles}});
}
