/*
 * Turns a world's mesh renderers into sorted, instanced batches for one camera, plus a separate
 * list of shadow casters. Build walks the registry once: each usable renderer is recorded as a
 * caster if it casts, then tested against the frustum, then split into mesh parts that join a
 * batch with the same key. The box and plane helpers serve that culling test and the bounds
 * gathered along the way. Sorting comes last, because the batch lookups hold list positions that a
 * sort would invalidate.
 */
#include "engine/render/render_queue.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// What must match for two mesh parts to share a batch. Colour is left out because it travels with
// each instance. The mesh is compared by address, which stays valid during Build since the batch
// made for a key holds the mesh's shared pointer.
struct BatchKey {
    const MeshData* mesh;
    uint32_t submesh;
    ShaderKind shader;
    const Sprite* texture;
    bool receiveShadows;
    bool operator==(const BatchKey&) const = default;
};

struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
        size_t h = std::hash<const void*>()(k.mesh);
        h = h * 31 + k.submesh;
        h = h * 31 + static_cast<size_t>(k.shader);
        h = h * 31 + std::hash<const void*>()(k.texture);
        return h * 2 + (k.receiveShadows ? 1 : 0);
    }
};

}  // namespace

ShaderKind ShaderKindOf(std::string_view name) {
    if (name == "standard") return ShaderKind::Standard;
    if (name == "unlit") return ShaderKind::Unlit;
    if (name == "transparent") return ShaderKind::Transparent;
    // Lives across calls, so a name warns once per run however many parts and frames use it.
    static std::set<std::string, std::less<>> reported;
    if (reported.emplace(name).second)
        Log::Warning("unknown shader '" + std::string(name) + "', drawn as standard", "Renderer");
    return ShaderKind::Standard;
}

void Bounds::Add(const glm::vec3& p) {
    // The first point replaces the default zeros; growing from them would drag the world origin
    // into the box.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Bounds::Add(const Bounds& b) {
    if (b.empty) return;
    Add(b.min);
    Add(b.max);
}

Bounds Bounds::Transformed(const glm::vec3& localMin, const glm::vec3& localMax, const glm::mat4& m) {
    // Centre and extent form: the world extent is |M| times the local extent.
    glm::vec3 c = (localMin + localMax) * 0.5f, e = (localMax - localMin) * 0.5f;
    glm::vec3 wc(m * glm::vec4(c, 1.0f));
    glm::mat3 a(m);
    glm::vec3 we(0.0f);
    // Each column is one local axis in world space, and absolute values stop rotation from
    // cancelling extents. A box from -1 to 1 turned 45 degrees about z gets an x extent of 0.707 +
    // 0.707 = 1.414.
    for (int col = 0; col < 3; ++col) we += glm::abs(a[col]) * e[col];
    Bounds b;
    b.min = wc - we;
    b.max = wc + we;
    b.empty = false;
    return b;
}

Frustum::Frustum(const glm::mat4& vp) {
    glm::mat4 t = glm::transpose(vp);  // rows of vp as columns of t
    // Order is left, right, bottom, top, near, far. Near is the z row alone because clip depth
    // starts at 0, not -w. The planes are not normalised, which is enough for a test that reads
    // only the sign.
    planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[2], t[3] - t[2]};
}

bool Frustum::Intersects(const Bounds& b) const {
    if (b.empty) return false;
    for (const glm::vec4& p : planes_) {
        // The box corner farthest along the plane's normal.
        glm::vec3 corner(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y,
                         p.z >= 0 ? b.max.z : b.min.z);
        // If even this corner is outside, the whole box is. For the plane (1, 0, 0, 5) a box with
        // max.x of -6 gives -6 + 5 = -1 and is rejected. A box outside the frustum but not wholly
        // behind any single plane still passes.
        if (glm::dot(glm::vec3(p), corner) + p.w < 0.0f) return false;
    }
    return true;
}

void RenderQueue::Clear() {
    opaque.clear();
    transparent.clear();
    shadowCasters.clear();
    visibleBounds = receiverBounds = Bounds{};
    casterBounds.clear();
    instanceCount = culledCount = 0;
}

void RenderQueue::Build(World& world, const Camera* camera) {
    Clear();
    // Maps from key to position in the list, not to a pointer, since growing a list can move its
    // batches.
    std::unordered_map<BatchKey, size_t, BatchKeyHash> opaqueIndex, transparentIndex;
    std::unordered_map<const MeshData*, size_t> shadowIndex;
    std::optional<Frustum> frustum;
    glm::mat4 view(1.0f);
    if (camera) {
        view = camera->ViewMatrix();
        frustum.emplace(camera->ProjectionMatrix() * view);
    }

    for (MeshRenderer* r : world.Registry().List<MeshRenderer>()) {
        if (!r->IsActiveAndEnabled()) continue;
        std::shared_ptr<const MeshData> mesh = MeshLibrary::Get(r->Mesh());
        if (!mesh || mesh->submeshes.empty()) continue;
        const glm::mat4& model = r->GetNode()->LocalToWorld();
        Bounds bounds = Bounds::Transformed(mesh->boundsMin, mesh->boundsMax, model);

        // Done before culling, so an object outside the view can still throw its shadow into it.
        if (r->castShadows) {
            const std::shared_ptr<const MeshData>& caster = mesh->shadowProxy ? mesh->shadowProxy : mesh;
            auto [it, added] = shadowIndex.emplace(caster.get(), shadowCasters.size());
            if (added) shadowCasters.push_back({caster, {}});
            shadowCasters[it->second].models.push_back(model);
            casterBounds.push_back(bounds);
        }
        if (frustum && !frustum->Intersects(bounds)) {
            ++culledCount;
            continue;
        }
        visibleBounds.Add(bounds);
        if (r->receiveShadows) receiverBounds.Add(bounds);
        // Taken at the centre of the world box and shared by all parts of the renderer. The sorts
        // below treat a larger value as farther away.
        float depth = (view * glm::vec4(bounds.Centre(), 1.0f)).z;

        for (uint32_t part = 0; part < mesh->submeshes.size(); ++part) {
            if (mesh->submeshes[part].indexCount == 0) continue;
            const Material* material = r->GetSharedMaterial(part);
            ShaderKind shader = material ? ShaderKindOf(material->Shader()) : ShaderKind::Standard;
            glm::vec4 color = material ? material->Color() : glm::vec4(1.0f);
            const Sprite* texture = material ? material->MainTexture() : nullptr;
            BatchKey key{mesh.get(), part, shader, texture, r->receiveShadows};
            bool isTransparent = shader == ShaderKind::Transparent;
            auto& index = isTransparent ? transparentIndex : opaqueIndex;
            auto& list = isTransparent ? transparent : opaque;
            // The size before the push is the slot a new batch will take: with two batches listed,
            // a new key maps to 2. A known key keeps its old position.
            auto [it, added] = index.emplace(key, list.size());
            if (added) {
                Batch b;
                b.mesh = mesh;
                b.submesh = part;
                b.shader = shader;
                b.texture = texture;
                b.receiveShadows = r->receiveShadows;
                // Both ends start from the first instance; left at 0, the minimum of depths 12 and
                // 15 would come out as 0.
                b.farthest = depth;
                b.nearest = depth;
                list.push_back(std::move(b));
            }
            Batch& batch = list[it->second];
            batch.instances.push_back({model, color});
            batch.farthest = std::max(batch.farthest, depth);
            batch.nearest = std::min(batch.nearest, depth);
            // Counts parts, not renderers: a mesh with three non-empty parts adds 3, while
            // culledCount rises by one per renderer.
            ++instanceCount;
        }
    }

    // Uses the node's origin (the model's translation column), whereas the batch depths above use
    // the centre of the bounds.
    auto viewDepth = [&](const InstanceData& d) { return (view * d.model[3]).z; };
    // Opaque parts near to far: what a nearer one hides fails the depth test before it is shaded, which
    // a software rasteriser (shading every fragment on the CPU) feels most. A large floor drawn after
    // the blocks standing on it is shaded only where it shows.
    if (camera && opaque.size() + instanceCount > 1) {
        for (Batch& b : opaque)
            std::stable_sort(
                b.instances.begin(), b.instances.end(),
                [&](const InstanceData& a, const InstanceData& c) { return viewDepth(a) < viewDepth(c); });
        // Stable, so batches at equal depth keep the order in which they were first met.
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
    }
    // Blending needs what lies behind to be drawn first, hence the reversed order. Batches move as
    // a whole by their farthest instance: one spanning depths 2 to 10 comes before one at 6.
    if (!transparent.empty()) {
        for (Batch& b : transparent)
            std::stable_sort(
                b.instances.begin(), b.instances.end(),
                [&](const InstanceData& a, const InstanceData& c) { return viewDepth(a) > viewDepth(c); });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const Batch& a, const Batch& b) { return a.farthest > b.farthest; });
    }
}

}  // namespace engine
