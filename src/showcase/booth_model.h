#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/templates/component_registry.h"

namespace cubefill {

// A level's showcase model: its finished picture as one voxel mesh of small cubes, drawn in one call.
// The content compiler writes the picture's cells into the model template; the first instantiation
// builds the mesh and registers it under the name the template's MeshRenderer draws; it is unregistered
// when the last model drawing it is destroyed.
//
// The mesh lies like the board: map x along local x, map y along local z, the cubes' height along
// local y. It is centred on x and on the height, and starts at z = 0 (the picture's bottom row), so a
// model stood upright (Euler -90 on x) stands on its origin. Every face carries the texture coordinate
// of its colour's texel in the shared palette texture: one material draws every colour.
//
// Template fields (written before the MeshRenderer, so its mesh exists when it is first drawn):
//   {"mesh": "booth/heart", "width": 5, "height": 4,
//    "cells": [column by column, 0 outside the picture, v >= 1 the colour texels[v - 1]],
//    "texels": [palette column of each colour value], "paletteColumns": 29}
class BoothModel : public engine::Component, public engine::SerializableComponent {
  public:
    static constexpr float CELL_SIZE = 0.1f;

    struct Picture {
        int width = 0, height = 0;
        std::vector<int> cells;
        std::vector<int> texels;
        int paletteColumns = 1;
    };
    // Throws std::runtime_error when the picture is inconsistent (sizes, values without a texel).
    static engine::MeshData BuildMesh(const Picture& picture);

    ~BoothModel() override;
    const std::string& MeshName() const { return meshName_; }

    void ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  private:
    // Lets go of this model's claim on its mesh: the last model of a mesh unregisters it.
    void ForgetMesh();

    std::string meshName_;
    bool countsMesh_ = false;
    Picture picture_;
};

}  // namespace cubefill
