/*
 * Checks when a decoded sound is held as samples and when it stays encoded, and that both forms
 * yield identical samples. The choice is made inside DecodeAudio by comparing the decoded size
 * with a process-wide limit, so the limit has to be set before each decode. Every file is decoded
 * three times, under the default limit, at exactly its own size and one byte below, and the last
 * clip is then read back whole and through two independent streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_decoder.h"
#include "engine/assets/audio_stream.h"
#include "engine/support/asset_test_support.h"

using namespace engine;

namespace {

// The limit outlives a test, so it is restored here even if an ASSERT ends the body early.
struct StreamedDecodeTest : ::testing::Test {
    void TearDown() override { SetStreamedAudioBytes(kStreamedAudioBytes); }
};

// Every kind of sound file the desktop reads: kept decoded while short, kept encoded once its samples
// would pass the streaming size, decoding to the same samples either way.
TEST_F(StreamedDecodeTest, ALongSoundIsKeptEncodedAndDecodesToTheSameSamples) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"a.wav", asset_test::MakeWav(2, 22050, 30000)},
                          {"a.mp3", asset_test::MakeMp3(2, 22050, 30000)},
                          {"a.ogg", asset_test::MakeOgg(1, 22050, 30000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The previous turn of the loop left the limit one byte below its own clip's size, which
        // could make this reference clip a streamed one.
        SetStreamedAudioBytes(kStreamedAudioBytes);
        std::unique_ptr<AudioClip> whole = DecodeAudio(c.name, c.bytes, &error);
        ASSERT_NE(whole, nullptr) << error;
        EXPECT_FALSE(whole->IsStreamed());
        // Just under the decoded size, then just over it.
        const size_t bytes = whole->SampleCount() * sizeof(int16_t);
        SetStreamedAudioBytes(bytes);
        std::unique_ptr<AudioClip> kept = DecodeAudio(c.name, c.bytes, &error);
        ASSERT_NE(kept, nullptr) << error;
        EXPECT_FALSE(kept->IsStreamed()) << "a sound of exactly the streaming size stays decoded";
        SetStreamedAudioBytes(bytes - 1);
        std::unique_ptr<AudioClip> streamed = DecodeAudio(c.name, c.bytes, &error);
        ASSERT_NE(streamed, nullptr) << error;
        ASSERT_TRUE(streamed->IsStreamed());
        // Pcm() exposes only samples held in memory, so it is empty here, while DecodedPcm() below
        // decodes the clip to produce them.
        EXPECT_TRUE(streamed->Pcm().empty());
        EXPECT_EQ(streamed->Channels(), whole->Channels());
        EXPECT_EQ(streamed->SampleRate(), whole->SampleRate());
        EXPECT_EQ(streamed->FrameCount(), whole->FrameCount());
        EXPECT_FLOAT_EQ(streamed->Length(), whole->Length());
        EXPECT_EQ(streamed->DecodedPcm(), whole->Pcm());
        EXPECT_EQ(streamed->FloatSamples(), whole->FloatSamples());
        // Two streams of the clip read the same samples, in any sizes of read.
        auto first = streamed->OpenStream(&error);
        auto second = streamed->OpenStream(&error);
        ASSERT_TRUE(first && second) << error;
        std::vector<int16_t> a(whole->SampleCount()), b(whole->SampleCount());
        const int ch = whole->Channels();
        const int64_t frames = whole->FrameCount();
        // Positions count frames, so they are multiplied by the channel count to index samples.
        // The request is capped at what is left, which keeps Read inside the vector: with 30000
        // frames, reads of 777 end with one of 474. A return of 0 ends each loop.
        int64_t atA = 0, atB = 0;
        while (int64_t n = first->Read(a.data() + atA * ch, std::min<int64_t>(1000, frames - atA))) atA += n;
        while (int64_t n = second->Read(b.data() + atB * ch, std::min<int64_t>(777, frames - atB))) atB += n;
        EXPECT_EQ(atA, frames);
        EXPECT_EQ(atB, frames);
        std::vector<int16_t> rest(64);
        // Both streams have delivered the full length by now. Dividing by the channel count keeps
        // the request, in frames, well within the 64 samples of the buffer.
        EXPECT_EQ(first->Read(rest.data(), 32 / ch), 0) << "samples past the clip's length";
        EXPECT_EQ(a, whole->Pcm());
        EXPECT_EQ(b, whole->Pcm());
    }
}

TEST_F(StreamedDecodeTest, AClipInMemoryOpensNoStream) {
    std::string error;
    auto clip = DecodeAudio("a.wav", asset_test::MakeWav(1, 22050, 2205), &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->OpenStream(&error), nullptr);
    EXPECT_EQ(clip->DecodedPcm(), clip->Pcm());
}

}  // namespace
