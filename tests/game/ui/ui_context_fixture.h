/*
 * Supplies what a ui_context is constructed from: texture, mesh, sound and effect caches, a
 * material manager, and a table of small text files. SetUp fills m_files and registers an opener
 * that reads from it; a test may then change or erase files before make_context builds the
 * context. The caches and the opener all append to m_journal as they are called, so file openings
 * and look-ups interleave there exactly as the constructor makes them. captured_log does the same
 * for the messages of one log channel.
 */
#pragma once

// A UI context made on the null back-end from files held in memory. Every file
// opened and every resource looked up goes into one journal, in order, so tests
// can read the loading order. The skinned-mesh, sound and effect caches hand out
// entries without objects: the GUI only queues them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/static_sound.h"
#include "engine/core/logging.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/core/string_table.h"
#include "engine/render/material.h"
#include "engine/render/skin_model.h"
#include "game/ui/ui_context.h"
#include "platform/d3dx/effect.h"
#include "tests/engine/render/gui_fixture.h"
#include "tests/engine/render/null_device_fixture.h"

namespace vask::testing {

using journal = std::vector<std::wstring>;

// The parameter is part of the line, so the same name asked for with another parameter reads
// differently: "cup" with 2 gives "cup|2".
inline std::wstring journal_line(const std::wstring& name, std::int32_t parameter)
{
    return name + L"|" + std::to_wstring(parameter);
}

template <class T>
class recording_cache final : public resource_cache<T> {
public:
    using entry = typename resource_cache<T>::entry;

    explicit recording_cache(journal& lines) : resource_cache<T>(m_loader), m_lines(&lines) {}

    entry* get(const std::wstring& name, std::int32_t parameter) override
    {
        m_lines->push_back(journal_line(name, parameter));
        // The first look-up creates the entry. Map nodes do not move, so the returned pointer
        // stays valid, and a later look-up of the same name and parameter gives the same pointer;
        // the tests compare entries by address.
        entry& e = m_entries[{parameter, name}];
        e.m_key = {parameter, name};
        return &e;
    }

private:
    // Needed only for the base constructor. get does not call the base, so no look-up through it
    // reaches load.
    struct no_loader final : resource_loader<T> {
        T* load(const std::wstring&, std::int32_t) override { return nullptr; }
    };
    no_loader m_loader;
    journal* m_lines;
    std::map<std::pair<std::int32_t, std::wstring>, entry> m_entries;
};

class recording_texture_cache final : public blank_texture_cache {
public:
    recording_texture_cache(resource_loader<d3d9::texture>& loader, journal& lines)
        : blank_texture_cache(loader), m_lines(&lines)
    {
    }
    entry* get(const std::wstring& name, std::int32_t parameter) override
    {
        // Written before the base cache is asked, so a repeated look-up is journalled too, whether
        // or not the entry already exists.
        m_lines->push_back(journal_line(name, parameter));
        return blank_texture_cache::get(name, parameter);
    }

private:
    journal* m_lines;
};

// Collects the messages of one channel while it lives. The appender captures this, so the object
// can't be copied, and the destructor removes the rule before m_lines is destroyed.
class captured_log {
public:
    explicit captured_log(const char* channel)
    {
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~captured_log() { log_manager::instance().remove_rule(m_rule); }
    captured_log(const captured_log&) = delete;
    captured_log& operator=(const captured_log&) = delete;

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

class ui_context_fixture : public null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        make_device();
        m_loader = std::make_unique<blank_texture_loader>(m_d3d_device);
        m_textures = std::make_unique<recording_texture_cache>(*m_loader, m_journal);
        m_meshes = std::make_unique<recording_cache<skin_model>>(m_journal);
        m_sounds = std::make_unique<recording_cache<static_sound>>(m_journal);
        m_effects = std::make_unique<recording_cache<d3dx::effect>>(m_journal);
        m_materials = std::make_unique<material_manager>(material_caches{m_textures.get(), nullptr, m_effects.get()});
        m_gui_effect.m_key = {0, L"igui"};

        // Codes 65 and 66 are 'A' and 'B', the letters of the string "AB" added below. The height
        // of 20 is the line height the tests expect back.
        const std::string font = "height 20 creation_resolution (1024, 768) glyphs { 65 (\"a\") 66 (\"a\") }";
        m_files[L"data/atlas/quadrelle2.tai"] = "t\tsheet, 0, 2D, 0, 0, 0, 1, 1\n";
        m_files[L"data/atlas/centurygothic.tai"] = "t\tsheet, 0, 2D, 0, 0, 0, 1, 1\n";
        m_files[L"data/atlas/cgui_ingame.tai"] = "cgui/black\tsheet, 0, 2D, 0, 0, 0, 0.5, 0.5\n";
        m_files[L"config/font/quadrelle2.sp"] = font;
        m_files[L"config/font/centurygothic.sp"] = font;
        m_files[L"config/font/ingame_font_desc.sp"] = font;
        // The fractions are deliberate test input: 100.9 and 200.2 are expected back as 100 and
        // 200, and 2.7 in the level sequence as 2.
        m_files[L"config/achievement_config.sp"] =
            "cup { id 0 mesh \"cup\" texture \"cup_tex\" material \"gold\" text1 \"cup_name\" "
            "mesh_position (100.9, 200.2) mesh_scale 2.5 }\n";
        m_files[L"config/level_sequence.sp"] = "main (3, 1, 2.7)";
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            // Journalled before the look-up, so an attempt to open a file that isn't there shows
            // as well.
            m_journal.push_back(L"open " + name);
            const auto it = m_files.find(name);
            if (it == m_files.end())
                return nullptr;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
            return std::make_unique<text_stream>(name, std::span(bytes, it->second.size()));
        });
        string_table::add(L"cup_name", L"AB");
    }

    void TearDown() override
    {
        // The context goes first, as it was built from references to the caches, and the material
        // manager goes before the textures it points to. The openers and the string table are
        // global and the opener captures this, so both are emptied before the fixture dies.
        m_context.reset();
        clear_stream_openers();
        string_table::clear();
        m_materials.reset();
        m_textures.reset();
        null_device_fixture::TearDown();
    }

    ui_context& make_context()
    {
        // Leaves only this construction in the journal. The new context is complete before the
        // assignment destroys a previous one, so a test that wants them apart resets m_context
        // first.
        m_journal.clear();
        m_context = std::make_unique<ui_context>(*m_device, *m_textures, *m_meshes, *m_sounds, &m_gui_effect,
                                                 *m_materials);
        return *m_context;
    }

    // Gives the exception text, or "no exception" when construction succeeds; in that case the new
    // context stays in m_context.
    std::string construction_error()
    {
        try {
            make_context();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no exception";
    }

    // Declared before the caches that keep its address, so it is destroyed after them.
    journal m_journal;
    std::map<std::wstring, std::string> m_files;
    std::unique_ptr<blank_texture_loader> m_loader;
    std::unique_ptr<recording_texture_cache> m_textures;
    std::unique_ptr<recording_cache<skin_model>> m_meshes;
    std::unique_ptr<recording_cache<static_sound>> m_sounds;
    std::unique_ptr<recording_cache<d3dx::effect>> m_effects;
    std::unique_ptr<material_manager> m_materials;
    effect_entry m_gui_effect;
    std::unique_ptr<ui_context> m_context;
};

}  // namespace vask::testing
