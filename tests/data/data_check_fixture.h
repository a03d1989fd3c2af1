#pragma once

// The game's data as the game mounts it (the run folder's loose data and config
// folders), with the engine's own caches, material manager and particle manager on
// the null device; and the names that resolve without a fallback.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/effect_loader.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/resource_manager.h"
#include "tests/engine/render/null_device_fixture.h"

namespace vask::testing {

class data_check_fixture : public null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        ASSERT_TRUE(vfs::init("data_check_tests"));
        ASSERT_TRUE(vfs::mount(k_run + "/data", "/data"));
        ASSERT_TRUE(vfs::mount(k_run + "/config", "/config"));
        vfs::register_opener();
        dx9_device& device = make_device();
        resource_paths paths;
        paths.m_mesh_folder = L"data/mesh/";
        paths.m_texture_folder = L"data/texture/";
        paths.m_cube_texture_folder = L"data/cube_texture/";
        paths.m_shader_folder = widen(k_run) + L"/shader/";
        paths.m_skin_mesh_folder = L"data/skin_mesh/";
        paths.m_skin_palette_size = 0;
        m_resources = std::make_unique<resource_manager>(device, nullptr, L"", paths);
        dynamic_cast<effect_loader&>(*m_resources->m_effect_loader)
            .add_define("SKIN_MATRIX_ARRAY_SIZE", std::to_string(k_skin_matrix_array_size));
        m_materials = std::make_unique<material_manager>(material_caches{
            m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
            m_resources->m_effect_cache.get()});
        const std::unique_ptr<props::composite> materials = props::load_stream(L"config/materials.sp");
        ASSERT_NE(materials, nullptr);
        m_materials->parse_config(*materials);
        m_particles = std::make_unique<particle_effect_manager>(device, *m_resources->m_effect_cache,
                                                                *m_resources->m_texture_cache, m_materials.get());
    }
    void TearDown() override
    {
        m_particles.reset();
        m_materials.reset();
        m_resources.reset();
        clear_stream_openers();
        vfs::deinit();
        null_device_fixture::TearDown();
    }

    // Each is true when the name gives its own object, not the cache's fallback.
    bool texture_ok(const std::wstring& name)
    {
        return m_resources->m_texture_cache->get(name, 0)->m_object !=
               m_resources->m_texture_cache->get(L"no such texture", 0)->m_object;
    }
    bool mesh_ok(const std::wstring& name)
    {
        return m_resources->m_mesh_cache->get(name, 0)->m_object !=
               m_resources->m_mesh_cache->get(L"no such mesh", 0)->m_object;
    }
    // A skinned model that does not load is an error of the cache.
    bool skin_ok(const std::wstring& name)
    {
        try {
            return m_resources->m_skin_mesh_cache->get(name, 2)->m_object != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    }
    bool material_ok(const std::wstring& name) const
    {
        return m_materials->get(name) != m_materials->get(L"__default");
    }
    // Static sounds are WAV files (or Ogg) under data/sound, and decode to a playable
    // format with frames in it: a source without a format would play as silence.
    static bool sound_ok(const std::wstring& name)
    {
        const std::wstring wav = L"data/sound/" + name + L".wav";
        const std::wstring ogg = L"data/sound/" + name + L".ogg";
        std::unique_ptr<sound_source> source;
        if (vfs::exists(wav))
            source = std::make_unique<wav_sound_source>(wav);
        else if (vfs::exists(ogg))
            source = std::make_unique<ogg_sound_source>(ogg);
        else
            return false;
        return source->format() != nullptr && source->length(sound_source::k_frames) > 0;
    }

    const std::string k_run = QUILLENT_RUN_DIR;
    std::unique_ptr<resource_manager> m_resources;
    std::unique_ptr<material_manager> m_materials;
    std::unique_ptr<particle_effect_manager> m_particles;
};

}  // namespace vask::testing
