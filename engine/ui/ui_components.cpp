/*
 * Teaches the component registry how to read the UI components from template JSON and write them
 * back. Each registration passes a name and, for components with fields, a reader and a writer. A
 * reader first rejects unknown keys, then mostly passes the component's present value as the
 * fallback, so an omitted key leaves that field alone. Asset and component references go through
 * the template binder instead. Enums travel as names, looked up in tables that readers and writers
 * share.
 */
#include "engine/ui/ui_components.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/json_fields.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_fitter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

using nlohmann::json;
namespace jf = json_fields;

// Enum values by name, in enum order.
template <class E, size_t N>
E EnumOr(const json& fields, std::string_view key, const std::array<const char*, N>& names, E fallback,
         const char* where) {
    // A missing key and an explicit null both keep the fallback. Otherwise the position of the
    // matching name is the enum's value: "Filled" is at index 1 of its table, so it becomes the
    // enumerator with value 1.
    const json* value = jf::Member(fields, key);
    if (!value || value->is_null()) return fallback;
    if (value->is_string())
        for (size_t i = 0; i < N; ++i)
            if (value->get<std::string>() == names[i]) return static_cast<E>(i);
    // Reached by an unknown name and also by a value of another type, such as a number; dump()
    // shows the offending JSON in the message.
    throw std::runtime_error(std::string(where) + ": '" + std::string(key) +
                             "' must be one of the known names, not " + value->dump());
}

// These tables are indexed by enum value when writing and searched when reading, so their order
// must match the enum declarations. Reordering one side alone would silently change what templates
// mean, and an enumerator added without a name would make the writer index past the end.
constexpr std::array<const char*, 3> kScreenMatchModes{"MatchWidthOrHeight", "Expand", "Shrink"};
constexpr std::array<const char*, 2> kImageTypes{"Simple", "Filled"};
constexpr std::array<const char*, 3> kFillMethods{"Horizontal", "Vertical", "Radial360"};
constexpr std::array<const char*, 9> kAnchors{"UpperLeft",  "UpperCenter",  "UpperRight",
                                              "MiddleLeft", "MiddleCenter", "MiddleRight",
                                              "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::array<const char*, 2> kWrapModes{"Wrap", "Overflow"};

// Shared by the components that derive from Graphic. Their key lists must include "color" and
// "raycastTarget" themselves, since the unknown-key check runs before this and knows nothing of
// the base fields.
void ReadGraphic(Graphic& g, const json& fields) {
    g.color = jf::ColorOr(fields, "color", g.color);
    g.raycastTarget = jf::BoolOr(fields, "raycastTarget", g.raycastTarget);
}

void WriteGraphic(const Graphic& g, json& fields) {
    fields["color"] = jf::Vec4(g.color);
    fields["raycastTarget"] = g.raycastTarget;
}

}  // namespace

// To add a field, change three places in its registration: the key list, the reader and the
// writer. If the key list is missed, a template that the writer produced is refused when it is
// read back.
void RegisterUIComponents() {
    ComponentRegistry::Register<RectTransform>(
        "RectTransform",
        [](RectTransform& rt, const json& f, TemplateBinder&) {
            // Runs before any assignment, so a misspelt key fails the template instead of being
            // ignored while the field quietly keeps its default.
            jf::OnlyKeys(f, {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"},
                         "RectTransform");
            // Both anchors go in through one call; a template that gives only anchorMin passes the
            // current anchorMax along unchanged.
            rt.SetAnchors(jf::Vec2Or(f, "anchorMin", rt.AnchorMin()),
                          jf::Vec2Or(f, "anchorMax", rt.AnchorMax()));
            rt.SetPivot(jf::Vec2Or(f, "pivot", rt.Pivot()));
            rt.SetSizeDelta(jf::Vec2Or(f, "sizeDelta", rt.SizeDelta()));
            // Has no fallback, unlike the fields above: when the key is absent or null the setter
            // is not called at all, which leaves the position to the node's own.
            if (const json* p = jf::Member(f, "anchoredPosition"); p && !p->is_null())
                rt.SetAnchoredPosition(jf::ToVec2(*p, "anchoredPosition"));
        },
        [](const RectTransform& rt, json& f) {
            f["anchorMin"] = jf::Vec2(rt.AnchorMin());
            f["anchorMax"] = jf::Vec2(rt.AnchorMax());
            f["pivot"] = jf::Vec2(rt.Pivot());
            f["sizeDelta"] = jf::Vec2(rt.SizeDelta());
            // Written unconditionally, so a template saved from a component carries an explicit
            // position even if the one it was loaded from left it out.
            f["anchoredPosition"] = jf::Vec2(rt.AnchoredPosition());
        });

    ComponentRegistry::Register<Canvas>(
        "Canvas",
        [](Canvas& c, const json& f, TemplateBinder&) {
            jf::OnlyKeys(f, {"referenceResolution", "screenMatchMode", "matchWidthOrHeight", "sortOrder"},
                         "Canvas");
            c.referenceResolution = jf::Vec2Or(f, "referenceResolution", c.referenceResolution);
            c.screenMatchMode = EnumOr(f, "screenMatchMode", kScreenMatchModes, c.screenMatchMode, "Canvas");
            c.matchWidthOrHeight = jf::FloatOr(f, "matchWidthOrHeight", c.matchWidthOrHeight);
            c.sortOrder = jf::IntOr(f, "sortOrder", c.sortOrder);
        },
        [](const Canvas& c, json& f) {
            f["referenceResolution"] = jf::Vec2(c.referenceResolution);
            // The cast gives the table index, the reverse of the search in EnumOr.
            f["screenMatchMode"] = kScreenMatchModes[static_cast<size_t>(c.screenMatchMode)];
            f["matchWidthOrHeight"] = c.matchWidthOrHeight;
            f["sortOrder"] = c.sortOrder;
        });

    ComponentRegistry::Register<Image>(
        "Image",
        [](Image& img, const json& f, TemplateBinder& binder) {
            jf::OnlyKeys(f,
                         {"color", "raycastTarget", "sprite", "type", "fillMethod", "fillOrigin",
                          "fillClockwise", "fillAmount", "preserveAspect"},
                         "Image");
            ReadGraphic(img, f);
            // Assigned outright from the binder, with no current value handed in as fallback as
            // the plain fields do.
            img.sprite = binder.AssetField<Sprite>(f, "sprite");
            img.type = EnumOr(f, "type", kImageTypes, img.type, "Image");
            img.fillMethod = EnumOr(f, "fillMethod", kFillMethods, img.fillMethod, "Image");
            img.fillOrigin = jf::IntOr(f, "fillOrigin", img.fillOrigin);
            img.fillClockwise = jf::BoolOr(f, "fillClockwise", img.fillClockwise);
            // The fill amount is reached through its setter and getter, whereas the other fill
            // settings are plain members.
            img.SetFillAmount(jf::FloatOr(f, "fillAmount", img.FillAmount()));
            img.preserveAspect = jf::BoolOr(f, "preserveAspect", img.preserveAspect);
        },
        [](const Image& img, json& f) {
            WriteGraphic(img, f);
            f["sprite"] = SerializableComponent::AssetRef(img.sprite.Get());
            f["type"] = kImageTypes[static_cast<size_t>(img.type)];
            f["fillMethod"] = kFillMethods[static_cast<size_t>(img.fillMethod)];
            f["fillOrigin"] = img.fillOrigin;
            f["fillClockwise"] = img.fillClockwise;
            f["fillAmount"] = img.FillAmount();
            f["preserveAspect"] = img.preserveAspect;
        });

    ComponentRegistry::Register<Text>(
        "Text",
        [](Text& t, const json& f, TemplateBinder& binder) {
            jf::OnlyKeys(f,
                         {"color", "raycastTarget", "text", "font", "fontSize", "alignment", "lineSpacing",
                          "horizontalOverflow", "outlineColor", "outlineWidth"},
                         "Text");
            ReadGraphic(t, f);
            t.text = jf::StringOr(f, "text", t.text);
            // A label left without a font here still draws if a default font is set, because
            // Text::ActiveFont falls back to it at layout time.
            t.font = binder.AssetField<Font>(f, "font");
            t.fontSize = jf::IntOr(f, "fontSize", t.fontSize);
            // "MiddleCenter" is at index 4 of kAnchors, which is also its value in TextAnchor.
            t.alignment = EnumOr(f, "alignment", kAnchors, t.alignment, "Text");
            t.lineSpacing = jf::FloatOr(f, "lineSpacing", t.lineSpacing);
            t.horizontalOverflow = EnumOr(f, "horizontalOverflow", kWrapModes, t.horizontalOverflow, "Text");
            t.outlineWidth = jf::FloatOr(f, "outlineWidth", t.outlineWidth);
            t.outlineColor = jf::ColorOr(f, "outlineColor", t.outlineColor);
        },
        [](const Text& t, json& f) {
            WriteGraphic(t, f);
            f["text"] = t.text;
            // Writes the label's own font, not ActiveFont(), so a label relying on the default
            // font does not get that font fixed into its template.
            f["font"] = SerializableComponent::AssetRef(t.font.Get());
            f["fontSize"] = t.fontSize;
            f["alignment"] = kAnchors[static_cast<size_t>(t.alignment)];
            f["lineSpacing"] = t.lineSpacing;
            f["horizontalOverflow"] = kWrapModes[static_cast<size_t>(t.horizontalOverflow)];
            // The outline keys appear only when an outline is drawn. With width 0 neither is
            // written, and a fresh Text reading the result keeps its initial width of 0 and opaque
            // black.
            if (t.outlineWidth > 0.0f) {
                f["outlineWidth"] = t.outlineWidth;
                f["outlineColor"] = jf::Vec4(t.outlineColor);
            }
        });

    ComponentRegistry::Register<Button>(
        "Button",
        [](Button& b, const json& f, TemplateBinder& binder) {
            jf::OnlyKeys(f,
                         {"interactable", "targetGraphic", "normalColor", "highlightedColor", "pressedColor",
                          "disabledColor"},
                         "Button");
            b.interactable = jf::BoolOr(f, "interactable", b.interactable);
            // Asks for the Graphic base type, so the target may be an Image or a Text. The binder
            // resolves it because it refers to another component, not to a value in this JSON.
            b.targetGraphic = binder.ComponentField<Graphic>(f, "targetGraphic");
            // The colours sit flat among the button's keys in JSON, though the component groups
            // them in its colors member.
            b.colors.normalColor = jf::ColorOr(f, "normalColor", b.colors.normalColor);
            b.colors.highlightedColor = jf::ColorOr(f, "highlightedColor", b.colors.highlightedColor);
            b.colors.pressedColor = jf::ColorOr(f, "pressedColor", b.colors.pressedColor);
            b.colors.disabledColor = jf::ColorOr(f, "disabledColor", b.colors.disabledColor);
        },
        [](const Button& b, json& f) {
            f["interactable"] = b.interactable;
            f["targetGraphic"] = SerializableComponent::ComponentRef(b.targetGraphic.Get());
            f["normalColor"] = jf::Vec4(b.colors.normalColor);
            f["highlightedColor"] = jf::Vec4(b.colors.highlightedColor);
            f["pressedColor"] = jf::Vec4(b.colors.pressedColor);
            f["disabledColor"] = jf::Vec4(b.colors.disabledColor);
        });

    ComponentRegistry::Register<Mask>(
        "Mask",
        [](Mask& m, const json& f, TemplateBinder&) {
            // Even a single field gets the key check, so a typing error in it is reported.
            jf::OnlyKeys(f, {"showMaskGraphic"}, "Mask");
            m.showMaskGraphic = jf::BoolOr(f, "showMaskGraphic", m.showMaskGraphic);
        },
        [](const Mask& m, json& f) { f["showMaskGraphic"] = m.showMaskGraphic; });

    ComponentRegistry::Register<CanvasGroup>(
        "CanvasGroup",
        [](CanvasGroup& g, const json& f, TemplateBinder&) {
            jf::OnlyKeys(f, {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}, "CanvasGroup");
            g.alpha = jf::FloatOr(f, "alpha", g.alpha);
            g.interactable = jf::BoolOr(f, "interactable", g.interactable);
            g.blocksRaycasts = jf::BoolOr(f, "blocksRaycasts", g.blocksRaycasts);
            g.ignoreParentGroups = jf::BoolOr(f, "ignoreParentGroups", g.ignoreParentGroups);
        },
        [](const CanvasGroup& g, json& f) {
            // All four fields are written, including those still at their defaults, so the saved
            // group does not depend on what the defaults are later.
            f["alpha"] = g.alpha;
            f["interactable"] = g.interactable;
            f["blocksRaycasts"] = g.blocksRaycasts;
            f["ignoreParentGroups"] = g.ignoreParentGroups;
        });

    ComponentRegistry::Register<AspectLimitFitter>(
        "AspectLimitFitter",
        [](AspectLimitFitter& a, const json& f, TemplateBinder&) {
            jf::OnlyKeys(f, {"maxAspect"}, "AspectLimitFitter");
            a.maxAspect = jf::FloatOr(f, "maxAspect", a.maxAspect);
        },
        [](const AspectLimitFitter& a, json& f) { f["maxAspect"] = a.maxAspect; });
    // Registered by name alone: with no reader or writer passed, no template fields are defined
    // for it here. The event system below is the same.
    ComponentRegistry::Register<CanvasFillFitter>("CanvasFillFitter");

    ComponentRegistry::Register<EventSystem>("EventSystem");
}

}  // namespace engine
