#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/scene/object.h"

namespace engine {

class AudioClip;

// OpenAL buffers of the clips played so far, one per clip, keyed by the clip's instance id. A clip is
// uploaded the first time it plays and freed once the clip is destroyed (its owner unloaded it), so a
// clip played a thousand times is uploaded once. Needs a current OpenAL context.
class ClipBuffers {
  public:
    ClipBuffers();
    ~ClipBuffers();
    ClipBuffers(const ClipBuffers&) = delete;
    ClipBuffers& operator=(const ClipBuffers&) = delete;

    // The buffer of a playable clip (see AudioVoice::CheckPlayable); 0 with *error set when OpenAL refuses
    // it.
    unsigned Get(AudioClip* clip, std::string* error);
    bool HasDestroyedClips() const;
    // Deletes the buffers of destroyed clips. The sources that played them must have let them go.
    void FreeDestroyed();
    void Clear();
    size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        Ref<AudioClip> clip;
        unsigned buffer = 0;
    };
    std::unordered_map<uint32_t, Entry> entries_;
};

}  // namespace engine
