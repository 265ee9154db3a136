#include "recipes.h"

namespace sound_synth {

const std::vector<SoundRecipe>& AllSounds() {
    // Effects are set to about the same loudness, the level's reward a touch over the rest; the music
    // sits well below them, so that an effect is what one hears while it sounds.
    static const std::vector<SoundRecipe> sounds = {
        {"anniu.wav", "button click", Encoding::Wav16, 0.0, false, -15.0, 1.0, MakeClick},
        {"zhengque.wav", "a block lands on its cells", Encoding::Wav16, 0.0, false, -15.0, 1.0,
         MakeBlockLanded},
        {"cuowu.MP3", "a wrong drop", Encoding::Mp3, 0.2, false, -15.0, 1.0, MakeWrongDrop},
        {"success.mp3", "a wave is cleared", Encoding::Mp3, 0.2, false, -15.0, 1.0, MakeWaveCleared},
        {"win.MP3", "the level is complete", Encoding::Mp3, 0.2, false, -14.0, 3.0, MakeLevelComplete},
        {"bgmusic.mp3", "background music loop", Encoding::Mp3, 0.4, true, -28.0, 60.0, MakeMusicLoop},
    };
    return sounds;
}

}  // namespace sound_synth
