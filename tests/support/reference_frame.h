#pragma once

// Comparing a frame drawn on the real back-end with its reference: a folder of
// reference PNGs and a record "frames.txt" of "key = value" lines, the renderer the
// references were made on and the hash of each frame there.

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/back_buffer.h"

namespace test_support {

struct argb_frame {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_argb;  // row 0 at the top

    std::uint32_t at(int x, int y) const { return m_argb.at(static_cast<std::size_t>(y) * m_width + x); }
};

// FNV-1a over the pixels, as hex.
inline std::string frame_hash(const std::vector<std::uint32_t>& argb)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t p : argb)
        for (int i = 0; i < 4; ++i) {
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

inline std::map<std::string, std::string> read_reference_record(const std::filesystem::path& references)
{
    std::map<std::string, std::string> record;
    std::ifstream in(references / "frames.txt");
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find(" = ");
        if (eq != std::string::npos && line.front() != '#')
            record[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return record;
}

inline bool load_png(const std::filesystem::path& path, argb_frame& out)
{
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.string().c_str(), &out.m_width, &out.m_height, &channels, 4);
    if (!pixels)
        return false;
    out.m_argb.resize(static_cast<std::size_t>(out.m_width) * out.m_height);
    for (std::size_t i = 0; i < out.m_argb.size(); ++i) {
        const stbi_uc* p = pixels + i * 4;
        out.m_argb[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    stbi_image_free(pixels);
    return true;
}

// Exact on the renderer the reference was made on; elsewhere at most 1% of the pixels
// may differ by more than 24 in a channel (rasterisation rules differ at edges). The
// frame is kept as NAME.png in out; a mismatch leaves NAME-actual.png,
// NAME-expected.png and NAME-diff.png there too.
inline void expect_matches_reference(const argb_frame& actual, const std::filesystem::path& references,
                                     const std::filesystem::path& out, const std::string& name)
{
    const auto save = [&](const argb_frame& f, const std::string& file) {
        write_png(f.m_argb, f.m_width, f.m_height, out / file, false);
    };
    save(actual, name + ".png");
    const auto record = read_reference_record(references);
    const auto renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto made_on = record.find("renderer");
    const auto hash = record.find(name);
    const bool same_renderer = made_on != record.end() && renderer && made_on->second == renderer;
    if (same_renderer && hash != record.end() && hash->second == frame_hash(actual.m_argb))
        return;

    const std::string made_here = std::string("renderer = ") + (renderer ? renderer : "") + ", " + name + " = " +
                                  frame_hash(actual.m_argb);
    argb_frame expected;
    ASSERT_TRUE(load_png(references / (name + ".png"), expected))
        << "no reference " << name << ".png (" << made_here << ")";
    bool match = expected.m_width == actual.m_width && expected.m_height == actual.m_height;
    argb_frame diff{actual.m_width, actual.m_height, std::vector<std::uint32_t>(actual.m_argb.size(), 0xFF000000u)};
    std::size_t differing = 0;
    if (match) {
        for (std::size_t i = 0; i < actual.m_argb.size(); ++i) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((actual.m_argb[i] >> shift) & 0xFF);
                const int e = static_cast<int>((expected.m_argb[i] >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - e));
            }
            if (worst > 24) {
                ++differing;
                diff.m_argb[i] = 0xFFFF00FFu;
            } else if (worst > 0) {
                diff.m_argb[i] = 0xFF000000u | static_cast<std::uint32_t>(worst * 8) << 8;
            }
        }
        match = differing * 100 <= actual.m_argb.size();
    }
    if (same_renderer)
        ADD_FAILURE() << name << ": hash " << frame_hash(actual.m_argb) << " differs from the reference on "
                      << renderer;
    if (!match || same_renderer) {
        save(actual, name + "-actual.png");
        save(expected, name + "-expected.png");
        save(diff, name + "-diff.png");
    }
    EXPECT_TRUE(match) << name << ": " << differing << " pixels differ; see " << (out / (name + "-diff.png"))
                       << " (" << made_here << ")";
}

}  // namespace test_support
