/*
 * Checks how the texture loaders turn a bare name into a file, load it, log what they did and fall
 * back to a shared error texture. Each test writes small images into a fresh temporary folder,
 * which the virtual file system serves at its root, so paths such as tex/a.png pass through the
 * registered stream opener. Messages on the resource channel are captured and compared word for
 * word. Reference counts are checked too, because load hands the caller a reference that the
 * caller must release.
 */
#include "engine/render/texture_loader.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/read_stream.h"
#include "engine/core/string_convert.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// The lines of the "resource" channel while it lives.
class resource_log {
public:
    // The appender holds a pointer to this object. That is why the destructor removes the rule and
    // copying is deleted: a copy would collect nothing and would remove the rule a second time.
    resource_log()
    {
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            "resource", [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~resource_log() { log_manager::instance().remove_rule(m_rule); }
    resource_log(const resource_log&) = delete;
    resource_log& operator=(const resource_log&) = delete;

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

// Encodes a red, a green, a blue and a half-transparent white pixel. The final 8 is the length of
// a row in bytes, 2 pixels of 4 bytes.
bytes png_2x2()
{
    const std::uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The callback appends instead of assigning, so the result is right even if the writer
            // delivers the file in pieces.
            auto* o = static_cast<bytes*>(context);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 2, 4, rgba, 8);
    return out;
}

// A 2 x 2 A8R8G8B8 DDS; a cube map with all six faces when cube.
bytes dds_2x2(bool cube)
{
    bytes b{'D', 'D', 'S', ' '};
    // Writes a value low byte first whatever the byte order of the machine: 0x1007 becomes 07 10
    // 00 00.
    auto put = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // These 31 values of 4 bytes make up the 124 bytes that the first of them states.
    const std::uint32_t header[31] = {124, 0x1007, 2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                                      0x1000, cube ? 0xFE00u : 0u, 0, 0, 0};
    for (std::uint32_t v : header)
        put(v);
    // Four texels for the flat picture, or 6 faces * 4 = 24 for the cube, with no smaller levels
    // in the file.
    for (int i = 0; i < (cube ? 24 : 4); ++i)
        put(0xFF336699);
    return b;
}

// The null device and a virtual file system over a fresh folder holding "tex/".
class texture_loader_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        make_device();
        std::string pattern = (fs::temp_directory_path() / "quillent-textures-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer itself, so pattern must be a
        // writable string and holds the real path only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "tex");
        ASSERT_TRUE(vfs::init("engine_render_tests"));
        // With the folder mounted at the root, the name tex/a.png opens the file of that name
        // below m_root.
        ASSERT_TRUE(vfs::mount(m_root.string(), "/"));
        vfs::register_opener();
    }

    void TearDown() override
    {
        // Undone in reverse: first the opener that leads to the file system, then the file system,
        // and the folder on disk only when neither uses it.
        clear_stream_openers();
        vfs::deinit();
        fs::remove_all(m_root);
        null_device_fixture::TearDown();
    }

    void write(const std::string& name, const bytes& contents)
    {
        std::ofstream out(m_root / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    }

    fs::path m_root;
};

// COM objects do not reveal their count directly, but release returns the count that remains.
// After a matching add_ref that is the count from before the call.
std::uint32_t references(d3d9::unknown* object)
{
    object->add_ref();
    return object->release();
}

// Expects 4 bytes per texel. Rows are copied one at a time because the pitch of a locked surface
// may be larger than width * 4.
std::vector<std::uint32_t> level0(d3d9::surface* s)
{
    d3d9::surface_desc d;
    s->get_desc(d);
    d3d9::locked_rect lr;
    EXPECT_EQ(s->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(d.m_width) * d.m_height);
    for (std::uint32_t y = 0; y < d.m_height; ++y)
        std::memcpy(&out[y * d.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, d.m_width * 4);
    s->unlock_rect();
    return out;
}

TEST_F(texture_loader_test, suffixes_are_split_and_logged_and_probed_in_order)
{
    write("tex/a.png", png_2x2());
    write("tex/a.dds", dds_2x2(false));
    // A folder with the name of a candidate file: probing for b must pass over it and go on to
    // b.png.
    fs::create_directories(m_root / "tex/b.tga");
    write("tex/b.png", png_2x2());
    write("tex/c.dds", dds_2x2(false));

    // The log has to exist before the loader, which reports its suffixes while it is constructed.
    resource_log log;
    // The doubled and the trailing colon leave empty pieces, which must not become suffixes: an
    // empty one would make the bare name a candidate.
    texture_loader loader(*m_device, L"tex/", L".tga::.png:.dds:");
    EXPECT_EQ(loader.suffixes(), (std::vector<std::wstring>{L".tga", L".png", L".dds"}));
    EXPECT_EQ(log.m_lines, (std::vector<std::string>{"  texture suffix: .tga\n", "  texture suffix: .png\n",
                                                     "  texture suffix: .dds\n"}));
    const std::vector<std::pair<std::wstring, std::wstring>> rows{
        {L"a", L"tex/a.png"},          // .tga missing, .png first found
        {L"c.dds", L"tex/c.dds"},      // already suffixed: not probed
        {L"c.DDS", L"tex/c.DDS"},      // case differs: probed, nothing found, the bare name
        {L"b", L"tex/b.png"},          // a folder named b.tga is skipped
        {L"missing", L"tex/missing"},  // nothing found
    };
    for (const auto& [name, path] : rows)
        EXPECT_EQ(loader.resolve_path(name), path) << narrow(name);
}

TEST_F(texture_loader_test, a_file_loads_with_a_full_chain_and_logs_its_image_information)
{
    write("tex/a.png", png_2x2());
    texture_loader loader(*m_device, L"tex/", L".tga:.png:.dds");
    // Created after the loader this time, so the suffix lines are not among those compared below.
    resource_log log;
    d3d9::texture* t = loader.load(L"a", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(log.m_lines, (std::vector<std::string>{"Loading texture `tex/a.png'...\n",
                                                     " Loaded. 2 x 2 x 1 @ D3DFMT_A8R8G8B8(3)\n"}));
    // The file holds one 2 x 2 picture; the second level, 1 x 1, is made on loading.
    EXPECT_EQ(t->get_level_count(), 2u);
    d3d9::surface_desc d;
    t->get_level_desc(0, d);
    EXPECT_EQ(d.m_pool, d3d9::pool::k_managed);
    // Reaching 0 proves that the loader keeps no reference to a texture it loaded from a file.
    EXPECT_EQ(t->release(), 0u);
}

TEST_F(texture_loader_test, missing_and_broken_files_share_one_err_texture_until_the_device_is_lost)
{
    // The name resolves and the file opens, but the content breaks off after the first bytes of a
    // PNG signature. It must end like a missing file.
    write("tex/broken.png", bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    texture_loader loader(*m_device, L"tex/", L".tga:.png:.dds");
    resource_log log;
    d3d9::texture* first = loader.load(L"missing", 0);
    EXPECT_EQ(log.m_lines, (std::vector<std::string>{"Loading texture `tex/missing'...\n",
                                                     " Not found. Returning err_texture\n"}));
    d3d9::texture* second = loader.load(L"broken", 7);
    ASSERT_EQ(first, second);
    EXPECT_EQ(references(first), 3u) << "the loader's and one per load";

    d3d9::surface_desc d;
    ASSERT_EQ(first->get_level_desc(0, d), d3d9::k_ok);
    EXPECT_EQ(first->get_level_count(), 1u);
    EXPECT_EQ(d.m_format, d3d9::format::k_a8r8g8b8);
    EXPECT_EQ(d.m_pool, d3d9::pool::k_managed);
    EXPECT_EQ(d.m_width, 32u);
    EXPECT_EQ(d.m_height, 32u);
    d3d9::surface* s = nullptr;
    // get_surface_level adds a reference to the surface, which is released once the texels are
    // copied.
    ASSERT_EQ(first->get_surface_level(0, &s), d3d9::k_ok);
    const std::vector<std::uint32_t> texels = level0(s);
    s->release();
    // (0,0) black half-transparent, (4,0) light red half-transparent, (8,0) black
    // opaque, (12,0) light red opaque, (12,8) light red half-transparent.
    EXPECT_EQ(texels[0], 0x80000000u);
    EXPECT_EQ(texels[4], 0x80FF8080u);
    EXPECT_EQ(texels[8], 0xFF000000u);
    EXPECT_EQ(texels[12], 0xFFFF8080u);
    // Texels are stored row by row, so (12, 8) is at 8 * 32 + 12 = 268.
    EXPECT_EQ(texels[8 * 32 + 12], 0x80FF8080u);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(texels[y * 32 + x], err_texture_texel(x, y)) << x << ", " << y;

    // A second loss before any reset finds err_texture already gone.
    loader.on_lost_device();
    loader.on_lost_device();
    // The loader has dropped its own reference, and the two handed out by load still keep the
    // texture alive.
    EXPECT_EQ(references(first), 2u);
    d3d9::texture* after = loader.load(L"missing", 0);
    // The old texture still exists at this point, so the new one cannot have the same address by
    // chance and the comparison means something.
    EXPECT_NE(after, first);
    first->release();
    EXPECT_EQ(second->release(), 0u);
    after->release();
}

TEST_F(texture_loader_test, cube_textures_load_only_cube_maps_and_fall_back_to_a_cube_err_texture)
{
    fs::create_directories(m_root / "cube");
    write("cube/sky.dds", dds_2x2(true));
    // A valid DDS file, but not a cube map: the cube loader must refuse it and report it as not
    // found.
    write("cube/flat.dds", dds_2x2(false));
    resource_log log;
    cube_texture_loader loader(*m_device, L"cube/", L".dds");
    d3d9::cube_texture* sky = loader.load(L"sky", 0);
    // The log line counts the one level stored in the file, while the loaded texture has two, as
    // the check of get_level_count shows.
    EXPECT_EQ(log.m_lines, (std::vector<std::string>{"  texture suffix: .dds\n", "Loading cube texture `cube/sky.dds'...\n",
                                                     " Loaded. 2 x 2 x 1 / 1 mips @ 21(4)\n"}));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->get_level_count(), 2u);
    sky->release();

    d3d9::cube_texture* flat = loader.load(L"flat", 0);
    d3d9::cube_texture* missing = loader.load(L"missing", 0);
    // Both failures share one cube texture, and each load added a reference, so it is released
    // twice at the end.
    ASSERT_EQ(flat, missing);
    EXPECT_EQ(log.m_lines.back(), " Not found. Returning err_texture\n");
    // Every face must carry the same pattern as the flat error texture. Two texels are compared on
    // each, (0, 0) and (4, 31), the second at 31 * 32 + 4 = 996 in the last row, so a face filled
    // only in part would fail.
    for (std::uint32_t face = 0; face < 6; ++face) {
        d3d9::surface* s = nullptr;
        ASSERT_EQ(flat->get_cube_map_surface(static_cast<d3d9::cube_face>(face), 0, &s), d3d9::k_ok);
        const std::vector<std::uint32_t> texels = level0(s);
        s->release();
        EXPECT_EQ(texels[0], err_texture_texel(0, 0)) << face;
        EXPECT_EQ(texels[31 * 32 + 4], err_texture_texel(4, 31)) << face;
    }
    flat->release();
    missing->release();
}

}  // namespace
}  // namespace vask
