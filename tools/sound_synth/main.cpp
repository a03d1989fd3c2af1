// Synthesises the game's sounds and music into its sound folder:
//     sound_synth <sound folder>
// writes <folder>/NAME.wav for every static sound and <folder>/music/NAME.ogg for
// every piece of music.

#include "tools/sound_synth/music.h"
#include "tools/sound_synth/sound_effects.h"
#include "tools/sound_synth/vorbis_writer.h"
#include "tools/sound_synth/wave_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>

// Rewrites every file on each run. It returns 2 for a wrong argument count and 1 at the first
// sound that fails, leaving the files already written in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: sound_synth <sound folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        for (const sound_effect& e : sound_effects()) {
            // An effect's name may hold a folder, as in "sound/ball_lost", so the parent is
            // created for each file and not just once for the root.
            const std::filesystem::path path = folder / (e.m_name + ".wav");
            std::filesystem::create_directories(path.parent_path());
            if (!write_wave_file(path, e.m_make(), 1, synth::k_rate)) {
                std::fprintf(stderr, "sound_synth: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::filesystem::create_directories(folder / "music");
        for (const tune& t : tunes()) {
            const std::filesystem::path path = folder / "music" / (t.m_name + ".ogg");
            if (!write_vorbis_file(path, render_tune(t), 2, synth::k_rate, 0.4f)) {
                std::fprintf(stderr, "sound_synth: cannot encode %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        // The parsers and the score report mistakes in the written music by throwing, so a wrong
        // note ends the run here with its message.
        std::fprintf(stderr, "sound_synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
