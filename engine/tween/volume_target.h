#pragma once

namespace engine {

// Something with a volume a tween can fade: the audio layer implements it on its sources.
// Destroying a target kills the tweens still running on it, so a fade never outlives its source.
class VolumeTarget {
  public:
    VolumeTarget() = default;
    VolumeTarget(const VolumeTarget&) = default;
    VolumeTarget& operator=(const VolumeTarget&) = default;
    virtual ~VolumeTarget();

    virtual float GetVolume() const = 0;
    virtual void SetVolume(float volume) = 0;
};

}  // namespace engine
