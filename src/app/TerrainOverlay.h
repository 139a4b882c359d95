#pragma once
// What the corner overlay shows: the height map, or one of the masks erosion leaves.
enum class TerrainOverlay { heights, flow, deposition };
