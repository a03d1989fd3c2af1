#pragma once

// The game's file system, resources and materials as the application makes them,
// over a build's run folder, for the tests that draw with the game's own data.

#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_table.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/bench/run_folder.h"
#include "engine/render/material.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace test_support {

using bench::make_run_folder_resource_manager;
using bench::mount_run_folder;

class run_folder_resources {
public:
    // Mounts the folder (see bench::mount_run_folder) and makes the resources over it with
    // the materials of "materials.sp". Throws std::runtime_error when the folder or
    // "materials.sp" is missing.
    run_folder_resources(vask::dx9_device& device, const std::string& run_folder, const char* name,
                         vask::sound_device* sound = nullptr)
    {
        if (!mount_run_folder(run_folder, name))
            throw std::runtime_error("cannot mount the run folder " + run_folder);
        m_resources = make_run_folder_resource_manager(device, run_folder, sound);
        m_materials = std::make_unique<vask::material_manager>(vask::material_caches{
            m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
            m_resources->m_effect_cache.get()});
        const std::unique_ptr<vask::props::composite> materials = vask::props::load_stream(L"config/materials.sp");
        if (!materials)
            throw std::runtime_error("no config/materials.sp");
        m_materials->parse_config(*materials);
    }
    ~run_folder_resources()
    {
        m_materials.reset();
        m_resources.reset();
        vask::string_table::clear();
        vask::clear_stream_openers();
        vask::vfs::deinit();
    }
    run_folder_resources(const run_folder_resources&) = delete;
    run_folder_resources& operator=(const run_folder_resources&) = delete;

    // "lang.sp" into the string table, in place of what it held; it is cleared
    // again with this.
    void load_texts()
    {
        const std::unique_ptr<vask::props::composite> texts = vask::props::load_stream(L"config/lang.sp");
        if (!texts)
            throw std::runtime_error("no config/lang.sp");
        vask::string_table::clear();
        vask::string_table::add_all(*texts);
    }

    vask::resource_manager& resources() const { return *m_resources; }
    vask::material_manager& materials() const { return *m_materials; }

private:
    std::unique_ptr<vask::resource_manager> m_resources;
    std::unique_ptr<vask::material_manager> m_materials;
};

}  // namespace test_support
