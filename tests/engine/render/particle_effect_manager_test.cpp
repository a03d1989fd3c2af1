/*
 * Exercises the particle effect manager from definition files to recorded draw calls. A test
 * writes files into a temporary directory mounted as the virtual file system, loads systems and
 * effects from them, creates effects by name and then moves them with update and draw. Systems are
 * registered under a list name, effects refer to that name, and handles share a counted record
 * with the manager. Results are read from the null device's lists of locks and draws and from an
 * effect that records its calls, so a test clears those lists when it wants to count from zero.
 */
#include "engine/render/particle_effect_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/open_stream.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/camera.h"
#include "null_device_fixture.h"
#include "channel_log.h"
#include "particle_rig.h"

namespace vask {
namespace {

namespace fs = std::filesystem;
using testing::channel_log;
using testing::parse_sp;

// Time stamps are fixed point with 32 fraction bits: one second is 2 to the power of 32, so
// at(0.5) is 2147483648. Halves and quarters are exact, while 0.6 is cut off to the next lower
// step.
time_stamp at(double seconds) { return static_cast<time_stamp>(seconds * 4294967296.0); }

// Systems that pre-warm: offset 0, so the first update already holds particles.
const char* const k_systems = "a { offset 0 length 1 cycles 0 particle_count 4 emit_period 0.5 texture_id \"spark\" "
                              "frame_cells (1, 1) } "
                              "b { offset 0 length 1 cycles 0 particle_count 2 emit_period 0.5 orient_type 3 "
                              "material_id 11 }";

// Adds a private directory and the virtual file system to the null device. The manager and its
// caches are made on demand, because some tests have to prepare the device first.
class particle_manager_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "quillent-particles-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ASSERT_TRUE(vfs::init("engine_render_tests"));
        ASSERT_TRUE(vfs::mount(m_root.string(), "/"));
        vfs::register_opener();
    }

    void TearDown() override
    {
        // Teardown runs against the order of construction: the manager refers to the caches and
        // the device, so it goes first, and the base class releases the device last. The directory
        // is removed once the file system no longer has it mounted.
        m_manager.reset();
        m_caches.reset();
        clear_stream_openers();
        vfs::deinit();
        fs::remove_all(m_root);
        null_device_fixture::TearDown();
    }

    particle_effect_manager& make_manager(std::int32_t quad_capacity = k_particle_quad_capacity)
    {
        // A device that the test has already made is kept, which lets a test change the adapter's
        // capabilities beforehand.
        if (!m_device)
            make_device();
        // The caches come first because the manager is constructed with references to two of their
        // members.
        m_caches = std::make_unique<testing::particle_caches>(m_d3d_device);
        m_manager = std::make_unique<particle_effect_manager>(*m_device, m_caches->m_effects, m_caches->m_textures,
                                                              nullptr, quad_capacity);
        return *m_manager;
    }

    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((m_root / name).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a loader opens the file.
        std::ofstream(m_root / name) << text;
    }

    // "spark" of one entry on the systems of k_systems, "dual" of two layers.
    particle_effect_manager& manager_with_effects(std::int32_t quad_capacity = k_particle_quad_capacity)
    {
        particle_effect_manager& m = make_manager(quad_capacity);
        write("particle/sparks.sp", k_systems);
        m.load_particle_systems(L"sparks", L"particle/sparks.sp");
        // Without a layer key a component is in layer 0. In dual the first component is therefore
        // in layer 1 and the second in layer 0, and each has the two systems a and b.
        m.register_effects(parse_sp("spark { particle { system \"sparks\" } } "
                                    "dual { particle0 { system \"sparks\" layer 1 } particle1 { system \"sparks\" } }"));
        return m;
    }

    fs::path m_root;
    std::unique_ptr<testing::particle_caches> m_caches;
    std::unique_ptr<particle_effect_manager> m_manager;
};

TEST_F(particle_manager_test, handles_count_their_record_and_the_update_drops_what_nobody_holds)
{
    particle_effect_manager& m = manager_with_effects();
    particle_effect_handle a = m.create_effect(L"spark", 0);
    // Kept as a plain pointer so that it adds nothing to the count. It may be read for as long as
    // the manager still holds the record.
    particle_effect_ref* ref = a.ref();
    EXPECT_EQ(ref->m_count, 2) << "the caller's and the manager's";
    {
        particle_effect_handle copy = a;
        EXPECT_EQ(ref->m_count, 3);
        // The reference makes the next line a true self-assignment, which must not release the
        // record before taking it again.
        const particle_effect_handle& same = copy;
        copy = same;
        copy = a;
        EXPECT_EQ(ref->m_count, 3) << "assigning within one record changes nothing";
        particle_effect_handle other = m.create_effect(L"dual", 0);
        // Moving copy to another record takes one from the old count, 3 to 2, and adds one to the
        // new, 2 to 3.
        copy = other;
        EXPECT_EQ(ref->m_count, 2);
        EXPECT_EQ(other.ref()->m_count, 3);
    }
    // The handles to dual are gone by now, yet its record still counts as live: letting go of a
    // handle destroys nothing by itself.
    EXPECT_EQ(m.live_count(), 2u);
    m.update(at(0.5));
    EXPECT_EQ(m.live_count(), 1u) << "dual had only the manager's count left";

    // Dropped, the effect is still drawn until the next update destroys it.
    a = particle_effect_handle();
    EXPECT_EQ(ref->m_count, 1);
    // Direct3D expects draw calls between begin_scene and end_scene, so each drawing test opens a
    // scene first.
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera_matrices{}, -1);
    EXPECT_EQ(control().m_draws.size(), 2u) << "both systems of the dropped effect";
    // This update finds a count of 1, the manager's own, and drops the effect. From here on ref
    // must not be used.
    m.update(at(0.6));
    EXPECT_EQ(m.live_count(), 0u);
    control().m_draws.clear();
    m.draw(camera_matrices{}, -1);
    EXPECT_TRUE(control().m_draws.empty());
}

TEST_F(particle_manager_test, unknown_names_share_the_empty_record)
{
    particle_effect_manager& m = manager_with_effects();
    particle_effect_ref& empty = particle_effect_handle::null_ref();
    // The empty record is shared by all empty handles, so the test compares with the count found
    // here and not with a fixed number.
    const std::int32_t before = empty.m_count;
    channel_log warnings({"warning"});
    {
        std::vector<particle_effect_handle> handles;
        // An empty name asks for no effect and logs nothing, unlike an unknown name, which warns
        // at each request.
        for (int i = 0; i < 1000; ++i)
            handles.push_back(m.create_effect(L"", 0));
        particle_effect_handle missing = m.create_effect(L"missing", 0);
        missing = m.create_effect(L"missing", 0);
        EXPECT_EQ(missing.ref(), &empty);
        EXPECT_EQ(missing.get(), nullptr);
        // A handle without an effect accepts the call and ignores it, so callers need no check of
        // their own.
        missing.set_transform(d3dx::matrix::identity());
        // 1000 handles in the vector and one in missing. The second assignment to missing went
        // from the empty record to itself and left the count alone.
        EXPECT_EQ(empty.m_count, before + 1001);
    }
    EXPECT_EQ(empty.m_count, before);
    EXPECT_EQ(warnings.lines(),
              (std::vector<std::string>{"warning: No effect registered: missing\n", "warning: No effect registered: missing\n"}));
    EXPECT_EQ(m.live_count(), 0u);
}

TEST_F(particle_manager_test, effect_files_are_chosen_by_exact_extension_and_the_first_name_wins)
{
    // Of the three keys in boom one becomes an entry: other lacks the particle prefix, and
    // particle2 is a plain value, not a block. This file is read before a.sp, so its boom is the
    // one that stays.
    write("effect/a.b.sp", "boom { particle { system \"first\" } other { system \"x\" } particle2 5 }");
    // A name that merely starts with particle is enough for an entry, and a block without a system
    // key falls back to the name default.
    write("effect/a.sp", "boom { particle { system \"second\" } } calm { particle_slow { layer 2 } }");
    write("effect/sp", "bare { }");
    write("effect/a.SP", "upper { }");
    write("effect/a.sp.bak", "backup { }");
    // The first block is well formed and the error comes after it, which shows that a file is
    // taken whole or not at all.
    write("effect/broken.sp", "oops { particle { } } e ()");
    // A directory whose name fits the pattern is tried like a file and ends in a load error,
    // without stopping the rest.
    fs::create_directories(m_root / "effect/folder.sp");
    particle_effect_manager& m = make_manager();
    channel_log errors({"error"});
    m.load_effects(L"effect/*.sp");

    const particle_effect_def* boom = m.find_effect(L"boom");
    ASSERT_NE(boom, nullptr);
    ASSERT_EQ(boom->m_entries.size(), 1u);
    EXPECT_EQ(boom->m_entries[0]->m_system, L"first");
    EXPECT_EQ(boom->m_entries[0]->m_name, L"particle");
    const particle_effect_def* calm = m.find_effect(L"calm");
    ASSERT_NE(calm, nullptr);
    EXPECT_EQ(calm->m_entries.at(0)->m_system, L"default");
    EXPECT_EQ(calm->m_entries.at(0)->m_layer, 2);
    EXPECT_NE(m.find_effect(L"bare"), nullptr) << "a file named sp counts";
    EXPECT_EQ(m.find_effect(L"upper"), nullptr);
    EXPECT_EQ(m.find_effect(L"backup"), nullptr);
    EXPECT_EQ(m.find_effect(L"oops"), nullptr) << "a file that does not parse registers nothing";
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"error: effect/broken.sp(1) : error: expecting value, near: ' ()'\n",
                                                        "error: Failed to load config: broken.sp\n",
                                                        "error: Failed to load config: folder.sp\n"}));
}

TEST_F(particle_manager_test, system_files_register_once_and_components_report_missing_lists)
{
    particle_effect_manager& m = make_manager();
    write("particle/one.sp", "a { } b { }");
    write("particle/two.sp", "c { }");
    write("particle/none.sp", "_only_hidden { }");
    channel_log errors({"error"});
    m.load_particle_systems(L"fx", L"particle/one.sp");
    // Uses the name fx again. The first registration wins, so c from this file does not show up in
    // the list.
    m.load_particle_systems(L"fx", L"particle/two.sp");
    // A leading underscore keeps a block from becoming a system. The file itself is fine, so an
    // empty list is registered, unlike for the file that does not exist.
    m.load_particle_systems(L"none", L"particle/none.sp");
    m.load_particle_systems(L"gone", L"particle/gone.sp");
    ASSERT_NE(m.renderer().find_systems(L"fx"), nullptr);
    EXPECT_EQ(m.renderer().find_systems(L"fx")->size(), 2u) << "the first list stays";
    ASSERT_NE(m.renderer().find_systems(L"none"), nullptr) << "an empty list is registered too";
    EXPECT_EQ(m.renderer().find_systems(L"gone"), nullptr);
    EXPECT_EQ(errors.lines(), (std::vector<std::string>{"error: Failed to load config: particle/gone.sp\n"}));

    m.register_effects(parse_sp("e { particle0 { system \"fx\" } particle1 { system \"none\" } "
                                "particle2 { system \"nowhere\" } }"));
    particle_effect_handle h = m.create_effect(L"e", 0);
    const auto& components = h.get()->components();
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components[0]->emitters().size(), 2u);
    EXPECT_EQ(components[1]->emitters().size(), 0u);
    EXPECT_EQ(components[2]->emitters().size(), 0u);
    // An empty list is a valid answer and stays silent; just the unregistered name is reported.
    // With the earlier load error that makes two lines. The component exists in both cases,
    // without emitters.
    EXPECT_EQ(errors.lines().back(), "error: particle_x01_component: no nowhere particle component\n");
    EXPECT_EQ(errors.lines().size(), 2u);
    // Every emitter draws with "p1" (parameter 1) and the texture its system names.
    EXPECT_EQ(m_caches->m_effect_loader.m_requests, (std::vector<std::pair<std::int32_t, std::wstring>>{{1, L"p1"}}));
    // Two emitters ask for the same texture, but the loader sees one request because the cache
    // keeps the result. Neither system names a texture, hence default.
    EXPECT_EQ(m_caches->m_texture_loader.m_requests, (std::vector<std::pair<std::int32_t, std::wstring>>{{0, L"default"}}));
}

TEST_F(particle_manager_test, buffers_hold_the_quad_pattern_again_after_a_reset)
{
    particle_effect_manager& m = make_manager();
    particle_buffers& b = m.renderer().buffers();
    d3d9::vertex_buffer_desc vd;
    b.vertex_buffer()->get_desc(vd);
    // 491520 bytes are 3072 quads of 160 bytes, that is 4 vertices of 40 bytes each.
    EXPECT_EQ(vd.m_size, 491520u);
    EXPECT_EQ(vd.m_fvf, 0x20242u);
    EXPECT_EQ(vd.m_usage, 0x208u);
    EXPECT_EQ(vd.m_pool, d3d9::pool::k_default);
    d3d9::index_buffer_desc id;
    b.index_buffer()->get_desc(id);
    // 3072 quads with 6 indices of 2 bytes each.
    EXPECT_EQ(id.m_size, 36864u);
    EXPECT_EQ(id.m_usage, 0x208u);

    // Buffers in the default pool have to be released before a lost device can be reset. The first
    // check notices the loss and drops them, the second resets the device and creates them anew.
    control().lose();
    m_device->check_device();
    ASSERT_TRUE(m_device->lost());
    EXPECT_EQ(b.vertex_buffer(), nullptr);
    control().make_resettable();
    m_device->check_device();
    ASSERT_FALSE(m_device->lost());
    ASSERT_NE(b.index_buffer(), nullptr);
    void* bits = nullptr;
    // Offset and size 0 lock the whole buffer. The index pattern does not survive the reset, so
    // finding it here proves that it was written again.
    ASSERT_EQ(b.index_buffer()->lock(0, 0, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
    const auto* indices = static_cast<const std::uint16_t*>(bits);
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    // The last quad starts at vertex 3071 * 4 = 12284. Its highest index, 12287, fits well into 16
    // bits.
    EXPECT_EQ(std::vector<std::uint16_t>(indices + 3071 * 6, indices + 3072 * 6),
              (std::vector<std::uint16_t>{12284, 12285, 12286, 12284, 12286, 12287}));
    b.index_buffer()->unlock();
}

TEST_F(particle_manager_test, layers_choose_the_components_updated_and_drawn)
{
    particle_effect_manager& m = manager_with_effects();
    particle_effect_handle h = m.create_effect(L"dual", at(1.0));
    const auto& components = h.get()->components();
    // Updates layer 1 alone, half a second after creation at 1.0. That is components[0]; the other
    // one must not have moved.
    h.get()->update(at(1.5), 1);
    EXPECT_EQ(components[0]->elapsed(), at(0.5));
    EXPECT_EQ(components[1]->elapsed(), 0);
    m.update(at(2.0));
    // This component was skipped before and catches up in one step, from its creation at 1.0 to
    // 2.0.
    EXPECT_EQ(components[1]->elapsed(), at(1.0)) << "the manager updates every layer";

    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera_matrices{}, 0);
    EXPECT_EQ(control().m_draws.size(), 2u) << "the two systems of the layer-0 component";
    // Layer -1 stands for all layers: two components with two systems each add 4 draws to the 2
    // already recorded.
    m.draw(camera_matrices{}, -1);
    EXPECT_EQ(control().m_draws.size(), 6u);
}

// The draw on the recording device: one discarding lock and one indexed draw per
// pass for each emitter, with the effect's parameters set before its passes.
TEST_F(particle_manager_test, an_emitter_draw_locks_writes_and_draws_per_pass)
{
    particle_effect_manager& m = manager_with_effects();
    particle_effect_handle h = m.create_effect(L"spark", 0);
    d3dx::matrix world = d3dx::matrix::identity();
    // Row 3 of the matrix holds the translation, so this moves the effect 5 units along y.
    world.m[3][1] = 5;
    h.set_transform(world);
    m.update(at(0.25));
    testing::recording_effect& p1 = m_caches->p1();
    p1.m_passes = 2;
    // The recording effect adds this text to its pass calls. It shows how many locks and draws had
    // happened at each point, and so the order between the effect and the device.
    p1.m_probe = [this] {
        return std::to_string(control().m_buffer_locks.size()) + " locks " + std::to_string(control().m_draws.size()) +
               " draws";
    };
    camera_matrices camera;
    camera.m_view_projection.m[0][0] = 7;
    // Drops the locks made while the buffers were set up, so that the counts below belong to the
    // draw alone.
    control().m_buffer_locks.clear();
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera, -1);

    ASSERT_EQ(control().m_buffer_locks.size(), 2u);
    // Each emitter writes from offset 0 and discards the old content, so the driver can hand out
    // fresh memory while earlier draws still use theirs. The size covers just the live particles,
    // 4 quads of 160 bytes here.
    const d3d9::null::buffer_lock_record& lock = control().m_buffer_locks[0];
    EXPECT_EQ(lock.m_buffer, m.renderer().buffers().vertex_buffer());
    EXPECT_EQ(lock.m_offset, 0u);
    EXPECT_EQ(lock.m_size, 4u * 160);
    EXPECT_EQ(lock.m_flags, d3d9::k_lock_discard);
    EXPECT_EQ(control().m_buffer_locks[1].m_size, 2u * 160);

    ASSERT_EQ(control().m_draws.size(), 4u);
    // System a has 4 particles, giving 16 vertices and 8 triangles; system b has 2, giving 8 and
    // 4. Each pair appears twice because of the two passes.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{16, 8}, {16, 8}, {8, 4}, {8, 4}};
    for (std::size_t i = 0; i < 4; ++i) {
        const d3d9::null::draw_record& d = control().m_draws[i];
        EXPECT_TRUE(d.m_indexed);
        EXPECT_EQ(d.m_fvf, 0x20242u);
        EXPECT_EQ(d.m_start_index, 0u);
        EXPECT_EQ(d.m_min_index, 0u);
        EXPECT_EQ(d.m_vertex_count, sizes[i].first);
        EXPECT_EQ(d.m_primitive_count, sizes[i].second);
    }
    // The first lock is already counted at the first begin_pass and does not grow in the second:
    // vertices are written once for each emitter and reused by its passes. The draw count rises
    // between begin_pass and end_pass.
    EXPECT_EQ(p1.m_calls,
              (std::vector<std::string>{"matrix_view_projection = matrix", "matrix_orient_particle = matrix",
                                        "tex_0 = texture", "vs_render_type = int 0", "blend_op = int 0", "begin 0",
                                        "begin_pass 0 1 locks 0 draws", "end_pass 1 locks 1 draws",
                                        "begin_pass 1 1 locks 1 draws", "end_pass 1 locks 2 draws",
                                        "end 1 locks 2 draws", "matrix_view_projection = matrix",
                                        "matrix_orient_particle = matrix", "tex_0 = texture",
                                        "vs_render_type = int 0", "blend_op = int 3", "begin 0",
                                        "begin_pass 0 2 locks 2 draws", "end_pass 2 locks 3 draws",
                                        "begin_pass 1 2 locks 3 draws", "end_pass 2 locks 4 draws",
                                        "end 2 locks 4 draws"}));
    EXPECT_EQ(p1.m_matrices["matrix_view_projection"], camera.m_view_projection);
    EXPECT_EQ(p1.m_matrices["matrix_orient_particle"], d3dx::matrix::identity()) << "type 3 of the second system";
    // The recorder keeps the latest value of each parameter, so this is the texture of system b,
    // which names none.
    EXPECT_EQ(p1.m_textures["tex_0"], m_caches->m_textures.get(L"default", 0)->m_object);

    // What the last emitter wrote: its two particles' quads around the moved centre.
    void* bits = nullptr;
    d3d9::vertex_buffer* vb = m.renderer().buffers().vertex_buffer();
    // The second emitter wrote over the start of the buffer, so its 2 quads of 160 bytes fill
    // these 320 bytes.
    ASSERT_EQ(vb->lock(0, 320, &bits, d3d9::k_lock_read_only), d3d9::k_ok);
    const auto* v = static_cast<const particle_vertex*>(bits);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].m_centre, (d3dx::vector3{0, 5, 0})) << i;
        EXPECT_EQ(v[i].m_color, 0xFFFFFFFFu);
    }
    // Size 1 from the look plus the initial scale 1.
    EXPECT_EQ(v[0].m_corner_x, -2.0f);
    EXPECT_EQ(v[0].m_corner_y, 2.0f);
    // Vertices 0 and 2 are opposite corners, the diagonal shared by both triangles of the quad.
    // They lie 2 units from the centre on each axis.
    EXPECT_EQ(v[2].m_corner_x, 2.0f);
    EXPECT_EQ(v[2].m_corner_y, -2.0f);
    vb->unlock();
}

TEST_F(particle_manager_test, an_emitter_larger_than_the_buffer_draws_in_chunks)
{
    // With room for 4 quads, the 10 particles have to be split into 4, 4 and 2.
    particle_effect_manager& m = make_manager(4);
    write("particle/many.sp", "many { offset 0 length 1 cycles 0 particle_count 10 emit_period 0.5 }");
    m.load_particle_systems(L"many", L"particle/many.sp");
    m.register_effects(parse_sp("many { particle { system \"many\" } }"));
    particle_effect_handle h = m.create_effect(L"many", 0);
    m.update(at(0.25));
    // Makes sure that all ten particles are alive; with fewer, the chunk sizes below would mean
    // nothing.
    ASSERT_EQ(h.get()->components()[0]->emitters()[0].count(), 10u);
    control().m_buffer_locks.clear();
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera_matrices{}, -1);

    std::vector<std::uint32_t> locked;
    for (const auto& l : control().m_buffer_locks)
        locked.push_back(l.m_size);
    // Each chunk has its own lock, 4 * 160 = 640 bytes twice and 2 * 160 = 320 for the rest, and
    // is drawn before the next one replaces it.
    EXPECT_EQ(locked, (std::vector<std::uint32_t>{640, 640, 320}));
    std::vector<std::uint32_t> drawn;
    for (const auto& d : control().m_draws)
        drawn.push_back(d.m_vertex_count);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{16, 16, 8}));
}

TEST_F(particle_manager_test, a_mixed_device_draws_with_software_processing_and_system_memory)
{
    // The capability has to go before the device is made, since the factory chooses the behaviour
    // flags from what the adapter offers. Without a pure device it settles for mixed processing.
    d3d9::null::current().m_adapters[0].m_caps.m_dev_caps &= ~d3d9::k_devcaps_pure_device;
    make_device();
    ASSERT_TRUE(m_device->mixed_vertex_processing());
    particle_effect_manager& m = manager_with_effects();
    d3d9::vertex_buffer_desc vd;
    m.renderer().buffers().vertex_buffer()->get_desc(vd);
    // Vertices processed in software are read by the CPU, so the buffer is in system memory here
    // and not in the default pool.
    EXPECT_EQ(vd.m_pool, d3d9::pool::k_system_mem);

    particle_effect_handle h = m.create_effect(L"spark", 0);
    m.update(at(0.25));
    m_caches->p1().m_probe = [this] { return m_d3d_device->get_software_vertex_processing() ? "software" : "hardware"; };
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera_matrices{}, -1);
    // Five parameters and begin come before it, so entry 6 is the first begin_pass. Software
    // processing must be on by then.
    EXPECT_EQ(m_caches->p1().m_calls[6], "begin_pass 0 software");
    // The draw switches the device back, so that later rendering is not left in software mode.
    EXPECT_FALSE(m_d3d_device->get_software_vertex_processing());
}

// The fixture effect in the dialect takes every parameter the draw sets, with its kind.
TEST_F(particle_manager_test, the_fixture_effect_takes_what_the_draw_sets)
{
    make_device();
    // Declared before the manager and therefore destroyed after it, as the manager refers to these
    // caches. The handle further down goes before both.
    testing::fixture_caches caches(m_d3d_device);
    particle_effect_manager m(*m_device, caches.m_effects, caches.m_textures, nullptr);
    // Hands the parsed systems straight to the renderer, without a file. The list name spot is
    // what the effect below refers to.
    m.renderer().add_systems(L"spot", read_particle_systems(parse_sp("spot { offset 0 particle_count 2 cycles 0 "
                                                                     "material_id 1 texture_id \"spot\" "
                                                                     "frame_cells (1, 1) }"),
                                                            L"spot.sp"));
    m.register_effects(parse_sp("spot { particle { system \"spot\" } }"));
    particle_effect_handle h = m.create_effect(L"spot", 0);
    m.update(at(0.5));
    camera_matrices camera;
    camera.m_view_projection = d3dx::matrix::identity();
    // A value unlike the identity, so that the comparison below fails if the effect has kept a
    // default matrix.
    camera.m_view_projection.m[0][0] = 0.5f;
    ASSERT_EQ(m_d3d_device->begin_scene(), d3d9::k_ok);
    m.draw(camera, -1);
    ASSERT_EQ(control().m_draws.size(), 1u);

    d3dx::effect* p1 = caches.m_effects.get(L"p1", 1)->m_object;
    // Starts at a value the draw does not set, so a call that leaves it untouched is noticed.
    std::int32_t blend = -1;
    EXPECT_EQ(p1->get_int("blend_op", &blend), d3d9::k_ok);
    EXPECT_EQ(blend, 1);
    d3dx::matrix vp;
    EXPECT_EQ(p1->get_matrix("matrix_view_projection", &vp), d3d9::k_ok);
    EXPECT_EQ(vp, camera.m_view_projection);
    d3d9::base_texture* texture = nullptr;
    EXPECT_EQ(p1->get_texture("tex_0", &texture), d3d9::k_ok);
    EXPECT_EQ(texture, caches.m_textures.get(L"spot", 0)->m_object);
    // get_texture adds a reference for its caller, which has to be given back or the texture would
    // outlive its cache.
    if (texture)
        texture->release();
}

}  // namespace
}  // namespace vask
