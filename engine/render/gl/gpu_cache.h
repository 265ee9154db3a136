#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/mesh.h"

namespace engine {
class FontAtlas;
class Sprite;
}  // namespace engine

namespace engine::gl {

// Vertex attribute locations shared by every program.
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kUv = 2,
    kModel0 = 3,  // 3..6: the instance's model matrix columns
    kInstanceColor = 7,
};

struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    std::weak_ptr<const MeshData> source;
};

// GL copies of meshes and textures, made on first use and dropped when their source is gone.
class GpuCache {
  public:
    GpuCache() = default;
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // The mesh's vertex array: vertex attributes bound, instance attributes enabled with divisor 1
    // (their pointers are set per draw).
    const GpuMesh& Mesh(const std::shared_ptr<const MeshData>& mesh);
    // A sprite's RGBA texture (mipmapped, clamped), uploaded once; rows from the top, so t = 0 is the
    // picture's top row. An empty sprite gives the white texture.
    GLuint SpriteTexture(const Sprite* sprite);
    // A glyph atlas as a one-channel texture, uploaded again whenever the atlas changes.
    GLuint AtlasTexture(FontAtlas* atlas);
    // 1 x 1 opaque white.
    GLuint White();

    // Drops copies of meshes and sprites that no longer exist.
    void Purge();
    // Frees everything (the context must be current).
    void Release();

    size_t MeshCount() const { return meshes_.size(); }
    size_t TextureCount() const { return sprites_.size() + atlases_.size(); }

  private:
    struct SpriteEntry {
        const Sprite* sprite;
        GLuint texture;
    };
    struct AtlasEntry {
        GLuint texture = 0;
        uint64_t version = 0;
        int height = 0;
        const void* face = nullptr;
        int pixelSize = 0;
    };
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::unordered_map<uint32_t, SpriteEntry> sprites_;  // by instance id
    std::unordered_map<const FontAtlas*, AtlasEntry> atlases_;
    GLuint white_ = 0;
};

}  // namespace engine::gl
