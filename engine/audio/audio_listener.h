#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace engine {

class World;

// Marks the node sound is heard from. The first active and enabled listener of a world, in order of
// attachment, is the one used; a world without one hears from its main camera.
class AudioListener : public Component {
  public:
    // The listeners of a world, in order of attachment.
    static const std::vector<AudioListener*>& All(const World& world);
    // The one a world hears from: its first active and enabled listener, or null.
    static AudioListener* ActiveOf(const World& world);

  protected:
    void Update() override;
    void JoinWorld(WorldRegistry& registry) override;
    void LeaveWorld(WorldRegistry& registry) override;
};

}  // namespace engine
