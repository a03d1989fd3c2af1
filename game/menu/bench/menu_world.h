/*
 * Builds the objects a menu needs in dependency order, lends them out through services(), and
 * takes them down in reverse. Later objects hold pointers or references to earlier ones, so the
 * order in the constructor and destructor matters. The string table, the stream openers and the
 * file system are shared by the whole process, so two of these worlds must not be alive at once.
 */
#pragma once

// The menu's world as the program makes it, from the build's run folder: the file
// system over its "data" and "config", the language file, the sound device (when a
// driver opens), the resource manager, the materials, the UI context, the
// configuration from a "config.stream" path, and the menu's services over them.
// The device and its window are the caller's.

#include "engine/audio/sound_device.h"
#include "engine/core/open_stream.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_table.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/bench/run_folder.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/resource_manager.h"
#include "game/menu/menu_screen.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/ui_context.h"
#include "game/world/engine_services.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace menu_bench {

class menu_world {
public:
    // When a step throws, the destructor does not run; the members made so far are released by
    // their own destructors, in reverse order of declaration.
    menu_world(vask::dx9_device& device, win32::hwnd window, const std::string& run_folder,
               const std::wstring& config_path)
        : m_device(&device), m_settings(&m_config, config_path)
    {
        // Comes first because the config files below are read by paths inside the mounted folder.
        if (!bench::mount_run_folder(run_folder, "menu_world"))
            throw std::runtime_error("cannot mount the run folder " + run_folder);
        const std::unique_ptr<vask::props::composite> texts = vask::props::load_stream(L"config/lang.sp");
        if (!texts)
            throw std::runtime_error("no config/lang.sp");
        vask::string_table::clear();
        vask::string_table::add_all(*texts);

        m_sound_list = std::make_unique<vask::sound_device_list>();
        m_sound = m_sound_list->open(window);

        m_resources = bench::make_run_folder_resource_manager(device, run_folder, m_sound);
        // The manager gets plain pointers to caches owned by m_resources, which must therefore
        // outlive it.
        m_materials = std::make_unique<vask::material_manager>(vask::material_caches{
            m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
            m_resources->m_effect_cache.get()});
        const std::unique_ptr<vask::props::composite> materials = vask::props::load_stream(L"config/materials.sp");
        if (!materials)
            throw std::runtime_error("no config/materials.sp");
        m_materials->parse_config(*materials);
        // The interface takes the sound cache by reference, so a missing one has to be caught
        // before it is dereferenced below.
        if (!m_resources->m_static_sound_cache)
            throw std::runtime_error("no sound device: the interface needs its sounds");
        m_ui = std::make_unique<ui_context>(device, *m_resources->m_texture_cache, *m_resources->m_skin_mesh_cache,
                                            *m_resources->m_static_sound_cache,
                                            m_resources->m_effect_cache->get(L"igui", 0), *m_materials);
        m_world = std::make_unique<engine_services>(*m_resources, *m_materials, nullptr);
        // Fills the same object whose address m_settings received before this body began.
        m_config.load(config_path);
    }

    ~menu_world()
    {
        // The resets are written out because members would otherwise be destroyed after this body,
        // when the file system and string table are already gone. m_sound needs no step of its
        // own, as it was obtained from the list.
        m_world.reset();
        m_ui.reset();
        m_materials.reset();
        m_resources.reset();
        m_sound_list.reset();
        vask::string_table::clear();
        vask::clear_stream_openers();
        vask::vfs::deinit();
    }

    menu_world(const menu_world&) = delete;
    menu_world& operator=(const menu_world&) = delete;

    // The result is a set of borrowed pointers, valid only while this world lives; a menu made
    // from it must be destroyed first, as menu_frame_bench does.
    menu_services services()
    {
        menu_services s;
        s.m_device = m_device;
        s.m_textures = m_resources->m_texture_cache.get();
        s.m_models = m_resources->m_skin_mesh_cache.get();
        s.m_sounds = m_resources->m_static_sound_cache.get();
        s.m_music = m_resources->m_streaming_sound_cache.get();
        s.m_materials = m_materials.get();
        s.m_world = m_world.get();
        s.m_ui = m_ui.get();
        s.m_settings = &m_settings;
        s.m_sound_device = m_sound;
        return s;
    }

    // The session settings point at this same object, so a profile added here is in the config
    // they use.
    app_config& config() { return m_config; }
    session_settings& settings() { return m_settings; }
    ui_context& ui() const { return *m_ui; }

private:
    vask::dx9_device* m_device;
    app_config m_config;
    // Must stay declared after m_config, whose address it takes on construction.
    session_settings m_settings;
    std::unique_ptr<vask::sound_device_list> m_sound_list;
    vask::sound_device* m_sound = nullptr;
    std::unique_ptr<vask::resource_manager> m_resources;
    std::unique_ptr<vask::material_manager> m_materials;
    std::unique_ptr<ui_context> m_ui;
    std::unique_ptr<engine_services> m_world;
};

}  // namespace menu_bench
