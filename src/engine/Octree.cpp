/*
 * Loads an octree mesh, copies it into OpenGL buffers and draws it with fixed-pipeline vertex
 * arrays. The constructor does the loading in one pass: read the plain or bzip2 file, validate the
 * image, upload vertices and indices, load the texture, size the culling stack. The image stays in
 * memory afterwards, because culling, the overlays and the face counts read it while the triangles
 * come from the buffers. Each renderNode call sets the material, binds the arrays, draws either
 * the whole mesh or the visible nodes' index ranges, and unbinds before the overlays. An unusable
 * mesh is fatal, whereas a missing texture is only logged.
 */
#include "engine/Octree.h"

#include "engine/Bzip2.h"
#include "engine/FatalError.h"
#include "engine/FrustumCulling.h"
#include "engine/Globals.h"
#include "engine/LoadTexture.h"
#include "engine/OverlayLines.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/StringFormat.h"
#include "image/RegularFile.h"

#include <glm/gtc/type_ptr.hpp>

#include <filesystem>
#include <optional>

namespace {
constexpr const char* kInvalidOctree = "Error: the file named %s doesn't seem to be a valid octree";

// The reason goes to the log alone; the fatal message names just the file.
[[noreturn]] void InvalidOctree(const std::string& name, const char* reason) {
    LogMessage("Warning: octree %s: %s", name.c_str(), reason);
    FatalError(kInvalidOctree, name.c_str());
}

// The resource's bytes, or nothing when there is no such readable file. A file longer than any mesh
// can be is refused after reading no more than that.
std::optional<std::vector<uint8_t>> ReadResourceBytes(const std::string& name, const std::string& type) {
    std::optional<std::string> path = PathForResource(name, type);
    if (!path) {
        // Something that is there but is no file is named as it is, not as a missing mesh.
        const std::filesystem::path entry = CurrentPlatform().resourceDirectory() / (name + "." + type);
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present and gets this message.
        if (std::filesystem::symlink_status(entry, error).type() != std::filesystem::file_type::not_found &&
            !error) {
            FatalError("Error: the octree file %s can't be read: it is not a regular file", entry.c_str());
        }
        return std::nullopt;
    }
    RegularFileRead file = ReadRegularFile(*path, kOctreeFileLimit);
    if (!file.bytes) {
        FatalError("Error: the octree file %s can't be read", path->c_str());
    }
    if (file.longerThanLimit) {
        InvalidOctree(name, "longer than any mesh file can be");
    }
    return std::move(*file.bytes);
}

// The plain file wins; a compressed one is only read when there is none.
std::vector<uint8_t> ReadOctreeImage(const std::string& name) {
    std::optional<std::vector<uint8_t>> data = ReadResourceBytes(name, "octree");
    if (!data) {
        if (std::optional<std::vector<uint8_t>> compressed = ReadResourceBytes(name, "octree.bz2")) {
            try {
                // The limit is passed along for the output too, since a small compressed file can
                // expand to far more than its own size.
                data = bunzip2(*compressed, kOctreeFileLimit);
            } catch (const Bzip2Exception& exception) {
                LogMessage("Warning: %s: %s in %s", exception.name(), exception.reason(), name.c_str());
                FatalError(kInvalidOctree, name.c_str());
            }
        }
    }
    if (!data) {
        FatalError("Error: there is no octree named: %s", name.c_str());
    }
    // This has to come before any octree() accessor is used on the bytes, because those accessors
    // do no range checks of their own.
    OctreeCheck check = ValidateOctree(*data);
    if (!check.valid()) {
        InvalidOctree(name, FormatString("%s (at %u)", OctreeFaultText(check.fault), check.where).c_str());
    }
    return std::move(*data);
}

// While a buffer is bound, OpenGL takes pointer arguments as byte offsets into it, and this cast
// turns an offset into such an argument.
const GLvoid* BufferOffset(size_t bytes) {
    return reinterpret_cast<const GLvoid*>(bytes);
}
} // namespace

// The image must be read first: the upload, the texture choice and the stack size all come from
// its header and nodes.
Octree::Octree(const std::string& name) : name_(name) {
    setColor({0.5f, 0.5f, 0.5f, 1.0f});
    setSpecularColor({1.0f, 1.0f, 1.0f, 1.0f});
    image_ = ReadOctreeImage(name_);
    uploadBuffers();
    loadTexture();
    // One entry per node is enough for any list of distinct nodes, and validation has ruled out
    // reaching a node twice.
    visibleNodeStack_.resize(octree()->nodeCount);
}

void Octree::uploadBuffers() {
    const octree_struct* mesh = octree();
    size_t indexCount = size_t{3} * OctreeFaceCount(mesh);
    // Some drivers other than NVIDIA's handle 16-bit index buffers badly, so those get 32-bit ones.
    bool widen = OctreeIndexWidth(mesh) == 2 && globalInfo.gpuVendor == 1;
    // The condition groups as (width is 4 or widen). indexBytes() derives from this type, so draw
    // offsets follow the uploaded width and not the file's.
    indexType_ = OctreeIndexWidth(mesh) == 4 || widen ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;

    glGenBuffers(1, &vertexVBOName_);
    glGenBuffers(1, &indexVBOName_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexVBOName_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(OctreeVertexStride(mesh) * mesh->vertexCount),
                 OctreeVertices(mesh), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexVBOName_);
    if (widen) {
        // A temporary copy is enough, as glBufferData has taken the data by the time it returns.
        std::vector<uint32_t> wide(indexCount);
        for (size_t k = 0; k < indexCount; ++k) {
            wide[k] = OctreeVertexIndex(mesh, k);
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * 4), wide.data(),
                     GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * OctreeIndexWidth(mesh)),
                     OctreeFaces(mesh), GL_STATIC_DRAW);
    }
    // A buffer left bound would make later client-side pointers be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// texName_ stays 0 for an untextured mesh and for a textured one whose png is not found; the
// latter is still drawn, with texture 0 bound.
void Octree::loadTexture() {
    if (!OctreeIsTextured(octree())) {
        return;
    }
    std::optional<std::string> path = PathForResource(name_, "png");
    if (!path) {
        LogMessage("Warning: could not find texture named: %s", name_.c_str());
        return;
    }
    texName_ = LoadTexture(path, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1, 4.0f);
}

// Polygon mode is global GL state, so line mode is put back to fill at the end; otherwise whatever
// is drawn next would be wireframe too.
void Octree::renderNode() {
    if (globalSettings.wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    glColor4fv(color_.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, specularColor_.data());
    glMaterialf(GL_FRONT, GL_SHININESS, shininess_);
    enableArrays();
    // Without culling the full index array goes out in one call, and drawnNodes_ keeps the result
    // of the last culled draw.
    if (globalSettings.disableVFC) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * OctreeFaceCount(octree())), indexType_,
                       BufferOffset(0));
    } else {
        drawVisibleNodes();
    }
    disableArrays();
    if (globalSettings.displayOctree) {
        drawBoxes();
    }
    if (globalSettings.displayNormals) {
        drawNormals();
    }
    if (globalSettings.wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

void Octree::enableArrays() const {
    GLsizei stride = static_cast<GLsizei>(OctreeVertexStride(octree()));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // The gl...Pointer calls below record the buffer bound at that moment, so this bind must
    // precede them. Offsets within a record are position 0, normal 12 and texture coordinates 24,
    // giving 32 bytes, or 24 without the last.
    glBindBuffer(GL_ARRAY_BUFFER, vertexVBOName_);
    if (OctreeIsTextured(octree())) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texName_);
        glTexCoordPointer(2, GL_FLOAT, stride, BufferOffset(24));
    }
    glNormalPointer(GL_FLOAT, stride, BufferOffset(12));
    glVertexPointer(3, GL_FLOAT, stride, BufferOffset(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexVBOName_);
}

void Octree::disableArrays() const {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // Tests the same condition as enableArrays, so exactly what was switched on is switched off.
    if (OctreeIsTextured(octree())) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
}

// The matrix is read back from OpenGL, so the modelview must already hold this node's transform
// when drawing starts.
void Octree::drawVisibleNodes() {
    matrix44f modelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(modelview));
    drawnNodes_ = CullOctree(octree(), modelview, visibleNodeStack_);
    const octree_node* nodes = OctreeNodes(octree());
    for (uint16_t index : drawnNodes_) {
        const octree_node& node = nodes[index];
        // Faces become indices, then bytes: firstFace 100 and faceCount 20 draw 60 indices from
        // byte 600 with 16-bit indices, or from byte 1200 with 32-bit ones.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * node.faceCount), indexType_,
                       BufferOffset(size_t{3} * node.firstFace * indexBytes()));
    }
}

// The box the culling tests: centre minus extent to centre plus extent.
void Octree::drawBoxes() const {
    GLint program = BeginOverlay(100, 0, 0);
    const octree_node* nodes = OctreeNodes(octree());
    // Goes through the whole node table, so culled and empty nodes show their boxes as well.
    for (uint32_t n = 0; n < octree()->nodeCount; ++n) {
        const octree_node& b = nodes[n];
        RenderAABB(b.aabbOriginX - b.aabbExtentX, b.aabbOriginY - b.aabbExtentY,
                   b.aabbOriginZ - b.aabbExtentZ, b.aabbOriginX + b.aabbExtentX,
                   b.aabbOriginY + b.aabbExtentY, b.aabbOriginZ + b.aabbExtentZ);
    }
    EndOverlay(program);
}

// Walks the index array rather than the vertex array, so a vertex shared by six triangles has its
// line drawn six times. Positions and normals come from the image in memory, not from the GPU
// buffer.
void Octree::drawNormals() const {
    GLint program = BeginOverlay(100, 100, 100);
    const octree_struct* mesh = octree();
    const uint8_t* vertices = OctreeVertices(mesh);
    size_t stride = OctreeVertexStride(mesh);
    size_t indexCount = size_t{3} * OctreeFaceCount(mesh);
    for (size_t k = 0; k < indexCount; ++k) {
        const float* v = reinterpret_cast<const float*>(vertices + stride * OctreeVertexIndex(mesh, k));
        glVertex3f(v[0], v[1], v[2]);
        // Dividing by 0.2 lengthens the normal five times: a vertex at (2, 3, 4) with normal (0,
        // 1, 0) gives a line ending at (2, 8, 4).
        glVertex3f(v[3] / kNormalLineScale + v[0], v[4] / kNormalLineScale + v[1],
                   v[5] / kNormalLineScale + v[2]);
    }
    EndOverlay(program);
}

// The face count is the root node's, as the header holds none.
std::string Octree::description() const {
    const octree_struct* mesh = octree();
    return SceneNode::description() +
           FormatString("Octree:\tName:%s\t NodeCount:%u\t VertexCount:%u\t FaceCount:%u\n", name_.c_str(),
                        mesh->nodeCount, mesh->vertexCount, OctreeFaceCount(mesh));
}
