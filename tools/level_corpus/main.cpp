// Writes the seed levels of the level archive fuzz target into a folder:
//     level_corpus tests/fuzz/corpus/level_archive_fuzz
// Each seed is small (the fuzz runs cap inputs at 4096 bytes) and reaches a
// different path of the reader.

#include "tools/level_writer/level_writer.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// An ordinary level: one brick, a closed 24 by 24 outline and one object of each listed kind.
arena_desc small_level()
{
    arena_desc d;
    brick_desc b;
    b.m_class_name = L"stone";
    b.m_placement.m_translation = {2.0f, 0.5f, 8.0f};
    b.m_box_placement.m_translation = {2.0f, 0.5f, 8.0f};
    b.m_bounds = {{-1.0f, -0.5f, -0.5f}, {1.0f, 0.5f, 0.5f}};
    b.m_mesh_name = L"stone.x";
    b.m_material_name = L"brick.default";
    b.m_texture_name = L"stone.png";
    d.m_bricks.push_back(b);
    d.m_outlines.push_back({{{-12.0f, 0.0f}, {12.0f, 0.0f}, {12.0f, 24.0f}, {-12.0f, 24.0f}}});
    for (std::int32_t kind : {2, 3, 4, 5, 7}) {
        object_desc o;
        o.m_kind = kind;
        o.m_mesh_name = L"floor.x";
        // Only kind 4 carries an effect name and only kind 5 the shadow material; the other kinds
        // differ in nothing but the number.
        o.m_effect_name = kind == 4 ? L"torch" : L"";
        o.m_material_name = kind == 5 ? L"surrounding.shadow" : L"surrounding.alpha";
        o.m_texture_name = L"floor.png";
        d.m_objects.push_back(o);
    }
    return d;
}

// Legal in form but extreme in value: odd text, unusual floats, degenerate outlines, and a brick
// and an object left at their defaults.
arena_desc edge_level()
{
    arena_desc d;
    brick_desc b;
    // A letter outside ASCII, then a surrogate pair, then a low surrogate with no partner.
    b.m_class_name = std::wstring{L'g', wchar_t(0xE4), wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xDC00)};
    // A quarter turn about the vertical axis: 0.7071068 is both the sine and the cosine of 45
    // degrees.
    b.m_placement.m_rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    b.m_placement.m_scale = {2.0f, 1.0f, 1.0f};
    b.m_bounds = {{std::numeric_limits<float>::lowest(), -0.0f, 0.0f},
                  {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), 1.0f}};
    d.m_bricks = {b, brick_desc{}};
    // Outlines of one point, of none, and of two points that coincide.
    d.m_outlines = {wall_outline{{{1.0f, 1.0f}}}, wall_outline{}, wall_outline{{{0.0f, 0.0f}, {0.0f, 0.0f}}}};
    d.m_objects.push_back(object_desc{});
    return d;
}

// Every list and the level itself with a class name, as older writers stored them,
// and bytes after the object list.
std::vector<std::uint8_t> named_prefix_level()
{
    auto out = std::make_unique<tessarin::memory_output>();
    // Taken before the move: the archive then owns the object, which stays at the same address, so
    // the reference holds as long as ar lives.
    tessarin::memory_output& bytes = *out;
    tessarin::out_archive ar(std::move(out));
    tessarin::oarchive oa(ar);
    // The top bit is set beside the version number, and the class name follows it. The lists below
    // do the same with version 0.
    tessarin::save_u32(ar, 0x80000000u | k_arena_desc_version);
    tessarin::save_string(ar, "arena_desc");
    for (const char* list : {"brick_list", "outline_list", "object_list"}) {
        tessarin::save_u32(ar, 0x80000000u);
        tessarin::save_string(ar, list);
        tessarin::save_u32(ar, 0);
    }
    tessarin::save_u32(ar, 0xDEADBEEFu);
    return bytes.bytes();
}

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports errors from flushing the last bytes.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: level_corpus <folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // With an error code this does not throw; a folder that cannot be made shows up as failed
    // writes below.
    std::filesystem::create_directories(folder, ec);
    bool ok = save_arena_desc_file(arena_desc{}, folder / "empty.lev");
    // The call stands left of "&& ok" so that each seed is still attempted after an earlier one
    // has failed.
    ok = save_arena_desc_file(small_level(), folder / "small.lev") && ok;
    ok = save_arena_desc_file(edge_level(), folder / "edges.lev") && ok;
    ok = write_bytes(folder / "named_prefixes.lev", named_prefix_level()) && ok;
    if (!ok) {
        std::fprintf(stderr, "level_corpus: cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
