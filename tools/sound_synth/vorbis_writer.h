#pragma once

// Encodes Ogg Vorbis files with libvorbisenc, the form the game's music takes.

#include <filesystem>
#include <vector>

// samples are interleaved by channel, nominal range -1..1; quality is libvorbisenc's
// variable-bit-rate quality (-0.1..1). Returns false when encoding or writing fails.
bool write_vorbis_file(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int rate,
                       float quality);
