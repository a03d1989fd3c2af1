/*
 * Exercises resource_manager on the null device in three settings: with loaders that journal their
 * calls, with the built-in loaders over a mounted directory, and with sound files held in memory.
 * Tests fetch from the caches by name and parameter, directly or through
 * resource_list::preload_entry, then compare the journal, the log, or the draws, buffers and
 * timers that the null back-ends count. The last two settings change process-wide state such as
 * the stream openers, which their TearDown puts back before the device goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/audio/silent_sound_source.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/static_sound.h"
#include "engine/audio/streaming_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/core/string_convert.h"
#include "engine/core/props_parser.h"
#include "engine/render/camera.h"
#include "engine/render/draw_mesh.h"
#include "engine/render/material.h"
#include "engine/render/resource_list.h"
#include "engine/render/resource_manager.h"
#include "null_device_fixture.h"
#include "platform/d3dx/mesh.h"
#include "platform/dsound/null_sound.h"
#include "platform/mmio/periodic_timer.h"
#include "recording_effect.h"
#include "tests/support/memory_read_stream.h"
#include "tests/support/ogg_encoder.h"
#include "tests/support/tone_files.h"

namespace vask {
namespace {

using strings = std::vector<std::string>;

// Loaders of every kind the manager has, noting "kind name|parameter" per load.
template <class T>
struct noting_loader : resource_loader<T> {
    // The journal is held by pointer and shared by all loaders of a fixture, so it shows the order
    // of loads across kinds. It must outlive them.
    noting_loader(strings& journal, const char* kind, d3d9::device* device)
        : m_journal(&journal), m_kind(kind), m_device(device)
    {
    }
    // The journal line is written before anything is created, so it counts attempts. If a create
    // call fails, made stays null and the cache sees a failed load.
    T* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_journal->push_back(m_kind + " " + narrow(name) + "|" + std::to_string(parameter));
        T* made = nullptr;
        // The choice must be made at compile time: each create call takes a pointer to its own
        // type, and the other branches would not compile for this T.
        if constexpr (std::is_same_v<T, d3d9::texture>)
            m_device->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &made);
        else if constexpr (std::is_same_v<T, d3d9::cube_texture>)
            m_device->create_cube_texture(1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &made);
        else if constexpr (std::is_same_v<T, d3dx::mesh>)
            d3dx::create_mesh(1, 3, d3dx::k_mesh_managed, k_position_only, m_device, &made);
        else if constexpr (std::is_same_v<T, static_sound> || std::is_same_v<T, streaming_sound>)
            made = new T(nullptr, std::make_unique<silent_sound_source>());
        else
            made = new testing::recording_effect;
        return made;
    }

    // One float3 at offset 0 makes a vertex of 12 bytes, enough for the mesh of one face and three
    // vertices. The end marker is required because the array is passed without a length.
    static constexpr d3d9::vertex_element k_position_only[] = {
        {0, 0, d3d9::decl_type::k_float3, d3d9::decl_method::k_default, d3d9::decl_usage::k_position, 0},
        d3d9::k_decl_end};

    strings* m_journal;
    std::string m_kind;
    d3d9::device* m_device;
};

class resource_manager_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        dx9_device& device = make_device();
        resource_manager::loader_set loaders;
        // Each loader copies m_d3d_device as it is constructed, so the device has to exist by this
        // point.
        loaders.m_effect = std::make_unique<noting_loader<d3dx::effect>>(m_journal, "effect", m_d3d_device);
        loaders.m_mesh = std::make_unique<noting_loader<d3dx::mesh>>(m_journal, "mesh", m_d3d_device);
        loaders.m_texture = std::make_unique<noting_loader<d3d9::texture>>(m_journal, "texture", m_d3d_device);
        loaders.m_cube_texture =
            std::make_unique<noting_loader<d3d9::cube_texture>>(m_journal, "cube", m_d3d_device);
        loaders.m_static_sound = std::make_unique<noting_loader<static_sound>>(m_journal, "sound", m_d3d_device);
        loaders.m_streaming_sound = std::make_unique<noting_loader<streaming_sound>>(m_journal, "music", m_d3d_device);
        // The sound device is null, yet this manager has sound caches, because their loaders are
        // handed in ready made. The loaders are unique_ptrs, so the set must be moved.
        m_manager = std::make_unique<resource_manager>(device, nullptr, L"", std::move(loaders));
    }
    void TearDown() override
    {
        // The cached textures and meshes were created on the device, so the manager goes first.
        m_manager.reset();
        null_device_fixture::TearDown();
    }

    strings m_journal;
    std::unique_ptr<resource_manager> m_manager;
};

TEST_F(resource_manager_test, preloading_sends_each_entry_to_the_cache_of_its_id)
{
    resource_list list;
    // The wall and hit lines appear twice to show that a second entry with the same name and
    // number is found in the cache. The last three lines are the ones that must be refused.
    const std::string text =
        "c sky 0x1\nf mesh 0x1\nm bat 0x1\nt wall 0x2\nt wall 0x2\ns hit 0x3\ns hit 0x3\ne what\np sparks\nk bat\n";
    EXPECT_TRUE(list.parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    ASSERT_EQ(list.size(), 10u);
    // Seven entries lead to five loads: the repeats of "wall|2" and "hit|3" add nothing to the
    // journal.
    for (std::size_t i = 0; i < 7; ++i)
        list.preload_entry(*m_manager, i);
    EXPECT_EQ(m_journal, (strings{"cube sky|1", "effect mesh|1", "mesh bat|1", "texture wall|2", "sound hit|3"}));
    // The number in the list is the cache parameter, so 2 is needed here to reach the preloaded
    // entry.
    EXPECT_EQ(m_manager->m_texture_cache->get(L"wall", 2)->m_object != nullptr, true);
    EXPECT_TRUE(m_manager->m_streaming_sound_cache->entries().empty()) << "music has no list id";

    // 'e' is in the syntax only; particle files are the application's; this manager
    // was given no skinned-mesh loader, so it has no cache for them.
    for (std::size_t i = 7; i < 10; ++i) {
        // An entry that is accepted reaches ADD_FAILURE, which records the failure and lets the
        // loop go on to the remaining ids.
        try {
            list.preload_entry(*m_manager, i);
            ADD_FAILURE() << "no error for " << narrow(list[i].m_path);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown resource-list id");
        }
    }
}

TEST_F(resource_manager_test, only_misses_after_preloading_are_warnings)
{
    resource_list list;
    const std::string text = "t wall\nm bat\n";
    ASSERT_TRUE(list.parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    // The log listens from before the preloading, so the first check also proves that misses
    // during preloading give no warning.
    testing::channel_log log({"warning"});
    for (std::size_t i = 0; i < list.size(); ++i)
        list.preload_entry(*m_manager, i);
    // The flag belongs to no manager and outlasts this test, so it is cleared again below; left
    // set, it would turn ordinary misses in later tests into warnings.
    set_preload_finished(true);
    m_manager->m_texture_cache->get(L"wall", 0);
    m_manager->m_mesh_cache->get(L"bat", 0);
    EXPECT_TRUE(log.lines().empty()) << "preloaded entries are found";
    // This name was not in the list, so it is the one miss after the flag was set, and exactly one
    // warning is expected.
    m_manager->m_texture_cache->get(L"floor", 0);
    set_preload_finished(false);
    EXPECT_EQ(log.lines(), (strings{"warning: Loading resource (!)floor\n"}));
}

TEST_F(resource_manager_test, the_texture_caches_of_the_manager_follow_the_device)
{
    // The entry is kept rather than its object: losing the device empties m_object, but the entry
    // stays at its address and is filled again after the reset.
    auto* texture = m_manager->m_texture_cache->get(L"wall", 0);
    auto* cube = m_manager->m_cube_texture_cache->get(L"sky", 0);
    m_manager->m_effect_cache->get(L"mesh", 0);
    m_manager->m_mesh_cache->get(L"bat", 0);
    // The first loads are dropped so that the journal holds just what the reset causes.
    m_journal.clear();
    m_device->lose_resources();
    EXPECT_EQ(texture->m_object, nullptr);
    EXPECT_EQ(cube->m_object, nullptr);
    m_device->reset_device();
    EXPECT_NE(texture->m_object, nullptr);
    EXPECT_NE(cube->m_object, nullptr);
    // Callers may hold on to entry pointers across a reset, which this lookup confirms by finding
    // the same entry.
    EXPECT_EQ(m_manager->m_texture_cache->get(L"wall", 0), texture);
    // The order in which the two caches reload is not part of what is tested, so the lines are
    // sorted before comparing.
    std::sort(m_journal.begin(), m_journal.end());
    EXPECT_EQ(m_journal, (strings{"cube sky|0", "texture wall|0"})) << "meshes and effects are not loaded again";
}

// The null device over a virtual file system of the scene fixtures.
class resource_manager_kinds_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running without its files.
        ASSERT_TRUE(vfs::init("engine_render_tests"));
        ASSERT_TRUE(vfs::mount("fixtures/scene", "/"));
        vfs::register_opener();
    }
    void TearDown() override
    {
        // The opener reads through the virtual file system, so it is unregistered before that is
        // shut down.
        clear_stream_openers();
        vfs::deinit();
        null_device_fixture::TearDown();
    }
};

TEST_F(resource_manager_kinds_test, each_kind_loads_from_the_base_path_and_its_folder)
{
    dx9_device& device = make_device();
    resource_paths paths;
    paths.m_mesh_folder = L"data/mesh/";
    paths.m_texture_folder = L"data/texture/";
    paths.m_cube_texture_folder = L"data/cube_texture/";
    paths.m_shader_folder = L"shader/";
    paths.m_skin_mesh_folder = L"data/skin_mesh/";
    testing::channel_log log({"resource"});
    // The path is base, folder and name joined as they stand, so the first two need their trailing
    // slash. Meshes and effects also get an extension: "bat" becomes "base/data/mesh/bat.x".
    resource_manager manager(device, nullptr, L"base/", paths);
    manager.m_texture_cache->get(L"wall", 0);
    manager.m_cube_texture_cache->get(L"sky", 0);
    manager.m_mesh_cache->get(L"bat", 0);
    manager.m_effect_cache->get(L"mesh", 0);
    const strings& lines = log.lines();
    // Each line is searched for on its own, so neither the order nor other messages in the log
    // matter.
    for (const char* line : {"resource: Loading texture `base/data/texture/wall'...\n",
                             "resource: Loading cube texture `base/data/cube_texture/sky'...\n",
                             "resource: Loading static mesh `base/data/mesh/bat.x'\n",
                             "resource: Loading effect `base/shader/mesh.fx'\n"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // A skinned model that cannot be loaded is fatal: the cache's load-failure error.
    try {
        manager.m_skin_mesh_cache->get(L"bat/simple_bat", 0);
        ADD_FAILURE() << "a missing skinned model loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to load resource: bat/simple_bat|0");
    }
    // The failed load must leave no entry behind, or a later get would find one without an object.
    EXPECT_TRUE(manager.m_skin_mesh_cache->entries().empty());
    EXPECT_EQ(manager.m_static_sound_cache, nullptr);
    EXPECT_EQ(manager.m_streaming_sound_cache, nullptr);
}

TEST_F(resource_manager_kinds_test, the_scene_fixtures_load_without_falling_back)
{
    dx9_device& device = make_device();
    resource_paths paths;
    paths.m_mesh_folder = L"data/mesh/";
    paths.m_texture_folder = L"data/texture/";
    // This folder spells out fixtures/scene/, while the mesh and texture folders start at the
    // mount point.
    paths.m_shader_folder = L"fixtures/scene/shader/";
    testing::channel_log log({"resource", "error"});
    resource_manager manager(device, nullptr, L"", paths);
    EXPECT_EQ(manager.m_mesh_cache->get(L"quad", 0)->m_object->get_num_faces(), 2u);
    manager.m_texture_cache->get(L"quadrants", 0);
    manager.m_effect_cache->get(L"scene", 0);
    // A fallback object would satisfy the get calls above, so the log is what shows whether the
    // real files were loaded.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
        EXPECT_EQ(line.find("Not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("error: "), std::string::npos) << line;
    }
}

TEST_F(resource_manager_kinds_test, the_fixture_materials_draw_and_fall_back_to_the_error_objects)
{
    dx9_device& device = make_device();
    resource_paths paths;
    paths.m_mesh_folder = L"data/mesh/";
    paths.m_texture_folder = L"data/texture/";
    paths.m_shader_folder = L"fixtures/scene/shader/";
    testing::channel_log log({"error"});
    resource_manager resources(device, nullptr, L"", paths);
    // The material manager gets raw pointers to the caches, so the resource manager is declared
    // first and thereby destroyed last.
    material_manager materials({resources.m_texture_cache.get(), resources.m_cube_texture_cache.get(),
                                resources.m_effect_cache.get()});
    const std::unique_ptr<props::composite> config = props::load_stream(L"config/materials.sp");
    ASSERT_NE(config, nullptr);
    materials.parse_config(*config);

    // The default material carries err_effect, which gives the other materials something to be
    // compared with.
    d3dx::effect* err_effect = materials.get(L"__default")->m_effect->m_object;
    const material* quad = materials.get(L"scene.quad");
    const material* missing_effect = materials.get(L"scene.missing_effect");
    const material* missing_texture = materials.get(L"scene.missing_texture");
    EXPECT_NE(quad->m_effect->m_object, err_effect);
    EXPECT_EQ(missing_effect->m_effect->m_object, err_effect) << "one err_effect for every missing effect";
    // A missing texture does not cost a material its effect: it shares the cache entry of
    // scene.quad, and just its texture is replaced.
    EXPECT_EQ(missing_texture->m_effect, quad->m_effect);
    // "gone" is a name with no file, so looking it up yields the same shared err_texture object.
    EXPECT_EQ(missing_texture->m_textures[0].m_value->m_object, resources.m_texture_cache->get(L"gone", 0)->m_object)
        << "one err_texture for every missing texture";
    EXPECT_NE(quad->m_textures[0].m_value->m_object, missing_texture->m_textures[0].m_value->m_object);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "error:   Returning err_effect\n"), 2)
        << "for \"__error\" and \"missing\"";

    // Through the effects of the dialect: one pass of the scene effect, two of err_effect.
    resource_entry<d3dx::mesh>* mesh = resources.m_mesh_cache->get(L"quad", 0);
    const camera_matrices matrices = look_at_camera(0.1f, 100.0f, 4.0f / 3.0f, 1.0f).get_matrices();
    // Direct3D expects draw calls between begin_scene and end_scene, so both draws share one
    // scene.
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    draw_mesh(matrices, d3dx::matrix_identity(), quad, *mesh);
    EXPECT_EQ(control().m_draws.size(), 1u);
    draw_mesh(matrices, d3dx::matrix_identity(), missing_effect, *mesh);
    // The draw list keeps growing: one from the first mesh and two from err_effect make three.
    EXPECT_EQ(control().m_draws.size(), 3u);
    ASSERT_EQ(m_d3d_device->end_scene(), d3d9::k_ok);
    d3dx::vector4 tint;
    // The tint is read back from the effect itself, which shows that drawing passed the material's
    // value on and that it is still there after the later draw.
    ASSERT_EQ(quad->m_effect->m_object->get_vector("tint", &tint), d3d9::k_ok);
    EXPECT_EQ(tint, (d3dx::vector4{1.0f, 0.5f, 1.0f, 1.0f}));
}

// The null device and the null sound device, with files in memory; the timers of
// streaming sounds are held so that their threads only wait.
class resource_manager_sound_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        mmio::null_timers::reset();
        // Holding comes after the reset, which would otherwise be free to undo it, and before any
        // sound can start a timer.
        mmio::null_timers::hold(true);
        clear_stream_openers();
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            const auto found = m_files.find(name);
            // The whole name is the key, so files are stored under base path, folder and extension
            // together.
            return found == m_files.end() ? nullptr : quillent_test::make_memory_stream(found->second, name);
        });
        m_sounds = std::make_unique<sound_device_list>();
        m_sound_device = m_sounds->open(nullptr);
        ASSERT_NE(m_sound_device, nullptr);
    }
    void TearDown() override
    {
        // The sound device is released while the null back-end still has its state; the back-end
        // is reset after that.
        m_sounds.reset();
        clear_stream_openers();
        mmio::null_timers::reset();
        dsound::null::reset();
        null_device_fixture::TearDown();
    }

    std::map<std::wstring, std::vector<std::uint8_t>> m_files;
    std::unique_ptr<sound_device_list> m_sounds;
    sound_device* m_sound_device = nullptr;
};

TEST_F(resource_manager_sound_test, sounds_load_from_their_folders_and_stop_before_the_manager_goes)
{
    dx9_device& device = make_device();
    const std::vector<std::int16_t> tone = quillent_test::sine(22050, 4410, 440, 8000);
    m_files[L"base/sound/hit.wav"] = quillent_test::make_wav(1, 22050, tone);
    // The manager is asked for "theme" and finds this file, so the .ogg is added for music. Static
    // sounds are listed with their extension.
    m_files[L"base/sound/music/theme.ogg"] = quillent_test::make_ogg(1, 22050, tone);
    resource_paths paths;
    paths.m_sound_folder = L"sound/";
    paths.m_music_folder = L"sound/music/";
    testing::channel_log log({"resource"});
    {
        // The inner scope ends the manager while the sound device and the log live on, so that the
        // counters can be read after its destruction.
        resource_manager manager(device, m_sound_device, L"base/", paths);
        resource_list list;
        const std::string text = "s hit.wav\ns hit.wav 0x1\n";
        ASSERT_TRUE(list.parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
        for (std::size_t i = 0; i < list.size(); ++i)
            list.preload_entry(manager, i);
        ASSERT_EQ(manager.m_static_sound_cache->entries().size(), 2u) << "the parameter is part of the key";
        static_sound* hit = manager.m_static_sound_cache->get(L"hit.wav", 0)->m_object;
        // The cast shows that a .wav name led to a WAV source, since the interface alone would not
        // tell.
        EXPECT_NE(dynamic_cast<wav_sound_source*>(hit->source()), nullptr);
        EXPECT_NE(hit->buffer(), nullptr) << "filled at load";

        streaming_sound* theme = manager.m_streaming_sound_cache->get(L"theme", 0)->m_object;
        EXPECT_EQ(manager.m_streaming_sound_cache->get(L"theme", 0)->m_object, theme);
        EXPECT_EQ(theme->buffer(), nullptr) << "loaded stopped";
        theme->play();
        EXPECT_TRUE(theme->thread_running());
        // Two static sounds, hit.wav with parameters 0 and 1, hold a buffer each, and playing the
        // theme adds the third.
        EXPECT_EQ(dsound::null::live_buffers(), 3);
        // Static sounds use no timer, so the single one belongs to the playing theme.
        EXPECT_EQ(mmio::null_timers::live_count(), 1);
    }
    // Going from three to zero shows that destroying the manager frees static and streaming
    // buffers alike, with no explicit stop.
    EXPECT_EQ(dsound::null::live_buffers(), 0);
    EXPECT_EQ(mmio::null_timers::live_count(), 0) << "the playing music was stopped and its thread ended";
    const strings& lines = log.lines();
    for (const char* line : {"resource: Loading static sound 'base/sound/hit.wav'\n",
                             "resource: Loading streaming sound 'base/sound/music/theme.ogg'\n"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(resource_manager_sound_test, without_a_sound_device_the_sound_kinds_have_no_cache)
{
    dx9_device& device = make_device();
    // Unlike the journal fixture, this manager builds its own loaders, and without a sound device
    // it makes none for sounds.
    resource_manager manager(device, nullptr, L"", resource_paths{});
    EXPECT_EQ(manager.m_static_sound_cache, nullptr);
    EXPECT_EQ(manager.m_streaming_sound_cache, nullptr);
    resource_list list;
    const std::string text = "s hit.wav\n";
    ASSERT_TRUE(list.parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    // The id 's' is valid, but with no cache behind it the entry is refused with the same error as
    // an unknown id. Lists that name sounds therefore need a manager with a sound device.
    try {
        list.preload_entry(manager, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown resource-list id");
    }
}

}  // namespace
}  // namespace vask
