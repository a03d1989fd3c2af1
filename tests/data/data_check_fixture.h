#pragma once

// The game's data as the game mounts it (the run folder's loose data and config
// folders), with the engine's own caches, material manager and particle manager on
// the null device; and the names that resolve without a fallback.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/ogg_sound_source.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/resource_manager.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/support/run_folder_resources.h"

namespace vask::testing {

class data_check_fixture : public null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        dx9_device& device = make_device();
        ASSERT_NO_THROW(m_run =
                            std::make_unique<test_support::run_folder_resources>(device, k_run, "data_check_tests"));
        m_resources = &m_run->resources();
        m_materials = &m_run->materials();
        m_particles = std::make_unique<particle_effect_manager>(device, *m_resources->m_effect_cache,
                                                                *m_resources->m_texture_cache, m_materials);
    }
    void TearDown() override
    {
        m_particles.reset();
        m_run.reset();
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
    std::unique_ptr<test_support::run_folder_resources> m_run;
    resource_manager* m_resources = nullptr;
    material_manager* m_materials = nullptr;
    std::unique_ptr<particle_effect_manager> m_particles;
};

}  // namespace vask::testing
