// The particle data: every particle file is in the preload list and sets every key of
// its systems, each system's texture loads, and every effect that the rules and the
// data ask for is defined over registered systems and runs without an error.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/render/camera.h"
#include "engine/render/particle_effect.h"
#include "engine/render/particle_renderer.h"
#include "engine/render/particle_system_def.h"
#include "engine/render/resource_list.h"
#include "platform/d3dx/maths.h"
#include "tests/data/data_check_fixture.h"
#include "tests/data/data_names.h"
#include "tests/engine/render/channel_log.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

class particle_data_test : public testing::data_check_fixture {
protected:
    // The keys of the preload list's particle entries, as the application registers
    // them: the path without its extension.
    std::set<std::wstring> preloaded_particle_files()
    {
        resource_list list;
        list.load(L"config/preload.txt");
        std::set<std::wstring> out;
        for (const resource_list_entry& e : list.entries()) {
            if (e.m_id == 'p')
                out.insert(e.m_path);
        }
        return out;
    }

    // What the application does: one system file per preload entry, then the effects.
    void register_everything()
    {
        for (const std::wstring& file : preloaded_particle_files())
            m_particles->load_particle_systems(fs::path(file).stem().wstring(), L"config/particle/" + file);
        m_particles->load_effects(L"config/effect/*.sp");
    }
};

TEST_F(particle_data_test, every_particle_file_is_preloaded_and_its_systems_set_every_key_and_load_their_texture)
{
    std::set<std::wstring> on_disk;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QUILLENT_RUN_DIR) / "config/particle"))
        on_disk.insert(e.path().filename().wstring());
    EXPECT_EQ(preloaded_particle_files(), on_disk);

    for (const std::wstring& file : on_disk) {
        SCOPED_TRACE(narrow(file));
        const std::unique_ptr<props::composite> root = props::load_stream(L"config/particle/" + file);
        ASSERT_NE(root, nullptr);
        std::wostringstream report;
        const particle_system_list systems = read_particle_systems(*root, file, &report);
        EXPECT_FALSE(systems.empty());
        // Only USED lines: no key of the file is misspelt and none is left to its default.
        std::wistringstream lines(report.str());
        for (std::wstring line; std::getline(lines, line);)
            EXPECT_TRUE(line.starts_with(L"USED")) << narrow(line);
        for (const auto& system : systems) {
            EXPECT_TRUE(texture_ok(system->m_material->m_texture_id)) << narrow(system->m_material->m_texture_id);
            EXPECT_GT(system->m_timing->m_particle_count, 0) << narrow(system->m_name);
            EXPECT_GT(system->m_timing->m_length, 0.0f) << narrow(system->m_name);
        }
    }
}

TEST_F(particle_data_test, every_effect_asked_for_is_defined_over_registered_systems_and_runs_cleanly)
{
    const std::set<std::wstring> asked = data_check::effect_names();
    // The rules' names, the data's and the levels' ambience all reach the list.
    for (const wchar_t* name : {L"expl_hit", L"brick_explosion", L"bonus_sparkle", L"rocket_trail", L"ball_new",
                                L"torch_fire", L"snowfall"})
        EXPECT_TRUE(asked.contains(name)) << narrow(name);

    testing::channel_log log({"error", "warning"});
    register_everything();
    std::set<std::wstring> defined;
    for (const std::wstring& file : vfs::enumerate(L"config/effect")) {
        const std::unique_ptr<props::composite> root = props::load_stream(L"config/effect/" + file);
        ASSERT_NE(root, nullptr);
        for (const auto& [name, v] : *root)
            EXPECT_TRUE(defined.insert(name).second) << "defined twice: " << narrow(name);
    }
    EXPECT_EQ(defined, asked) << "every definition is used and every name defined";

    camera_matrices camera;
    const d3dx::matrix view = d3dx::matrix_look_at_lh({0, 10, -15}, {0, 0, 5}, {0, 1, 0});
    camera.set(d3dx::matrix_perspective_fov_lh(0.9f, 4.0f / 3.0f, 0.5f, 200.0f), *d3dx::matrix_inverse(view), view);
    for (const std::wstring& name : asked) {
        SCOPED_TRACE(narrow(name));
        const particle_effect_def* def = m_particles->find_effect(name);
        ASSERT_NE(def, nullptr);
        ASSERT_FALSE(def->m_entries.empty());
        for (const auto& entry : def->m_entries) {
            EXPECT_NE(m_particles->renderer().find_systems(entry->m_system), nullptr) << narrow(entry->m_system);
            EXPECT_TRUE(entry->m_layer == 0 || entry->m_layer == 1);
        }
        // Two seconds of play at 50 frames a second, drawn on both layers.
        particle_effect_handle effect = m_particles->create_effect(name, 0);
        for (int frame = 0; frame <= 100; ++frame) {
            m_particles->update(frame * k_one_second / 50);
            m_particles->draw(camera, 0);
            m_particles->draw(camera, 1);
        }
    }
    std::vector<std::string> faults;
    for (const std::string& line : log.lines()) {
        if (line.find("Effect created: ") == std::string::npos)
            faults.push_back(line);
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace vask
