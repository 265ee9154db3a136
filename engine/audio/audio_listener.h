#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace engine {

// Marks the node sound is heard from. The first active and enabled listener of a world, in order of
// creation, is the one used; a world without one hears from its main camera.
class AudioListener : public Component {
  public:
    AudioListener();
    ~AudioListener() override;

    // Every live listener of every world, in order of creation.
    static const std::vector<AudioListener*>& All();

  protected:
    void Update() override;
};

}  // namespace engine
