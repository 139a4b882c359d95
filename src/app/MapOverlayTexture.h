#pragma once
// The texture of the map the corner overlay shows in place of the heights (MapOverlay): the splat
// layers blended in a colour each, the normal map or the colour map, made from the same rules and
// writers as the exports and made again only when the map, its drawing or the rules change.
#include "app/TerrainOverlay.h"
#include "terrain/MipmappedTexture.h"
#include "terrain/SplatMapExport.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class MapOverlayTexture {
  public:
    // Makes the texture show choice of terrain, unless it shows it already for this revision of the
    // drawn map and these rules. Nothing for off.
    void update(MapOverlay choice, const SplatInputs& terrain, const SplatRules& rules, uint64_t revision);
    // 0 until the first update that was not off.
    GLuint name() const { return texture_; }
    // The RGBA pixels of choice, row 0 first.
    std::vector<uint8_t> pixels(MapOverlay choice, const SplatInputs& terrain, const SplatRules& rules);

  private:
    struct Shown {
        MapOverlay choice;
        SplatRules rules;
        uint64_t revision;
        bool operator==(const Shown&) const = default;
    };
    GLuint texture_ = 0;
    std::optional<Shown> shown_;
    // The terrain textures, decoded at the first colour map.
    std::optional<std::array<MipmappedTexture, 5>> colourTextures_;
};
