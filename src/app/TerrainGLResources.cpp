#include "app/TerrainGLResources.h"

#include "engine/GLResources.h"
#include "engine/LoadShaders.h"
#include "engine/LoadTexture.h"
#include "engine/Resources.h"

#include <optional>
#include <string>

namespace {
const char* const kProgramPrefixes[4] = {"#define WIREFRAME\n", "#define SHADING\n",
                                         "#define SHADING\n#define HEIGHTCODING\n",
                                         "#define SHADING\n#define TERRAINTEXTURING\n"};
const std::array<const char*, 6> kSamplerUniforms = {"heightTextureUnit", "waterTextureUnit",
                                                     "sandTextureUnit",   "grassTextureUnit",
                                                     "rockTextureUnit",   "snowTextureUnit"};
const char* const kTerrainTextureNames[5] = {"water", "sand", "grass", "rock", "snow"};
} // namespace

void TerrainGLResources::create() {
    std::optional<std::string> vertexSource = ReadResourceText("terrain", "vert");
    std::optional<std::string> fragmentSource = ReadResourceText("terrain", "frag");
    for (size_t i = 0; i < programs_.size(); ++i) {
        programs_[i] = LoadShaders(vertexSource, fragmentSource, std::string(kProgramPrefixes[i]));
        SetSamplerUnits(programs_[i], kSamplerUniforms, 1);
    }
    glGenTextures(1, &heightTexture_);
    for (size_t i = 0; i < terrainTextures_.size(); ++i) {
        terrainTextures_[i] = LoadTexture(PathForResource(kTerrainTextureNames[i], "png"),
                                          GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1, 0.0f);
    }
    std::array<GLuint, 6> units{heightTexture_};
    std::copy(terrainTextures_.begin(), terrainTextures_.end(), units.begin() + 1);
    BindTextureUnits(GL_TEXTURE1, units);
}

void TerrainGLResources::applyFilter(bool bilinear) const {
    BindWithFilter(heightTexture_, bilinear ? GL_LINEAR : GL_NEAREST);
}

void TerrainGLResources::uploadHeightMap(const std::vector<float>& heightMap, uint16_t side) const {
    UploadLuminanceFloat(side, heightMap.data());
    SetUniformInPrograms(programs_, "heightTextureSize", static_cast<float>(side));
}

void TerrainGLResources::useProgram(uint8_t mode, float waterHeight, float heightScale) const {
    GLuint program = programs_[mode];
    glUseProgram(program);
    SetUniform(program, "waterHeight", waterHeight);
    SetUniform(program, "heightScale", heightScale);
}
