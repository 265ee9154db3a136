#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_device.h"
#include "engine/scene/world.h"

namespace engine {

void AudioListener::JoinWorld(WorldRegistry& registry) {
    registry.Add(this);
}

void AudioListener::LeaveWorld(WorldRegistry& registry) {
    registry.Remove(this);
}

const std::vector<AudioListener*>& AudioListener::All(const World& world) {
    return world.Registry().List<AudioListener>();
}

AudioListener* AudioListener::ActiveOf(const World& world) {
    for (AudioListener* listener : All(world))
        if (listener->IsActiveAndEnabled()) return listener;
    return nullptr;
}

// The listener must follow its node even in frames where no source updates after it moved.
void AudioListener::Update() {
    AudioDevice::Get().OnFrame(GetWorld());
}

}  // namespace engine
