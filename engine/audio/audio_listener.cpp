#include "engine/audio/audio_listener.h"

#include <algorithm>

#include "engine/audio/audio_device.h"

namespace engine {
namespace {

std::vector<AudioListener*>& Registry() {
    static auto* listeners = new std::vector<AudioListener*>();
    return *listeners;
}

}  // namespace

AudioListener::AudioListener() {
    Registry().push_back(this);
}

AudioListener::~AudioListener() {
    auto& listeners = Registry();
    listeners.erase(std::find(listeners.begin(), listeners.end(), this));
}

const std::vector<AudioListener*>& AudioListener::All() {
    return Registry();
}

// The listener must follow its node even in frames where no source updates after it moved.
void AudioListener::Update() {
    AudioDevice::Get().OnFrame(GetWorld());
}

}  // namespace engine
