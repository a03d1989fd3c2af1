// Building the scene of a 200-brick level on the null back-end: warm, with every mesh
// and texture already in the caches, and cold, with fresh caches that load them.
// Prints "figure level_build_warm_ms" and "figure level_build_cold_ms".

#include "engine/audio/sound_slot_map.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/app_window.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/mesh_loader.h"
#include "engine/render/texture_loader.h"
#include "game/world/arena.h"
#include "game/world/level_scene.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const k_box_mesh = R"(xof 0303txt 0032
Mesh box {
  8; -1;-0.5;-1;, 1;-0.5;-1;, 1;0.5;-1;, -1;0.5;-1;, -1;-0.5;1;, 1;-0.5;1;, 1;0.5;1;, -1;0.5;1;;
  12; 3;0,1,2;, 3;0,2,3;, 3;4,6,5;, 3;4,7,6;, 3;0,4,5;, 3;0,5,1;,
      3;3,2,6;, 3;3,6,7;, 3;0,3,7;, 3;0,7,4;, 3;1,5,6;, 3;1,6,2;;
}
)";

// An uncompressed 8 x 8 true-colour TGA of one colour.
std::vector<std::uint8_t> tga(std::uint8_t shade)
{
    // The header takes 18 bytes: type 2 in byte 2, the low bytes of width and height at 12 and 14,
    // then 32 bits a pixel, 8 of them alpha. The 64 pixels follow as blue, green, red, alpha,
    // which makes 18 + 256 = 274 bytes.
    std::vector<std::uint8_t> t(18, 0);
    t[2] = 2;
    t[12] = 8;
    t[14] = 8;
    t[16] = 32;
    t[17] = 8;
    for (int i = 0; i < 64; ++i)
        t.insert(t.end(), {shade, static_cast<std::uint8_t>(255 - shade), 128, 255});
    return t;
}

class cache_services : public world_services {
public:
    explicit cache_services(vask::dx9_device& device)
        : m_device(&device), m_mesh_loader(device, L"data/mesh/"), m_texture_loader(device, L"data/texture/", L".tga"),
          m_meshes(m_mesh_loader), m_textures(m_texture_loader)
    {
    }
    // Gives back each mesh and texture while the device still exists; main keeps the device alive
    // past every cache_services it makes.
    ~cache_services() override
    {
        for (auto& [key, e] : m_meshes.entries())
            e.m_object->release();
        for (auto& [key, e] : m_textures.entries())
            e.m_object->release();
    }
    vask::dx9_device* device() override { return m_device; }
    effect_handle create_effect(const std::wstring&, vask::time_stamp) override { return nullptr; }
    mesh_entry* mesh(const std::wstring& name) override { return m_meshes.get(name, 0); }
    texture_entry* texture(const std::wstring& name) override { return m_textures.get(name, 0); }
    skin_entry* skin_model(const std::wstring& name, std::int32_t parameter) override
    {
        return &named(m_skins, name, parameter);
    }
    sound_entry* sound(const std::wstring& name) override { return &named(m_sounds, name, 0); }
    vask::material* material(const std::wstring&) override { return nullptr; }
    int bone_index(const skin_entry*, const std::string&) override { return -1; }
    float animation_length(const skin_entry*) override { return 0.0f; }
    void sample_pose(const skin_entry*, float, bone_pose& pose) override { pose.clear(); }

private:
    template <class Entry>
    static Entry& named(std::map<std::wstring, Entry>& map, const std::wstring& name, std::int32_t parameter)
    {
        Entry& e = map[name];
        e.m_key = {parameter, name};
        return e;
    }

    vask::dx9_device* m_device;
    // The loaders stand before the caches, because members are built in this order and each cache
    // takes its loader on construction.
    vask::mesh_loader m_mesh_loader;
    vask::texture_loader m_texture_loader;
    vask::resource_cache<d3dx::mesh> m_meshes;
    vask::resource_cache<d3d9::texture> m_textures;
    std::map<std::wstring, skin_entry> m_skins;
    std::map<std::wstring, sound_entry> m_sounds;
};

arena_desc level_of_200_bricks()
{
    arena_desc level;
    level.m_outlines.push_back({{{-12, 0}, {-12, 26}, {12, 26}, {12, 0}}});
    for (int i = 0; i < 200; ++i) {
        brick_desc b;
        b.m_class_name = i % 5 == 0 ? L"tough" : L"plain";
        // Columns run from x -10.5 to 8.4 and rows from z 6 to 16.35. The rows repeat after 100
        // bricks, so brick 100 has the same place as brick 0.
        b.m_placement.m_translation = {-10.5f + 2.1f * static_cast<float>(i % 10), 0.0f,
                                       6.0f + 1.15f * static_cast<float>(i / 10 % 10)};
        b.m_bounds = {{-1.0f, -0.5f, -0.5f}, {1.0f, 0.5f, 0.5f}};
        // The 200 bricks share 4 meshes and 8 textures, and i % 8 also fixes i % 4, so there are
        // just 8 pairs. A cold build therefore loads far fewer files than it makes bricks.
        b.m_mesh_name = L"m" + std::to_wstring(i % 4);
        b.m_material_name = L"brick.solid";
        b.m_texture_name = L"t" + std::to_wstring(i % 8);
        level.m_bricks.push_back(b);
    }
    return level;
}

// Needs at least one value. It sorts its own copy, and with an even count it gives the upper of
// the two middle values, such as v[25] of 50.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    std::map<std::wstring, std::vector<std::uint8_t>> files;
    for (const wchar_t* name : {L"config/arena_config.sp", L"config/bonus_carriers.sp", L"config/projectile_config.sp"})
        files[name] = {};
    // The path has to match the lookup: the loader's data/mesh/ prefix, a brick/ folder and the .x
    // ending around the name from the level. The textures below follow the prefix and the .tga
    // given to their loader.
    for (int i = 0; i < 4; ++i)
        files[L"data/mesh/brick/m" + std::to_wstring(i) + L".x"].assign(k_box_mesh, k_box_mesh + std::strlen(k_box_mesh));
    for (int i = 0; i < 8; ++i)
        files[L"data/texture/t" + std::to_wstring(i) + L".tga"] = tga(static_cast<std::uint8_t>(30 * i));
    // The files go through the virtual file system, as the game reads them.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "level_build_bench";
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path path = root / vask::narrow(name);
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before anything reads them back.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    if (!vask::vfs::init("level_build_bench") || !vask::vfs::mount(root.string(), "/"))
        return 1;
    vask::vfs::register_opener();

    // Chosen before the window and the Direct3D object are made, so that both are created under
    // the null back-end.
    win32::select_backend(win32::backend::k_null);
    d3d9::null::restore_default();
    vask::app_window window;
    if (!window.create(nullptr, L"bench", 800, 600, false))
        return 1;
    d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
    auto factory = std::make_unique<vask::dx9_device_factory>(d3d);
    factory->set_mixed_allowed(true);
    factory->choose_behaviour_flags();
    factory->select_windowed();
    factory->select_depth_stencil();
    d3d9::device* d3d_device = factory->create_device(window.handle());
    auto device = std::make_unique<vask::dx9_device>(*factory, d3d_device);

    // The keys match the two class names that level_of_200_bricks gives its bricks.
    brick_type_map types{{L"plain", std::make_shared<brick_type>()}, {L"tough", std::make_shared<brick_type>()}};
    const arena_desc level = level_of_200_bricks();
    vask::sound_slot_map sounds;
    play_counters play;
    using clock = std::chrono::steady_clock;
    const auto ms_since = [](clock::time_point start) {
        return std::chrono::duration<double, std::milli>(clock::now() - start).count();
    };

    std::vector<double> cold;
    for (int run = 0; run < 15; ++run) {
        // New services for each run mean empty caches. They and the arena are made before the
        // clock starts and destroyed after the time is taken, so only the build and its loading
        // count. The system may still hold the files in memory, so "cold" speaks of these caches
        // and not of the disk.
        cache_services services(*device);
        arena a(services, 0, &sounds, &play);
        const auto start = clock::now();
        build_level_scene({&services, &level, &sounds}, types, a);
        cold.push_back(ms_since(start));
    }

    std::vector<double> warm;
    {
        // One set of services serves all 51 runs. The first fills the caches and is left out,
        // which leaves 50 times.
        cache_services services(*device);
        for (int run = 0; run < 51; ++run) {
            arena a(services, 0, &sounds, &play);
            const auto start = clock::now();
            build_level_scene({&services, &level, &sounds}, types, a);
            if (run > 0)
                warm.push_back(ms_since(start));
        }
    }

    std::printf("figure level_build_warm_ms = %.3f ms\n", median(warm));
    std::printf("figure level_build_cold_ms = %.3f ms\n", median(cold));

    // Taken down in the reverse of the order of making: the wrapper, the device under it, the
    // factory, then the Direct3D object.
    device.reset();
    d3d_device->release();
    factory.reset();
    d3d->release();
    // The openers go before the file system they read through, and the files are deleted only
    // after it has shut down.
    vask::clear_stream_openers();
    vask::vfs::deinit();
    std::filesystem::remove_all(root);
    return 0;
}
