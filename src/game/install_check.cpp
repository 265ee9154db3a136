/*
 * Reads the data folder's list of shipped files and turns the first failure into one sentence,
 * with an empty string meaning nothing was found. Names with the built-in prefix go to the
 * resource folder and the rest are opened as bundles, with the reason for a failed load taken from
 * the log written while it ran. The two on-demand checks record whether they opened a bundle
 * themselves, so that one already in use is left open. The watch applies the same judgement to
 * assets as the game decodes them, without loading anything itself.
 */
#include "game/install_check.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/templates/node_template.h"

namespace cubefill {

namespace {

namespace fs = std::filesystem;

constexpr const char* kListName = ".content-files";
constexpr const char* kBuiltinPrefix = "builtin/";

// Searching backwards from position 0 can match at the very start and nowhere else, so this is a
// prefix test: "builtin/a" gives 0, while "x/builtin/a" gives npos.
bool IsBuiltin(const std::string& file) {
    return file.rfind(kBuiltinPrefix, 0) == 0;
}

// What is wrong with an asset that decoded: a template pointing a reference at its own root; else empty.
std::string DecodedProblem(const engine::Asset* asset) {
    // A null asset yields no problem here, because callers report a failed load themselves. The
    // type test must come before the static_cast, which does no checking of its own.
    if (!asset || asset->Type() != engine::AssetType::Template) return {};
    const auto* prefab = static_cast<const engine::NodeTemplate*>(asset);
    if (prefab->RootReferences().empty()) return {};
    return "points a node field at its root (" + prefab->RootReferences().front() + ")";
}

// The last error logged while `load` ran: the loaders say why an asset failed in one line.
template <class Load>
std::string LastErrorOf(Load load, bool* ok) {
    // The capture has to exist before the load runs, or the loader's messages would be missed.
    // Success is reported through *ok alone: a load may log an error and still succeed, so the
    // returned text is an explanation and not a verdict.
    engine::ScopedLogCapture capture;
    *ok = load();
    std::string last;
    for (const engine::LogEntry& entry : capture->Entries())
        if (entry.severity == engine::LogSeverity::Error) last = entry.message;
    return last;
}

// The bundle open under its name, or opened now (and *opened set, so the caller closes it again).
engine::AssetBundle* OpenBundle(const std::string& name, bool* opened, std::string* why) {
    *opened = false;
    // *opened stays false on this path, which tells the caller that the bundle belongs to someone
    // else and must not be unloaded.
    if (engine::AssetBundle* open = engine::AssetBundle::Find(name)) return open;
    const fs::path path = fs::path(engine::Paths::DataFolder()) / name;
    std::error_code ec;
    // With an error_code, a failed query comes back as a status instead of an exception, so the
    // caller still gets a sentence.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        *why = "is missing";
        return nullptr;
    }
    // A directory of the right name exists but is no regular file, so it is told apart from a
    // missing one.
    if (!fs::is_regular_file(status)) {
        *why = "is not a file";
        return nullptr;
    }
    engine::AssetBundle* bundle = nullptr;
    bool ok = false;
    const std::string error = LastErrorOf(
        [&] {
            // The loader takes the listed name, not the path tested above. The result is stored
            // through the captured reference because LastErrorOf returns the error text.
            bundle = engine::AssetBundle::LoadFromFile(name);
            return bundle != nullptr;
        },
        &ok);
    if (!ok) {
        *why = "cannot be opened" + (error.empty() ? std::string() : " (" + error + ")");
        return nullptr;
    }
    *opened = true;
    return bundle;
}

}  // namespace

// Writes *problem on failure and leaves it alone otherwise, so callers pass an empty string and
// test it afterwards. Names keep the order of the list, and blank lines are dropped, so a list
// made of blank lines counts as empty.
std::vector<std::string> ShippedDataFiles(std::string* problem) {
    const fs::path list = fs::path(engine::Paths::DataFolder()) / kListName;
    std::ifstream in(list);
    if (!in) {
        *problem = "the list of shipped files " + list.string() + " cannot be read";
        return {};
    }
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.push_back(line);
    if (files.empty()) *problem = "the list of shipped files " + list.string() + " is empty";
    return files;
}

// Works through one bundle at a time: each one opened here is closed before the next is tried, and
// no asset is asked for.
std::string BrokenBundle() {
    std::string problem;
    const std::vector<std::string> files = ShippedDataFiles(&problem);
    if (!problem.empty()) return problem;
    for (const std::string& file : files) {
        if (IsBuiltin(file)) continue;
        bool opened = false;
        std::string why;
        engine::AssetBundle* bundle = OpenBundle(file, &opened, &why);
        if (!bundle) return "the bundle '" + file + "' " + why;
        if (opened) bundle->Unload(true);
    }
    return {};
}

// Runs in three passes: open the bundles, load their assets, load the built-in resources. An empty
// `problem` is the condition for going on, so the first failure skips the later passes but still
// reaches the unloading at the end.
std::string CheckInstalledAssets() {
    std::string problem;
    const std::vector<std::string> files = ShippedDataFiles(&problem);
    if (!problem.empty()) return problem;
    // Every bundle is opened first: templates and materials name assets of other bundles.
    std::vector<engine::AssetBundle*> bundles, openedHere;
    std::vector<std::string> builtins;
    for (const std::string& file : files) {
        if (IsBuiltin(file)) {
            // The resource folder is asked for the path without the prefix: "builtin/a/b" becomes
            // "a/b".
            builtins.push_back(file.substr(std::string(kBuiltinPrefix).size()));
            continue;
        }
        bool opened = false;
        std::string why;
        engine::AssetBundle* bundle = OpenBundle(file, &opened, &why);
        if (!bundle) {
            problem = "the bundle '" + file + "' " + why;
            // Leaves the loop instead of returning, so the bundles opened before this one are
            // still closed below.
            break;
        }
        bundles.push_back(bundle);
        if (opened) openedHere.push_back(bundle);
    }
    // The breaks inside leave just the loop over names; this loop then stops because `problem` is
    // no longer empty.
    for (size_t i = 0; problem.empty() && i < bundles.size(); ++i) {
        for (const std::string& name : bundles[i]->AssetNames()) {
            bool ok = false;
            engine::Asset* asset = nullptr;
            const std::string error = LastErrorOf(
                [&] {
                    asset = bundles[i]->LoadAsset(name);
                    return asset != nullptr;
                },
                &ok);
            if (!ok) {
                problem = "the asset '" + name + "' of bundle '" + bundles[i]->Name() + "' cannot be loaded" +
                          (error.empty() ? "" : ": " + error);
                break;
            }
            if (std::string wrong = DecodedProblem(asset); !wrong.empty()) {
                problem = "the template '" + name + "' of bundle '" + bundles[i]->Name() + "' " + wrong;
                break;
            }
        }
    }
    for (size_t i = 0; problem.empty() && i < builtins.size(); ++i) {
        bool ok = false;
        const std::string error =
            LastErrorOf([&] { return engine::ResourcesFolder::Load(builtins[i]) != nullptr; }, &ok);
        if (!ok)
            problem = "the built-in resource '" + builtins[i] + "' cannot be loaded" +
                      (error.empty() ? "" : ": " + error);
    }
    // Only what this check opened is closed again; bundles the game holds stay.
    for (engine::AssetBundle* bundle : openedHere) bundle->Unload(true);
    return problem;
}

// The whole name must match, including case: "ui" is required, "UI" and "ui2" are not.
bool IsRequiredBundle(const std::string& name) {
    for (const char* required : {"fonts", "materials", "prefabs", "screens", "ui"})
        if (name == required) return true;
    return false;
}

StartDamageWatch::StartDamageWatch() {
    engine::AssetBundle::SetDecodeListener([this](const engine::AssetBundle& bundle, const std::string& asset,
                                                  const engine::Asset* decoded, const std::string& error) {
        // The first problem found is kept; later decodes return here and cannot overwrite it.
        if (!problem_.empty() || !IsRequiredBundle(bundle.Name())) return;
        if (!decoded) {
            // The loader's text is cut to 240 characters at most, and shorter text is kept whole.
            problem_ = "the asset '" + asset + "' of bundle '" + bundle.Name() + "' cannot be loaded" +
                       (error.empty() ? "" : ": " + error.substr(0, 240));
        } else if (std::string wrong = DecodedProblem(decoded); !wrong.empty()) {
            problem_ = "the template '" + asset + "' of bundle '" + bundle.Name() + "' " + wrong;
        }
    });
}

// The listener holds a pointer to this object, so it must be removed before the object goes; a
// later decode would otherwise write to a dead problem_.
StartDamageWatch::~StartDamageWatch() {
    engine::AssetBundle::SetDecodeListener(nullptr);
}

}  // namespace cubefill
