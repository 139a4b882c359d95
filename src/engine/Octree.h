#pragma once
// A scene node holding one static triangle mesh from an octree mesh file, drawn from GPU buffers with
// view-frustum culling over the file's octree, and with optional box and normal overlays. Its buffers
// and texture stay until the process ends, like every GL object of the engine.
#include "engine/OctreeFile.h"
#include "engine/SceneNode.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Octree : public SceneNode {
  public:
    // Loads the resource "name.octree", else "name.octree.bz2". The GL context must be current.
    // A missing or broken file is a fatal error.
    explicit Octree(const std::string& name);

    // The file image, edited in place by the terrain (node boxes only).
    octree_struct* octree() { return reinterpret_cast<octree_struct*>(image_.data()); }
    const octree_struct* octree() const { return reinterpret_cast<const octree_struct*>(image_.data()); }
    const std::string& name() const { return name_; }
    const std::array<float, 4>& color() const { return color_; }
    void setColor(const std::array<float, 4>& color) { color_ = color; }
    const std::array<float, 4>& specularColor() const { return specularColor_; }
    void setSpecularColor(const std::array<float, 4>& color) { specularColor_ = color; }
    float shininess() const { return shininess_; }
    // The nodes the last culled draw drew, in order.
    std::span<const uint16_t> drawnNodes() const { return drawnNodes_; }
    GLuint vertexVBOName() const { return vertexVBOName_; }
    GLuint indexVBOName() const { return indexVBOName_; }
    GLuint texName() const { return texName_; }
    // GL_UNSIGNED_INT or GL_UNSIGNED_SHORT, the width of the index buffer.
    GLenum indexType() const { return indexType_; }

    void renderNode() override;
    std::string description() const override;

  protected:
    const char* className() const override { return "Octree"; }

  private:
    void uploadBuffers();
    void loadTexture();
    void enableArrays() const;
    void disableArrays() const;
    void drawVisibleNodes();
    void drawBoxes() const;
    void drawNormals() const;
    size_t indexBytes() const { return indexType_ == GL_UNSIGNED_INT ? 4 : 2; }

    std::string name_;
    // The whole file, unchanged; std::allocator's block is aligned for the node records.
    std::vector<uint8_t> image_;
    GLuint vertexVBOName_ = 0;
    GLuint indexVBOName_ = 0;
    GLuint texName_ = 0;
    GLenum indexType_ = GL_UNSIGNED_SHORT;
    std::array<float, 4> color_{};
    std::array<float, 4> specularColor_{};
    float shininess_ = 30.0f;
    std::vector<uint16_t> visibleNodeStack_;
    std::span<const uint16_t> drawnNodes_;
};
