/*
 * Loads the game's sounds through the resource framework in a temporary world and keeps plain
 * copies of their samples for the tests. The first request does the loading and later ones get the
 * same static result, while lookups by key search that result. A separate search finds the loudest
 * stretch at the start of a clip.
 */
#include "shipped_sounds.h"

#include <stdexcept>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "resources/asset_bundle_manager.h"
#include "resources/config_manager.h"
#include "resources/framework_boot.h"
#include "resources/object_manager.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"

using namespace cubefill;

#ifndef CUBEFILL_DATA_DIR
#error "link the suite with cubefill_test_data (tools/CMakeLists.txt) for CUBEFILL_DATA_DIR"
#endif

namespace {

class SoundsRoot : public engine::Component {};

ShippedSounds Load() {
    ShippedSounds out;
    engine::World world;
    world.MakeCurrent();
    world.GetClock().UseSimulatedTime();
    engine::ScopedLogCapture log;
    engine::Paths::SetDataFolder(CUBEFILL_DATA_DIR);
    ResetResourceSingletons();
    auto* root = world.CreateNode("GameRoot")->AddComponent<SoundsRoot>();
    if (!InitResourceFramework(root))
        out.errors.push_back(std::string("no catalogue in ") + CUBEFILL_DATA_DIR);
    for (const char* key : {kClick, kBlockLanded, kWrongDrop, kWaveCleared, kLevelComplete, kMusic}) {
        ShippedSound sound;
        sound.key = key;
        if (auto* clip = ResourceManager::Instance()->LoadResource<engine::AudioClip>(key)) {
            sound.loaded = true;
            sound.channels = clip->Channels();
            sound.sampleRate = clip->SampleRate();
            sound.samples = clip->FloatSamples();
        }
        // Added even when the clip did not load, so a lookup finds the key and the caller sees
        // loaded as false instead of an exception.
        out.sounds.push_back(std::move(sound));
    }
    for (const auto& entry : log->Entries())
        if (entry.severity >= engine::LogSeverity::Warning) out.errors.push_back(entry.message);
    ResetResourceSingletons();
    engine::Paths::SetDataFolder("");
    return out;
}

}  // namespace

const ShippedSound& ShippedSounds::Get(const std::string& key) const {
    for (const ShippedSound& s : sounds)
        if (s.key == key) return s;
    throw std::out_of_range("not a shipped sound: " + key);
}

const ShippedSounds& LoadShippedSounds() {
    static const ShippedSounds sounds = Load();
    return sounds;
}

// Slides a window over the squared samples, adding the newest and dropping the one that falls out,
// so the cost does not grow with the window. With fewer frames than the window, no window fills
// and the result is 0.
size_t LoudestStart(const engine::AudioClip& clip, size_t frames, size_t window) {
    const size_t ch = static_cast<size_t>(clip.Channels());
    double sum = 0, best = -1;
    size_t bestAt = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double s = clip.Sample(i * ch);
        sum += s * s;
        if (i >= window) {
            const double old = clip.Sample((i - window) * ch);
            sum -= old * old;
        }
        // With a window of 3, the first full sum comes at i = 2 and starts at frame 0. The strict
        // comparison keeps the earliest of equal windows.
        if (i + 1 >= window && sum > best) {
            best = sum;
            bestAt = i + 1 - window;
        }
    }
    return bestAt;
}
