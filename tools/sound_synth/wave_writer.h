#pragma once

// Writes RIFF WAVE files of 16-bit PCM, the form the game's static sounds take.

#include <filesystem>
#include <vector>

// samples are interleaved by channel, nominal range -1..1 (clipped beyond). Returns
// false when the file cannot be written.
bool write_wave_file(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate);
