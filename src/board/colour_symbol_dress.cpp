/*
 * Dresses the quad child of cubes and floor studs with a symbol picture and a tint, and switches
 * it on or off. Picture draws a colour's sprite on the first request and keeps it, so the
 * materials hold raw pointers that this object owns. Cube and Marker set the picture even while
 * the aid is off, which lets ShowOnCube turn a symbol on later without being told the colour. A
 * null node, or one without the child, is left as it is.
 */
#include "board/colour_symbol_dress.h"

#include "board/colour_symbols.h"
#include "board/marker_ring.h"
#include "engine/assets/asset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"

namespace cubefill {

namespace {

engine::Material* OwnMaterial(engine::Node* node) {
    auto* renderer = node ? node->GetComponent<engine::MeshRenderer>() : nullptr;
    return renderer ? renderer->GetMaterial(0) : nullptr;
}

void SetShown(engine::Node* node, bool shown) {
    if (node && node->ActiveSelf() != shown) node->SetActive(shown);
}

}  // namespace

ColourSymbolDress::ColourSymbolDress() = default;
ColourSymbolDress::~ColourSymbolDress() = default;

// The picture is taken off as well as hidden: ShowOnCube takes a set texture as proof that the
// cube has a symbol, so a leftover one would show the previous user's shape.
void ColourSymbolDress::Off(engine::Node* node) {
    engine::Node* symbol = node ? node->Find(kChild) : nullptr;
    if (!symbol) return;
    SetShown(symbol, false);
    if (engine::Material* own = OwnMaterial(symbol); own && own->MainTexture()) own->SetMainTexture(nullptr);
    // Marker may have disabled the stud's own mesh, and a node given out again must be visible.
    if (auto* renderer = node->GetComponent<engine::MeshRenderer>(); renderer && !renderer->Enabled())
        renderer->SetEnabled(true);
}

engine::Sprite* ColourSymbolDress::Picture(const std::string& colour) {
    const int symbol = colour_symbols::SymbolOf(colour);
    if (symbol < 0) return nullptr;
    // Sized once to one slot per symbol; the sprites sit behind unique_ptr and their slots are
    // filled one by one as colours are asked for.
    if (pictures_.empty()) pictures_.resize(static_cast<size_t>(colour_symbols::Count()));
    auto& picture = pictures_[static_cast<size_t>(symbol)];
    if (!picture)
        picture = std::make_unique<engine::Sprite>(
            std::string("colour symbol ") + colour_symbols::ShapeName(symbol), colour_symbols::kSize,
            colour_symbols::kSize, colour_symbols::Draw(symbol));
    return picture.get();
}

void ColourSymbolDress::Cube(engine::Node* cube, const std::string& colour, bool on) {
    engine::Node* symbol = cube ? cube->Find(kChild) : nullptr;
    if (!symbol) return;
    engine::Sprite* picture = Picture(colour);
    if (engine::Material* own = OwnMaterial(symbol)) {
        own->SetMainTexture(picture);
        own->SetColor(glm::vec4(1.0f));
    }
    // A colour without a symbol gives a null picture, which keeps the quad hidden even while the
    // aid is on.
    SetShown(symbol, on && picture);
}

void ColourSymbolDress::Marker(engine::Node* stud, const engine::Node* plate, const std::string& colour,
                               bool on) {
    engine::Node* symbol = stud ? stud->Find(kChild) : nullptr;
    if (!symbol) return;
    engine::Sprite* picture = Picture(colour);
    auto* studMesh = stud->GetComponent<engine::MeshRenderer>();
    if (engine::Material* own = OwnMaterial(symbol)) {
        own->SetMainTexture(picture);
        // The stud's own colour: the symbol's white inside takes it, its dark rim stays dark.
        const engine::Material* colourOf = studMesh ? studMesh->GetSharedMaterial(0) : nullptr;
        own->SetColor(colourOf ? glm::vec4(glm::vec3(colourOf->Color()), 1.0f) : glm::vec4(1.0f));
    }
    const bool shown = on && picture;
    SetShown(symbol, shown);
    // Mesh and symbol exclude each other, so equal states mean the mesh must flip: symbol shown
    // and mesh enabled disables the mesh, both off enables it.
    if (studMesh && studMesh->Enabled() == shown) studMesh->SetEnabled(!shown);
    if (shown)
        SetShown(stud->Find("ring"), false);
    else
        FrameMarker(stud, plate);
}

void ColourSymbolDress::ShowOnCube(engine::Node* cube, bool on) {
    engine::Node* symbol = cube ? cube->Find(kChild) : nullptr;
    const engine::Material* own = OwnMaterial(symbol);
    SetShown(symbol, on && own && own->MainTexture());
}

void ColourSymbolDress::Copy(const engine::Node* from, engine::Node* to) {
    engine::Node* source = from ? from->Find(kChild) : nullptr;
    engine::Node* target = to ? to->Find(kChild) : nullptr;
    if (!target) return;
    engine::Material* a = OwnMaterial(source);
    engine::Material* b = OwnMaterial(target);
    if (a && b) {
        // Copied even when the source is hidden, so ShowOnCube works on the new cube too.
        b->SetMainTexture(a->MainTexture());
        b->SetColor(a->Color());
    }
    SetShown(target, source && source->ActiveSelf() && b && b->MainTexture());
}

}  // namespace cubefill
