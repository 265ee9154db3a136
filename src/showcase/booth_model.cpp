/*
 * Builds a voxel mesh from a level's picture and shares it between the models that name it. Two
 * run-wide tables do the sharing: one lists the mesh names registered here, the other counts the
 * living models of each name. Reading the template fields gives up an earlier claim, builds the
 * mesh if its name is not listed yet and then counts this model. Destroying a model returns its
 * claim, and the last claim takes the mesh out of the library.
 */
#include "showcase/booth_model.h"

#include <set>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/json_fields.h"
#include "engine/render/mesh_library.h"
#include "engine/render/voxel_mesh.h"

namespace cubefill {

namespace {

// Both lists are required: a missing key fails like a wrong type, unlike the sizes, which have
// fallbacks. A value written as 3.0 is a floating-point number in JSON and is refused too.
std::vector<int> IntList(const nlohmann::json& fields, const char* key) {
    const nlohmann::json* list = engine::json_fields::Member(fields, key);
    if (!list || !list->is_array())
        throw std::runtime_error(std::string("BoothModel: '") + key + "' must be a list");
    std::vector<int> out;
    out.reserve(list->size());
    for (const nlohmann::json& v : *list) {
        if (!v.is_number_integer())
            throw std::runtime_error(std::string("BoothModel: '") + key + "' holds a non-integer");
        out.push_back(v.get<int>());
    }
    return out;
}

// Meshes built in this run, so a model made again (or another copy) does not rebuild its mesh.
std::set<std::string>& BuiltMeshes() {
    static std::set<std::string> built;
    return built;
}

// Models alive by mesh name: a level's mesh stays registered while one of its models exists (pooled
// ones too) and goes with the last, so playing through thousands of levels keeps only the meshes of
// the pages at hand.
std::unordered_map<std::string, int>& LiveModels() {
    static std::unordered_map<std::string, int> live;
    return live;
}

}  // namespace

// The checks come first because the loops below index cells and texels by these sizes.
engine::MeshData BoothModel::BuildMesh(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0)
        throw std::runtime_error("BoothModel: the picture needs a positive width and height");
    if (picture.cells.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        throw std::runtime_error("BoothModel: 'cells' must hold width x height values");
    if (picture.paletteColumns <= 0)
        throw std::runtime_error("BoothModel: 'paletteColumns' must be positive");
    for (int t : picture.texels)
        if (t < 0 || t >= picture.paletteColumns)
            throw std::runtime_error("BoothModel: a texel lies outside the palette");

    std::vector<engine::VoxelCell> cells;
    cells.reserve(picture.cells.size());
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0; y < picture.height; ++y) {
            // The cells run column by column, so the height is the stride: with height 4, x = 2
            // and y = 1 read cell 9.
            const int v = picture.cells[static_cast<size_t>(x) * picture.height + y];
            if (v <= 0) continue;
            // A cell value v uses texels[v - 1], so the highest value allowed equals the number of
            // texels.
            if (static_cast<size_t>(v) > picture.texels.size())
                throw std::runtime_error("BoothModel: cell value " + std::to_string(v) + " has no texel");
            // The map's y becomes the mesh's z, and v - 1 numbers the submesh, which is how the
            // loop below finds the colour of a face again.
            cells.push_back({x, 0, y, v - 1});
        }
    engine::MeshData voxels = engine::BuildVoxelMesh(cells);

    // One part: every face keeps its colour as the texture coordinate of that colour's texel centre.
    const float halfWidth = static_cast<float>(picture.width - 1) * 0.5f;
    // Triangles of one face share vertices, so an index can come up several times; without this
    // mark a vertex would be shifted and scaled more than once.
    std::vector<bool> done(voxels.vertices.size(), false);
    for (size_t part = 0; part < voxels.submeshes.size(); ++part) {
        // The half texel keeps the coordinate away from the nebouring colour: column 2 of 29 gives
        // 2.5 / 29, about 0.086.
        const glm::vec2 uv(
            (static_cast<float>(picture.texels[part]) + 0.5f) / static_cast<float>(picture.paletteColumns),
            0.5f);
        const engine::Submesh& s = voxels.submeshes[part];
        for (uint32_t i = s.indexStart; i < s.indexStart + s.indexCount; ++i) {
            const uint32_t vi = voxels.indices[i];
            if (done[vi]) continue;
            done[vi] = true;
            engine::Vertex& v = voxels.vertices[vi];
            // With width 5, halfWidth is 2, so columns 0 to 4 move to -2 to 2 before scaling.
            v.position = glm::vec3(v.position.x - halfWidth, v.position.y, v.position.z + 0.5f) * CELL_SIZE;
            v.uv = uv;
        }
    }
    // With the colours now in the texture coordinates, one submesh over all indices replaces the
    // one per colour. The bounds are computed last because the vertices have moved.
    voxels.submeshes = {engine::Submesh{0, static_cast<uint32_t>(voxels.indices.size())}};
    voxels.ComputeBounds();
    return voxels;
}

void BoothModel::ReadFields(const nlohmann::json& fields, engine::TemplateBinder& /*binder*/) {
    namespace jf = engine::json_fields;
    jf::OnlyKeys(fields, {"mesh", "width", "height", "cells", "texels", "paletteColumns"}, "BoothModel");
    // Has to run before the name is replaced, since it looks up the claim under the old name.
    ForgetMesh();
    meshName_ = jf::StringOr(fields, "mesh", "");
    if (meshName_.empty()) throw std::runtime_error("BoothModel needs a 'mesh' name");
    // Registering under a built-in name, and later unregistering it, would affect a mesh this
    // class does not own.
    if (engine::MeshLibrary::IsBuiltin(meshName_))
        throw std::runtime_error("BoothModel: '" + meshName_ + "' is a built-in mesh");
    picture_.width = jf::IntOr(fields, "width", 0);
    picture_.height = jf::IntOr(fields, "height", 0);
    picture_.cells = IntList(fields, "cells");
    picture_.texels = IntList(fields, "texels");
    picture_.paletteColumns = jf::IntOr(fields, "paletteColumns", 1);
    // The name alone decides: a second model with the same name reuses the mesh without its cells
    // being compared, so different pictures need different names.
    if (!BuiltMeshes().count(meshName_)) {
        engine::MeshLibrary::Register(meshName_,
                                      std::make_shared<const engine::MeshData>(BuildMesh(picture_)));
        // Listed only after building and registering succeeded, so a picture that throws can be
        // tried again.
        BuiltMeshes().insert(meshName_);
    }
    ++LiveModels()[meshName_];
    // Set last: if anything above throws, this model holds no claim and its destructor gives none
    // back.
    countsMesh_ = true;
}

BoothModel::~BoothModel() {
    ForgetMesh();
}

// The flag makes a repeated call do nothing. With two models the first call lowers the count from
// 2 to 1 and returns; the second reaches 0 and goes on to drop the mesh.
void BoothModel::ForgetMesh() {
    if (!countsMesh_) return;
    countsMesh_ = false;
    auto it = LiveModels().find(meshName_);
    if (it == LiveModels().end() || --it->second > 0) return;
    LiveModels().erase(it);
    if (BuiltMeshes().erase(meshName_)) engine::MeshLibrary::Unregister(meshName_);
}

// Writes the six keys ReadFields accepts; the mesh itself is not stored, as it can be built from
// them.
void BoothModel::WriteFields(nlohmann::json& fields) const {
    fields["mesh"] = meshName_;
    fields["width"] = picture_.width;
    fields["height"] = picture_.height;
    fields["cells"] = picture_.cells;
    fields["texels"] = picture_.texels;
    fields["paletteColumns"] = picture_.paletteColumns;
}

}  // namespace cubefill
