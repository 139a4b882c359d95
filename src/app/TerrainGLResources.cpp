/*
 * Builds the terrain's shader programs and textures at start-up and later refills or swaps the
 * textures. create has to run first: it makes two programs for each render mode, loads the
 * pictures and binds the textures to fixed units, and the drawing calls then use the names it
 * left. New heights arrive either as values uploaded into the bound texture or as a finished
 * texture that is adopted, and the erosion masks come by the same two ways. Adopting takes over
 * the new names and deletes the old ones. maskLayers only computes values and needs no GL context.
 */
#include "app/TerrainGLResources.h"

#include "engine/FatalError.h"
#include "engine/GLResources.h"
#include "engine/LoadShaders.h"
#include "engine/LoadTexture.h"
#include "engine/Resources.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {
// The place in this array is the mode number that useProgram and lodProgram take, so another order
// here changes what each mode draws.
const char* const kProgramPrefixes[4] = {"#define WIREFRAME\n", "#define SHADING\n",
                                         "#define SHADING\n#define HEIGHTCODING\n",
                                         "#define SHADING\n#define TERRAINTEXTURING\n"};
// The order must match bindTextureUnits: the height texture first, then the pictures as
// kTerrainTextureNames lists them. A swap in one list alone would show one ground in place of
// another.
const std::array<const char*, 6> kSamplerUniforms = {"heightTextureUnit", "waterTextureUnit",
                                                     "sandTextureUnit",   "grassTextureUnit",
                                                     "rockTextureUnit",   "snowTextureUnit"};
// The level-of-detail variants: each mode's program, its vertices placed from patch uniforms.
const char* const kLodDefine = "#define LEVEL_OF_DETAIL\n";
const ShaderNames kShaderNames{"terrain.vert", "terrain.frag"};
const char* const kTerrainTextureNames[5] = {"water", "sand", "grass", "rock", "snow"};

// Flow spans orders of magnitude, so the overlay shows its logarithm, brightest where most water
// passed; deposition shows mid grey where nothing changed, brighter where sediment settled.
std::vector<float> FlowForDisplay(const std::vector<float>& flow) {
    // log1p(0) is 0, so ground without flow stays at 0. With a largest flow of 99, a flow of 9
    // shows as 2.303 / 4.605 = 0.5, where a linear scale would give 0.09. The map must hold at
    // least one value, because the largest is read through its iterator.
    const float largest = std::log1p(*std::max_element(flow.begin(), flow.end()));
    std::vector<float> shown(flow.size());
    std::transform(flow.begin(), flow.end(), shown.begin(),
                   [&](float v) { return largest > 0 ? std::log1p(v) / largest : 0.0f; });
    return shown;
}

// Both directions share one scale, so 0.5 keeps meaning no change. With values from -2 to 1 the
// reach is 2: -2 shows as 0, 0 as 0.5 and 1 as 0.75. The map must not be empty.
std::vector<float> DepositionForDisplay(const std::vector<float>& deposition) {
    const auto [low, high] = std::minmax_element(deposition.begin(), deposition.end());
    const float reach = std::max(-*low, *high);
    std::vector<float> shown(deposition.size());
    std::transform(deposition.begin(), deposition.end(), shown.begin(),
                   [&](float v) { return reach > 0 ? 0.5f + 0.5f * v / reach : 0.5f; });
    return shown;
}
// A missing source would build a one-stage program that draws the terrain flat or grey.
std::string ShaderSource(const std::string& type) {
    std::optional<std::string> source = ReadResourceText("terrain", type);
    if (!source) {
        FatalError("Error: can't load shader: there is no readable shader resource named terrain.%s\n",
                   type.c_str());
    }
    return *source;
}

GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                    const std::string& prefix) {
    GLuint program = LoadShaders(vertexSource, fragmentSource, prefix, kShaderNames);
    // Sampler units are stored in the program, so setting them once here lasts for later draws.
    SetSamplerUnits(program, kSamplerUniforms, 1);
    return program;
}
} // namespace

void TerrainGLResources::create() {
    const std::string vertexSource = ShaderSource("vert");
    const std::string fragmentSource = ShaderSource("frag");
    // Every variant is built now, so a shader fault ends the start-up, not a later session.
    for (size_t i = 0; i < program_object.size(); ++i) {
        program_object[i] = BuildProgram(vertexSource, fragmentSource, kProgramPrefixes[i]);
        lodPrograms_[i] =
            BuildProgram(vertexSource, fragmentSource, std::string(kLodDefine) + kProgramPrefixes[i]);
    }
    glGenTextures(1, &heightTexture);
    std::vector<std::string> paths;
    for (const char* name : kTerrainTextureNames) {
        const std::optional<std::string> path = PathForResource(name, "png");
        if (!path) {
            FatalError("Error: can't load nil texture: there is no texture resource named %s.png\n", name);
        }
        paths.push_back(*path);
    }
    // Decoding the five pictures one after another was a tenth of the start-up.
    const std::vector<GLuint> loaded = LoadTextures(paths, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1, 0.0f);
    // The place in terrainTextures decides the unit, so the names must come back in the order of
    // the paths, and no more than five of them.
    std::copy(loaded.begin(), loaded.end(), terrainTextures.begin());
    bindTextureUnits();
}

void TerrainGLResources::bindTextureUnits() const {
    // The other slots start at 0 and are filled from the second on, so the height texture gets
    // unit 1, water unit 2 and snow unit 6.
    std::array<GLuint, 6> units{heightTexture};
    std::copy(terrainTextures.begin(), terrainTextures.end(), units.begin() + 1);
    BindTextureUnits(GL_TEXTURE1, units);
}

void TerrainGLResources::adoptHeightTexture(GLuint texture, uint16_t side) {
    // Deleting a bound texture resets its binding in the current context to 0, so the units are
    // bound again once the new name is in place. The new name must differ from the held one, which
    // is gone by then.
    glDeleteTextures(1, &heightTexture);
    heightTexture = texture;
    bindTextureUnits();
    SetUniformInPrograms(program_object, "heightTextureSize", static_cast<float>(side));
}

void TerrainGLResources::applyFilter(bool bilinear) const {
    BindWithFilter(heightTexture, bilinear ? GL_LINEAR : GL_NEAREST);
}

void TerrainGLResources::uploadHeightMap(const std::vector<float>& heightMap, uint16_t side) const {
    // Only a pointer is passed on, so the map must hold side * side values.
    UploadLuminanceFloat(side, heightMap.data());
    SetUniformInPrograms(program_object, "heightTextureSize", static_cast<float>(side));
}

void TerrainGLResources::uploadMasks(const std::vector<float>& flow, const std::vector<float>& deposition,
                                     const std::vector<float>& channels, const std::vector<float>& wear,
                                     uint16_t side) {
    // The four names are made and replaced together, so a first name of 0 means that none exists
    // yet.
    if (maskTextures_[0] == 0) {
        glGenTextures(static_cast<GLsizei>(maskTextures_.size()), maskTextures_.data());
    }
    const std::vector<std::vector<float>> shown = maskLayers(flow, deposition, channels, wear);
    for (size_t i = 0; i < maskTextures_.size(); ++i) {
        BindWithFilter(maskTextures_[i], GL_NEAREST);
        UploadLuminanceFloat(side, shown[i].data());
    }
}

std::vector<std::vector<float>> TerrainGLResources::maskLayers(const std::vector<float>& flow,
                                                               const std::vector<float>& deposition,
                                                               const std::vector<float>& channels,
                                                               const std::vector<float>& wear) {
    // Without the drainage its two textures show the flow, as the overlay falls back to it.
    std::vector<float> shownFlow = FlowForDisplay(flow);
    // The order must match the indices in overlayTexture. Wear is scaled like the flow, while the
    // channels are passed on as they are.
    std::vector<std::vector<float>> shown{shownFlow, DepositionForDisplay(deposition),
                                          channels.empty() ? shownFlow : channels,
                                          wear.empty() ? shownFlow : FlowForDisplay(wear)};
    return shown;
}

void TerrainGLResources::adoptMaskTextures(const std::vector<GLuint>& textures) {
    // glDeleteTextures ignores names of 0, so this also works when uploadMasks never ran. The copy
    // below needs exactly four names: with fewer, deleted names would stay in the array.
    glDeleteTextures(static_cast<GLsizei>(maskTextures_.size()), maskTextures_.data());
    std::copy(textures.begin(), textures.end(), maskTextures_.begin());
    for (GLuint texture : maskTextures_) {
        BindWithFilter(texture, GL_NEAREST);
    }
}

// The mask names are 0 until uploadMasks or adoptMaskTextures has run; only the heights can be
// shown before that.
GLuint TerrainGLResources::overlayTexture(TerrainOverlay overlay) const {
    switch (overlay) {
    case TerrainOverlay::flow:
        return maskTextures_[0];
    case TerrainOverlay::deposition:
        return maskTextures_[1];
    case TerrainOverlay::channels:
        return maskTextures_[2];
    case TerrainOverlay::wear:
        return maskTextures_[3];
    case TerrainOverlay::heights:
        break;
    }
    return heightTexture;
}

void TerrainGLResources::useProgram(uint8_t mode, float waterHeight, float heightScale) const {
    // The index is not checked here, unlike in lodProgram, so mode must be below 4.
    GLuint program = program_object[mode];
    glUseProgram(program);
    SetUniform(program, "waterHeight", waterHeight);
    SetUniform(program, "heightScale", heightScale);
}

void TerrainGLResources::warmMipmapGenerationOnce() {
    // A call before create does nothing and leaves the flag clear, so a later call still does the
    // work.
    if (created() && !mipmapsWarmed_) {
        WarmLuminanceFloatMipmaps();
        mipmapsWarmed_ = true;
    }
}
