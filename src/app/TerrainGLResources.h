#pragma once
// The terrain's four render-mode programs and their level-of-detail variants, its height texture and its five
// terrain textures: owns their names, creates, fills and selects them.
#include "app/TerrainOverlay.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TerrainGLResources {
  public:
    bool created() const { return program_object[0] != 0; }
    // Builds every program, loads the textures and binds them to units 1 to 6.
    void create();
    // Binds the height texture to the active unit with nearest or linear filtering.
    void applyFilter(bool bilinear) const;
    // Uploads the map into the bound height texture and tells every program its size.
    void uploadHeightMap(const std::vector<float>& heightMap, uint16_t side) const;
    // A texture filled elsewhere (MapHandOver) replaces the height texture, which is deleted; it is
    // bound as the height texture was and every program is told its size.
    void adoptHeightTexture(GLuint texture, uint16_t side);
    // Once the resources exist, and only the first time: lets the driver prepare the height
    // texture's mipmap generation, so the first rebuild after start-up does not wait for it.
    void warmMipmapGenerationOnce();
    // Uploads the erosion's masks, scaled for the overlay, into textures of their own; leaves the
    // last of them bound to the active unit.
    // The channels and wear are empty without the drainage.
    void uploadMasks(const std::vector<float>& flow, const std::vector<float>& deposition,
                     const std::vector<float>& channels, const std::vector<float>& wear, uint16_t side);
    // The four masks' textures as uploadMasks fills them: flow, deposition, channels, wear.
    static std::vector<std::vector<float>> maskLayers(const std::vector<float>& flow,
                                                      const std::vector<float>& deposition,
                                                      const std::vector<float>& channels,
                                                      const std::vector<float>& wear);
    // Textures of maskLayers filled elsewhere (MapHandOver) replace the masks' textures, which are deleted.
    void adoptMaskTextures(const std::vector<GLuint>& textures);
    // The texture the height-map overlay shows.
    GLuint overlayTexture(TerrainOverlay overlay) const;
    // The mode's level-of-detail program.
    GLuint lodProgram(uint8_t mode) const { return lodPrograms_.at(mode); }
    // Makes the mode's program current with the water and scale values.
    void useProgram(uint8_t mode, float waterHeight, float heightScale) const;

    // The names, 0 until created.
    GLuint program(uint8_t mode) const { return program_object.at(mode); }
    GLuint heightTextureName() const { return heightTexture; }
    // Water, sand, grass, rock, snow.
    const std::array<GLuint, 5>& terrainTextureNames() const { return terrainTextures; }

  private:
    // The design's fields of the terrain, under its names: the program of each render mode, the
    // height map's texture and the five terrain textures.
    std::array<GLuint, 4> program_object{};
    GLuint heightTexture = 0;
    std::array<GLuint, 5> terrainTextures{};

    // The height texture and the five terrain textures to units 1 to 6.
    void bindTextureUnits() const;
    std::array<GLuint, 4> lodPrograms_{};
    std::array<GLuint, 4> maskTextures_{};
    bool mipmapsWarmed_ = false;
};
