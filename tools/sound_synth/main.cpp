// Writes every sound of the game into content/sounds from its recipe, then reads each file back as the
// game would and checks its length, peak and loudness (and the music's loop seam). Run with `make sounds`.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "measure.h"
#include "recipes.h"
#include "seam.h"

namespace fs = std::filesystem;
using namespace sound_synth;

namespace {

// Applies to the decoded file, and leaves 0.6 dB for what encoding adds to the peaks.
constexpr double kPeakCeilingDb = -1.0;
// Headroom before encoding: an MP3 decodes with peaks slightly above the signal it was made from.
constexpr double kPeakBeforeEncodingDb = -1.6;

// Renders a recipe, scales it to its target loudness, encodes it to a temporary file and decodes
// that again for checking. Only a file that passes every check replaces the target, so a failure
// leaves an earlier version in place. Failures found here are printed and return false; exceptions
// from the recipe go up to main.
bool Make(const SoundRecipe& recipe, const fs::path& folder) {
    Track track = recipe.make();
    const Levels raw = Measure(track.samples, track.channels, kSampleRate);
    // Music is levelled by its RMS over the full length, an effect by its loudest stretch, so that
    // the silence around a short sound doesn't count. A target of -20 dB and a measured -26 dB
    // give +6 dB, a factor of about 2.
    const double gain = FromDb(recipe.targetDb - (recipe.music ? raw.rmsDb : raw.loudestDb));
    for (float& s : track.samples) s = static_cast<float>(s * gain);
    // Scaling shifts the peak by the same number of decibels, so no second measurement is needed:
    // -7 dB raised by 6 gives -1 dB, which is over the limit and refused.
    const double peak = raw.peakDb + ToDb(gain);
    if (peak > kPeakBeforeEncodingDb) {
        std::fprintf(stderr, "%s: peak %.2f dBFS at its loudness; lower the recipe's peaks\n",
                     recipe.file.c_str(), peak);
        return false;
    }

    const fs::path target = folder / recipe.file;
    // Sits in the target's folder so that the final rename stays within one file system.
    const fs::path temporary = folder / ("." + recipe.file + ".new");
    std::string error;
    const bool written =
        recipe.music ? WriteLoopMp3(temporary.string(), track, recipe.mp3Quality, &error)
                     : WriteSound(temporary.string(), track, recipe.encoding, recipe.mp3Quality, &error);
    if (!written) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Decoded decoded;
    if (!ReadSound(temporary.string(), &decoded, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        fs::remove(temporary);
        return false;
    }
    const Levels got = Measure(decoded.samples, decoded.channels, decoded.sampleRate);
    const size_t frames = decoded.samples.size() / static_cast<size_t>(decoded.channels);
    // From here on failures are collected in ok, so one run reports all of them before the file is
    // removed.
    bool ok = got.peakDb <= kPeakCeilingDb;
    if (!ok) std::fprintf(stderr, "%s: decoded peak %.2f dBFS\n", recipe.file.c_str(), got.peakDb);
    // Padding left in by an MP3 encoder would show up here as extra frames.
    if (frames != track.Frames()) {
        std::fprintf(stderr, "%s: %zu frames written, %zu read back\n", recipe.file.c_str(), track.Frames(),
                     frames);
        ok = false;
    }
    // maxSeconds works in opposite directions: an effect must be shorter than it, while music must
    // be at least that long. With a value of 1, exactly 1.0 s passes for music and fails for an
    // effect.
    if (recipe.music ? got.seconds < recipe.maxSeconds : got.seconds >= recipe.maxSeconds) {
        std::fprintf(stderr, "%s: %.2f s is out of bounds\n", recipe.file.c_str(), got.seconds);
        ok = false;
    }
    std::printf(
        "%-13s %-28s %6.2f s  peak %6.2f dBFS  rms %6.2f dBFS  loudest 100 ms %6.2f dBFS  %7zu bytes\n",
        recipe.file.c_str(), recipe.what.c_str(), got.seconds, got.peakDb, got.rmsDb, got.loudestDb,
        static_cast<size_t>(fs::file_size(temporary)));
    if (recipe.music) {
        const Seam seam = MeasureSeam(decoded.samples, decoded.channels);
        std::printf("%-13s loop seam: step %.4f (body: 99.9%% of steps under %.4f), bend %.4f (under %.4f)\n",
                    "", seam.jump, seam.typicalJump, seam.bend, seam.typicalBend);
        // The limits come from the same recording, so a lively piece may have a larger step at its
        // seam than a quiet one.
        if (seam.jump > seam.typicalJump || seam.bend > seam.typicalBend) {
            std::fprintf(stderr, "%s: the loop's end does not lead into its start\n", recipe.file.c_str());
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(temporary);
        return false;
    }
    fs::rename(temporary, target);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesises the game's sounds into the content folder."};
    std::string out = "content/sounds";
    std::string only;
    app.add_option("--out", out, "folder to write into")->capture_default_str();
    app.add_option("--only", only, "write just this file (e.g. win.MP3)");
    CLI11_PARSE(app, argc, argv);

    std::error_code ec;
    fs::create_directories(out, ec);
    // The error code above is not consulted; what counts is whether the folder exists now, whether
    // or not it was just created.
    if (!fs::is_directory(out)) {
        std::fprintf(stderr, "cannot write into %s\n", out.c_str());
        return 1;
    }
    // Without --only there is no name to miss, so found starts out true.
    bool ok = true, found = only.empty();
    for (const SoundRecipe& recipe : AllSounds()) {
        if (!only.empty() && recipe.file != only) continue;
        found = true;
        try {
            // Make stands before && so that it still runs after an earlier sound has failed.
            ok = Make(recipe, out) && ok;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", recipe.file.c_str(), e.what());
            ok = false;
        }
    }
    if (!found) {
        std::fprintf(stderr, "no sound is called %s\n", only.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
