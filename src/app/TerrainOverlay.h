#pragma once
// What the corner overlay shows: the height map, or one of the masks erosion leaves (the last two
// after the drainage only).
enum class TerrainOverlay { heights, flow, deposition, channels, wear };

// A map of the terrain the Layers section shows in the corner overlay in place of the above: off, the
// splat layers in their colours, the normal map, or the colour map.
enum class MapOverlay { off, splat, normals, colours };
