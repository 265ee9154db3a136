/*
 * Keeps one OpenAL buffer per clip: the first request uploads the clip's 16-bit samples, and later
 * ones get the same buffer back from the map. Each entry pairs the buffer with a reference that
 * reads as null once the clip is destroyed, which is how stale entries are found and freed. OpenAL
 * does not delete a buffer still attached to a source, so sources have to drop theirs before it is
 * deleted here.
 */
#include "engine/audio/clip_buffers.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/log.h"

namespace engine {
ClipBuffers::ClipBuffers() = default;

ClipBuffers::~ClipBuffers() {
    Clear();
}

unsigned ClipBuffers::Get(AudioClip* clip, std::string* error) {
    auto it = entries_.find(clip->InstanceId());
    if (it != entries_.end()) {
        if (it->second.clip.Get() == clip) return it->second.buffer;
        // A destroyed clip's id taken by a new one: its old buffer is not this clip's.
        alDeleteBuffers(1, &it->second.buffer);
        entries_.erase(it);
    }

    // Drops any older error, so the check below speaks only for alGenBuffers.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        *error = "OpenAL could not create a buffer";
        return 0;
    }
    const bool stereo = clip->Channels() == 2;
    const auto& pcm = clip->Pcm();
    alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->SampleRate());
    if (ALenum e = alGetError(); e != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        *error =
            std::string("OpenAL refused the samples: ") + (alGetString(e) ? alGetString(e) : "unknown error");
        return 0;
    }
    // Stored only after the upload succeeded, so a refused clip is tried afresh at its next
    // request.
    entries_.emplace(clip->InstanceId(), Entry{Ref<AudioClip>(clip), buffer});
    return buffer;
}

bool ClipBuffers::HasDestroyedClips() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.clip; });
}

void ClipBuffers::FreeDestroyed() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.clip) {
            ++it;
            continue;
        }
        alGetError();
        alDeleteBuffers(1, &it->second.buffer);
        if (alGetError() != AL_NO_ERROR)
            Log::Error("OpenAL kept the buffer of a destroyed audio clip: a source still holds it",
                       "AudioDevice");
        it = entries_.erase(it);
    }
}

void ClipBuffers::Clear() {
    for (auto& [id, entry] : entries_) alDeleteBuffers(1, &entry.buffer);
    entries_.clear();
}

}  // namespace engine
