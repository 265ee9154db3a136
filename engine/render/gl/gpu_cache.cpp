/*
 * Uploads meshes, sprites and font atlases to GL on first use and hands back the cached objects
 * later. Meshes are keyed by address, sprites by instance id and atlases by address, and each hit
 * is checked against further identity data because addresses and ids can be reused. Purge drops
 * entries whose mesh or sprite is gone; Release deletes everything. All of them need the GL
 * context current. Texture lookups bind only when they upload, so the caller must bind the
 * returned name itself.
 */
#include "engine/render/gl/gpu_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/ui/font_atlas.h"

namespace engine::gl {

namespace {

// Uploads an RGBA8 image with its mip chain made here, each level the 2 x 2 box average of the one above
// (an odd edge repeats its last row or column), as glGenerateMipmap would. On a software rasteriser
// glGenerateMipmap draws every level through a blit program compiled on first use, which cost the
// first frame more than everything else it drew.
void UploadWithMipmaps(int width, int height, const uint8_t* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    std::vector<uint8_t> above(pixels, pixels + static_cast<size_t>(width) * height * 4), below;
    // Goes down to 1 x 1, because a mipmapped minification filter needs the full chain: 5 x 2 is
    // followed by 2 x 1 and 1 x 1.
    for (int level = 1; width > 1 || height > 1; ++level) {
        const int w = std::max(1, width / 2), h = std::max(1, height / 2);
        below.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            // The clamp matters once a side is 1: for a 4 x 1 level y0 and y1 are both 0, so each
            // horizontal pair is counted twice and the divisor stays 4.
            const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int px, int py) {
                        return static_cast<int>(above[(static_cast<size_t>(py) * width + px) * 4 + c]);
                    };
                    const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    // Adding 2 rounds to nearest: 10, 10, 11, 11 sum to 42 and give 11, where
                    // plain division would give 10.
                    below[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        width = w;
        height = h;
    }
}

}  // namespace

// Issues no GL calls of its own, so Release has to run first, while the context is still current.
GpuCache::~GpuCache() = default;

// The mesh must not be null. A hit compares identity, not contents, so changed vertices under the
// same pointer are not uploaded again. The returned reference points into meshes_ and must not be
// used after its entry is erased.
const GpuMesh& GpuCache::Mesh(const std::shared_ptr<const MeshData>& mesh) {
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end()) {
        if (it->second.source.lock() == mesh) return it->second;
        // A new mesh at the address of one that was freed: upload it afresh.
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }
    GpuMesh g;
    g.source = mesh;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so this must come while g.vao is
    // bound. The attribute pointers below likewise capture the vbo bound at the time of the call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    // These advance once per instance, not per vertex. Their pointers are not set here; they must
    // be set with this vertex array bound before an instanced draw.
    for (GLuint a = kModel0; a <= kInstanceColor; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbinding keeps later element buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
    return meshes_.emplace(mesh.get(), g).first->second;
}

GLuint GpuCache::White() {
    if (white_) return white_;
    const uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return white_;
}

GLuint GpuCache::SpriteTexture(const Sprite* sprite) {
    if (!sprite || sprite->Width() <= 0 || sprite->Height() <= 0) return White();
    auto it = sprites_.find(sprite->InstanceId());
    // Both id and pointer must match; pixels are not compared, so a sprite edited in place keeps
    // its first upload.
    if (it != sprites_.end() && it->second.sprite == sprite) return it->second.texture;
    GLuint texture = 0;
    if (it != sprites_.end()) {
        texture = it->second.texture;  // a stale entry under a reused id: reuse the GL name
    } else {
        glGenTextures(1, &texture);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadWithMipmaps(sprite->Width(), sprite->Height(), sprite->Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    sprites_[sprite->InstanceId()] = {sprite, texture};
    return texture;
}

GLuint GpuCache::AtlasTexture(FontAtlas* atlas) {
    if (!atlas) return White();
    AtlasEntry& e = atlases_[atlas];
    const void* face = &atlas->Face();
    // A different atlas can turn up at an old address, even with an equal version, so the face and
    // pixel size are compared as well.
    bool same = e.texture && e.face == face && e.pixelSize == atlas->PixelSize();
    if (same && e.version == atlas->Version()) return e.texture;
    if (!e.texture) glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    // Rows are one byte per pixel: under the default alignment of 4, a width of 510 would be read
    // in steps of 512 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The existing storage can be refilled while the height holds; a new height needs a new
    // allocation. A new texture takes the other branch, which sets the filters, and those then
    // stay with the texture.
    if (same && e.height == atlas->Height()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas->Width(), atlas->Height(), GL_RED, GL_UNSIGNED_BYTE,
                        atlas->Pixels().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->Width(), atlas->Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas->Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    e.version = atlas->Version();
    e.height = atlas->Height();
    e.face = face;
    e.pixelSize = atlas->PixelSize();
    return e.texture;
}

void GpuCache::Purge() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // The cache holds meshes weakly, so it doesn't keep them alive and an expired source means
        // no owner is left.
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // Also true when the id now belongs to another object, so that entry goes too.
        if (Object::FindById(it->first) != static_cast<const Object*>(it->second.sprite)) {
            glDeleteTextures(1, &it->second.texture);
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
}

void GpuCache::Release() {
    for (auto& [key, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    meshes_.clear();
    for (auto& [id, e] : sprites_) glDeleteTextures(1, &e.texture);
    sprites_.clear();
    for (auto& [atlas, e] : atlases_) glDeleteTextures(1, &e.texture);
    atlases_.clear();
    if (white_) glDeleteTextures(1, &white_);
    // Zero makes the next White() create the texture again, so the cache can be refilled after a
    // release.
    white_ = 0;
}

}  // namespace engine::gl
