/*
 * Plays a long clip through a few buffers in rotation: Start decodes the first chunks and queues
 * them without starting the source, and Refill then takes back what was played, decodes more into
 * it and queues it again. queuedFrames_ mirrors the source's queue in order, and headFrame_ moves
 * on as buffers leave it, which lets Position answer in clip frames. Buffers without data wait in
 * spare_.
 */
#include "engine/audio/voice_stream.h"

#include <AL/al.h>

#include "engine/assets/asset.h"
#include "engine/assets/audio_stream.h"

namespace engine {

VoiceStream::VoiceStream() = default;

VoiceStream::~VoiceStream() {
    Stop();
}

bool VoiceStream::Start(unsigned source, const AudioClip* clip, bool loop, std::string* why) {
    Stop();
    std::string error;
    decoder_ = clip->OpenStream(&error);
    if (!decoder_) {
        *why = "audio clip \"" + clip->Name() + "\" does not decode: " + error;
        return false;
    }
    alGetError();
    alGenBuffers(kBuffers, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        *why = "OpenAL could not create the buffers of a streamed clip";
        // Stop returns early while created_ is 0, so the decoder has to be let go here.
        decoder_.reset();
        return false;
    }
    created_ = kBuffers;
    source_ = source;
    channels_ = clip->Channels();
    sampleRate_ = clip->SampleRate();
    frames_ = clip->FrameCount();
    headFrame_ = 0;
    ended_ = false;
    chunk_.resize(static_cast<size_t>(kBufferFrames) * static_cast<size_t>(channels_));
    for (unsigned buffer : buffers_) {
        const int64_t frames = Fill(buffer, clip, loop);
        if (frames == 0) {
            spare_.push_back(buffer);
            continue;
        }
        alSourceQueueBuffers(source_, 1, &buffer);
        queuedFrames_.push_back(frames);
    }
    // One check covers the uploads and the queueing in the loop above, as OpenAL keeps the first
    // error until it is read.
    if (ALenum e = alGetError(); e != AL_NO_ERROR || queuedFrames_.empty()) {
        *why = e != AL_NO_ERROR ? std::string("OpenAL refused the samples: ") +
                                      (alGetString(e) ? alGetString(e) : "unknown error")
                                : "audio clip \"" + clip->Name() + "\" decodes to no samples";
        Stop();
        return false;
    }
    return true;
}

int64_t VoiceStream::Fill(unsigned buffer, const AudioClip* clip, bool loop) {
    if (ended_ && loop) {
        // Looping was turned on after the decoder reached the end: go on from the start.
        std::string error;
        decoder_ = clip->OpenStream(&error);
        ended_ = decoder_ == nullptr;
    }
    int64_t got = 0;
    bool reopened = false;
    while (got < kBufferFrames && !ended_) {
        const int64_t n = decoder_->Read(chunk_.data() + got * channels_, kBufferFrames - got);
        if (n > 0) {
            got += n;
            reopened = false;
            continue;
        }
        // The end of the clip: from its first frame again, in the same buffer, when it loops. A new
        // decoder gives the very samples the first one gave.
        std::string error;
        if (loop && !reopened) decoder_ = clip->OpenStream(&error);
        if (!loop || reopened || !decoder_) {
            ended_ = true;
            break;
        }
        // Stays set until the new decoder delivers a frame: one that gives none straight away ends
        // the stream instead of being reopened forever.
        reopened = true;
    }
    if (got > 0)
        alBufferData(buffer, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, chunk_.data(),
                     static_cast<ALsizei>(got * channels_ * static_cast<int64_t>(sizeof(int16_t))),
                     sampleRate_);
    return got;
}

bool VoiceStream::Refill(const AudioClip* clip, bool loop, bool playing) {
    if (created_ == 0) return false;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queuedFrames_.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        // The modulo is needed because a looping buffer may hold several passes: with a clip of
        // 10000 frames, a full buffer of 32768 moves the head from 0 to 2768.
        headFrame_ = (headFrame_ + queuedFrames_.front()) % frames_;
        queuedFrames_.erase(queuedFrames_.begin());
        spare_.push_back(buffer);
    }
    while (!spare_.empty() && (!ended_ || loop)) {
        const unsigned buffer = spare_.back();
        const int64_t frames = Fill(buffer, clip, loop);
        if (frames == 0) break;
        spare_.pop_back();
        alSourceQueueBuffers(source_, 1, &buffer);
        queuedFrames_.push_back(frames);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A paused source counts as still going; a stopped one has either finished or run dry.
    if (state != AL_STOPPED) return true;
    if (queuedFrames_.empty()) return false;  // heard to its end
    // Ran dry before this refill: what is queued now follows on from where it stopped.
    if (playing) alSourcePlay(source_);
    return true;
}

int64_t VoiceStream::Position() const {
    if (created_ == 0 || frames_ == 0) return 0;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the first buffer still queued, so head 90000 plus offset 15000 in a
    // clip of 100000 frames is frame 5000.
    return (headFrame_ + offset) % frames_;
}

void VoiceStream::Stop() {
    if (created_ == 0) return;
    // Detaches the whole queue at once; OpenAL refuses to delete buffers a source still holds.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteBuffers(created_, buffers_);
    created_ = 0;
    source_ = 0;
    queuedFrames_.clear();
    spare_.clear();
    decoder_.reset();
    // clear() would keep the memory, 128 KiB for stereo; the swap gives it back.
    std::vector<int16_t>().swap(chunk_);
}

}  // namespace engine
