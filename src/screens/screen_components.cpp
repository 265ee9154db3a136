/*
 * Ties the screens' component types to the type names and JSON keys their templates use. A field
 * table collects one pair of read and write functions per field from pointers to the panel's
 * members; registering the table hands the component registry one reader and one writer that walk
 * that list. The camera holds plain values instead of references, so it has hand-written
 * functions, while the loading controller is registered by name alone. One call sets all of this
 * up, and it has to run before a template naming one of these types is instantiated.
 */
#include "screens/screen_components.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/camera/camera.h"
#include "engine/core/json_fields.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "screens/board_panel.h"
#include "screens/finished_panel.h"
#include "screens/loading_controller.h"
#include "screens/loading_panel.h"
#include "screens/notice_panel.h"
#include "screens/select_level_panel.h"

namespace cubefill {

namespace {

using nlohmann::json;
namespace jf = engine::json_fields;

// A panel's template fields: each a reference to a node, or to a component of some type on a node, by
// its template path. Unknown keys are refused, so a misspelt field in a template fails its build.
template <class Panel>
class FieldTable {
  public:
    // Adds a reference to a component of type T. The member pointer picks the field inside
    // whichever panel is later read or written, so the table holds no panel itself. The key is
    // captured as a plain pointer and must outlive the registration, which the string literals
    // used below do.
    template <class T>
    FieldTable& Component(const char* key, engine::Ref<T> Panel::*member) {
        entries_.push_back({key,
                            [member, key](Panel& p, const json& f, engine::TemplateBinder& b) {
                                p.*member = b.template ComponentField<T>(f, key);
                            },
                            [member, key](const Panel& p, json& f) {
                                // Writing uses the same key as reading and turns the pointer back
                                // into a template reference.
                                f[key] = engine::SerializableComponent::ComponentRef((p.*member).Get());
                            }});
        return *this;
    }
    // The same for a whole node: no component type has to be looked up, so the binder resolves the
    // path alone.
    FieldTable& Node(const char* key, engine::Ref<engine::Node> Panel::*member) {
        entries_.push_back({key,
                            [member, key](Panel& p, const json& f, engine::TemplateBinder& b) {
                                p.*member = b.NodeField(f, key);
                            },
                            [member, key](const Panel& p, json& f) {
                                f[key] = engine::SerializableComponent::NodeRef((p.*member).Get());
                            }});
        return *this;
    }

    void Register(const std::string& typeName) const {
        // The closures take their own copy of the entries, because the table is a temporary that
        // dies at the end of the registering statement while the functions are called later, once
        // per panel.
        std::vector<Entry> entries = entries_;
        engine::ComponentRegistry::Register<Panel>(
            typeName,
            [entries, typeName](Panel& panel, const json& fields, engine::TemplateBinder& binder) {
                // Only a JSON object has keys; asking for the key of an array element would throw
                // the JSON library's own error, without the component's type name.
                if (!fields.is_object()) throw std::runtime_error(typeName + ": fields must be an object");
                // All keys are checked before the first field is read, so a refused template
                // leaves the panel's references untouched. The comparison is exact: with the one
                // entry "img_Prg", a key "img_prg" is unknown.
                for (auto it = fields.begin(); it != fields.end(); ++it) {
                    bool known = false;
                    for (const Entry& e : entries) known = known || it.key() == e.key;
                    if (!known) throw std::runtime_error(typeName + ": unknown field '" + it.key() + "'");
                }
                // Each entry is read even when its key is absent; the binder gets the whole object
                // and the key, so what a missing field means is decided there.
                for (const Entry& e : entries) e.read(panel, fields, binder);
            },
            [entries](const Panel& panel, json& fields) {
                for (const Entry& e : entries) e.write(panel, fields);
            });
    }

  private:
    // One template field. The key is kept here as well as inside the two functions, because the
    // check for unknown keys needs it without calling them.
    struct Entry {
        std::string key;
        std::function<void(Panel&, const json&, engine::TemplateBinder&)> read;
        std::function<void(const Panel&, json&)> write;
    };
    // In the order the fields were added, which is also the order they are read and written in.
    std::vector<Entry> entries_;
};

// Indexed by the numeric value of engine::CameraClearFlags in both directions, so the order must
// match the enum's, and a value added to the enum needs its name added here: writing a value
// outside 0 to 2 would index past the end.
constexpr std::array<const char*, 3> kClearFlags{"Color", "DepthOnly", "Nothing"};

// The UI root's camera is a template component like the others.
void RegisterCamera() {
    engine::ComponentRegistry::Register<engine::Camera>(
        "Camera",
        [](engine::Camera& c, const json& f, engine::TemplateBinder&) {
            // A new camera field has to be added in three places: this list, the reads below and
            // the writer.
            jf::OnlyKeys(f,
                         {"fieldOfView", "nearClipPlane", "farClipPlane", "depth", "backgroundColor",
                          "clearFlags", "orthographic", "orthographicSize"},
                         "Camera");
            // The camera's present value is the fallback of each read, so a template needs to
            // state only what differs from the component's defaults.
            c.fieldOfView = jf::FloatOr(f, "fieldOfView", c.fieldOfView);
            c.nearClipPlane = jf::FloatOr(f, "nearClipPlane", c.nearClipPlane);
            c.farClipPlane = jf::FloatOr(f, "farClipPlane", c.farClipPlane);
            c.depth = jf::FloatOr(f, "depth", c.depth);
            c.backgroundColor = jf::ColorOr(f, "backgroundColor", c.backgroundColor);
            c.orthographic = jf::BoolOr(f, "orthographic", c.orthographic);
            c.orthographicSize = jf::FloatOr(f, "orthographicSize", c.orthographicSize);
            // The fallback is the name of the present flag, so an absent field passes through the
            // same search and comes back as the value it had.
            const std::string flags =
                jf::StringOr(f, "clearFlags", kClearFlags[static_cast<size_t>(c.clearFlags)]);
            bool known = false;
            for (size_t i = 0; i < kClearFlags.size(); ++i)
                if (flags == kClearFlags[i]) {
                    // The position in the list is the enum value: "Nothing" matches at i = 2 and
                    // is stored as value 2.
                    c.clearFlags = static_cast<engine::CameraClearFlags>(i);
                    known = true;
                }
            // An unknown name fails instead of falling back; clearFlags is then unchanged, but the
            // other fields have already been assigned.
            if (!known) throw std::runtime_error("Camera: unknown clearFlags '" + flags + "'");
        },
        [](const engine::Camera& c, json& f) {
            // Every field is written, even one equal to its default, under the keys the reader
            // accepts.
            f["fieldOfView"] = c.fieldOfView;
            f["nearClipPlane"] = c.nearClipPlane;
            f["farClipPlane"] = c.farClipPlane;
            f["depth"] = c.depth;
            f["backgroundColor"] = jf::Vec4(c.backgroundColor);
            f["clearFlags"] = kClearFlags[static_cast<size_t>(c.clearFlags)];
            f["orthographic"] = c.orthographic;
            f["orthographicSize"] = c.orthographicSize;
        });
}

}  // namespace

// Each table is built, filled by chained calls and registered in one statement. The keys are the
// templates' spelling: changing one here makes a template that still uses the old key fail as
// holding an unknown field. The string given to Register is the type name for templates and also
// the prefix of the error messages.
void RegisterScreenComponents() {
    using engine::Button;
    using engine::Image;
    using engine::Text;
    FieldTable<BoardPanel>()
        .Component<Button>("btn_Vibration", &BoardPanel::btn_Vibration)
        .Component<Button>("btn_Retry", &BoardPanel::btn_Retry)
        .Component<Button>("btn_Hint", &BoardPanel::btn_Hint)
        .Component<Button>("btn_Skip", &BoardPanel::btn_Skip)
        .Component<Button>("btn_Setting", &BoardPanel::btn_Setting)
        .Component<Button>("btn_Sound", &BoardPanel::btn_Sound)
        .Component<Button>("btn_Start", &BoardPanel::btn_Start)
        .Component<Text>("txt_Praise", &BoardPanel::txt_Praise)
        .Component<Text>("txt_Introduction", &BoardPanel::txt_Introduction)
        .Component<Text>("txt_CurrLevelID", &BoardPanel::txt_CurrLevelID)
        .Component<Text>("txt_NextLevelID", &BoardPanel::txt_NextLevelID)
        .Component<Image>("img_Hand", &BoardPanel::img_Hand)
        .Component<Image>("img_Introduction", &BoardPanel::img_Introduction)
        .Component<Image>("img_Line", &BoardPanel::img_Line)
        .Node("trans_StageParent", &BoardPanel::trans_StageParent)
        .Component<Button>("btn_Levels", &BoardPanel::btn_Levels)
        .Component<Button>("btn_Symbols", &BoardPanel::btn_Symbols)
        .Node("obj_LoadFailed", &BoardPanel::obj_LoadFailed)
        .Component<Text>("txt_LoadFailed", &BoardPanel::txt_LoadFailed)
        .Component<Button>("btn_LoadFailedNext", &BoardPanel::btn_LoadFailedNext)
        .Node("obj_SaveFailed", &BoardPanel::obj_SaveFailed)
        .Component<Text>("txt_SaveFailed", &BoardPanel::txt_SaveFailed)
        .Register("BoardPanel");
    FieldTable<FinishedPanel>()
        .Component<Text>("txt_LevelId", &FinishedPanel::txt_LevelId)
        .Component<Button>("btn_Next", &FinishedPanel::btn_Next)
        .Component<Button>("btn_Tap", &FinishedPanel::btn_Tap)
        .Component<Button>("btn_Left", &FinishedPanel::btn_Left)
        .Component<Button>("btn_Rigth", &FinishedPanel::btn_Rigth)
        .Register("FinishedPanel");
    FieldTable<LoadingPanel>().Component<Image>("img_Prg", &LoadingPanel::img_Prg).Register("LoadingPanel");
    // The button prefab and the content are taken as nodes, not components, because the panel
    // clones the first as a whole and puts children under the second.
    FieldTable<SelectLevelPanel>()
        .Component<Button>("mCloseBtn", &SelectLevelPanel::mCloseBtn)
        .Node("mButtonPrefab", &SelectLevelPanel::mButtonPrefab)
        .Node("mContent", &SelectLevelPanel::mContent)
        .Register("SelectLevelPanel");
    FieldTable<NoticePanel>()
        .Node("noticeObj", &NoticePanel::noticeObj)
        .Component<Button>("m_CallBtn", &NoticePanel::m_CallBtn)
        .Component<Button>("m_OkBtn", &NoticePanel::m_OkBtn)
        .Component<Text>("m_VersionTxt", &NoticePanel::m_VersionTxt)
        .Component<Text>("m_NameTxt", &NoticePanel::m_NameTxt)
        .Register("NoticePanel");
    // No read or write functions are given for this one, so no field table is needed.
    engine::ComponentRegistry::Register<LoadingController>("LoadingController");
    engine::RegisterAnimationComponents();
    RegisterCamera();
}

}  // namespace cubefill
