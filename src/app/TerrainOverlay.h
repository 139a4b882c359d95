#pragma once
// What the corner overlay shows: the height map, or one of the masks erosion leaves (the last two
// after the drainage only).
enum class TerrainOverlay { heights, flow, deposition, channels, wear };
