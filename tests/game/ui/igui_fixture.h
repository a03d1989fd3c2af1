#pragma once

// The interface on the null back-end: an 800 x 600 viewport, a batch that is never
// drawn (the tests read the context's deferred commands), a font whose creation size
// is the viewport's (one font pixel a screen pixel), and hover and click sounds on
// the null sound device whose buffers show whether they were restarted or played on.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/sound_device.h"
#include "engine/audio/static_sound.h"
#include "engine/audio/wav_sound_source.h"
#include "engine/core/open_stream.h"
#include "engine/render/font_desc.h"
#include "engine/render/quad_batch.h"
#include "game/ui/igui_context.h"
#include "platform/dsound/null_sound.h"
#include "platform/win32/system.h"
#include "tests/engine/render/null_device_fixture.h"
#include "tests/support/memory_read_stream.h"
#include "tests/support/tone_files.h"

namespace vask::testing {

// A font with glyphs 'A'..'z', '-', '.', '#', '$', '%', '\'' each 10 wide and 10
// advance, 'W' 30 wide and 30 advance, a space of 5 without an image, line height 20.
inline std::unique_ptr<font_desc> make_test_font(texture_entry* page, std::int32_t cw = 800, std::int32_t ch = 600)
{
    auto font = std::make_unique<font_desc>(cw, ch, 20);
    for (wchar_t c : std::wstring(L"ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-.#$%'"))
        font->add_glyph(static_cast<std::uint16_t>(c), {page, {}, 10, 16, 0, 2, 10});
    font->add_glyph(L'W', {page, {}, 30, 16, 0, 2, 30});
    font->add_glyph(L' ', {nullptr, {}, 0, 0, 0, 0, 5});
    return font;
}

class igui_fixture : public null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        win32::set_performance_counter_source([] { return std::int64_t(1); }, 44100);
        make_device();
        m_batch = std::make_unique<quad_batch>(*m_device, nullptr);
        m_ui = std::make_unique<igui::context>(*m_batch, *m_device);
        m_font = make_test_font(&m_page);

        clear_stream_openers();
        m_wav = quillent_test::make_wav(1, 44100, quillent_test::sine(44100, 4410, 440, 8000));
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            return name == L"tone.wav" ? quillent_test::make_memory_stream(m_wav, name) : nullptr;
        });
        m_sounds = std::make_unique<sound_device_list>();
        sound_device* device = m_sounds->open(nullptr);
        ASSERT_NE(device, nullptr);
        for (sound_entry_holder* s : {&m_hover, &m_click}) {
            s->m_sound = std::make_unique<static_sound>(device, std::make_unique<wav_sound_source>(L"tone.wav"));
            s->m_sound->fill();
            ASSERT_NE(s->m_sound->buffer(), nullptr);
            s->m_entry.m_object = s->m_sound.get();
        }
        m_ui->m_hover_sound = &m_hover.m_entry;
        m_ui->m_click_sound = &m_click.m_entry;
        arm_sounds();
    }

    void TearDown() override
    {
        m_ui.reset();
        m_batch.reset();
        m_hover.m_sound.reset();
        m_click.m_sound.reset();
        m_sounds.reset();
        clear_stream_openers();
        dsound::null::reset();
        win32::reset_performance_counter_source();
        null_device_fixture::TearDown();
    }

    struct sound_entry_holder {
        std::unique_ptr<static_sound> m_sound;
        igui::sound_entry m_entry;
    };

    enum class heard { k_nothing, k_played_on, k_restarted };

    // Stops both sounds away from their start, so that the next play shows as
    // played on (position kept) or restarted (stopped and rewound first).
    void arm_sounds()
    {
        for (sound_entry_holder* s : {&m_hover, &m_click}) {
            s->m_sound->buffer()->stop();
            s->m_sound->buffer()->set_current_position(100);
        }
    }
    static heard what(const sound_entry_holder& s)
    {
        std::uint32_t status = 0;
        std::uint32_t position = 0;
        s.m_sound->buffer()->get_status(&status);
        s.m_sound->buffer()->get_current_position(&position, nullptr);
        if ((status & dsound::k_dsbstatus_playing) == 0)
            return heard::k_nothing;
        return position == 0 ? heard::k_restarted : heard::k_played_on;
    }

    // One frame: begin, run over the events with the UI function, and what each
    // pass returned.
    void frame(const std::vector<igui::event>& events, const std::function<void(igui::context&)>& ui)
    {
        igui::begin_frame(*m_ui, m_now);
        igui::run(*m_ui, events, ui);
    }

    static igui::event move(std::int32_t dx, std::int32_t dy) { return {igui::event::k_move, dx, dy, 0}; }
    static igui::event press(std::int32_t button = 0) { return {igui::event::k_button, button, 1, 0}; }
    static igui::event release(std::int32_t button = 0) { return {igui::event::k_button, button, 0, 0}; }
    static igui::event key(std::uint16_t code) { return {igui::event::k_key, code, 1, 1}; }
    static igui::event character(std::uint16_t code) { return {igui::event::k_key, code, 1, 0}; }

    // Puts the mouse at (x, y) from wherever it is.
    igui::event move_to(std::int32_t x, std::int32_t y) const
    {
        return move(x - m_ui->m_mouse_x, y - m_ui->m_mouse_y);
    }

    std::vector<igui::draw_command> sprites() const
    {
        std::vector<igui::draw_command> out;
        for (const igui::draw_command& c : m_ui->m_commands)
            if (!c.m_item)
                out.push_back(c);
        return out;
    }

    std::unique_ptr<quad_batch> m_batch;
    std::unique_ptr<igui::context> m_ui;
    texture_entry m_page;
    std::unique_ptr<font_desc> m_font;
    std::vector<std::uint8_t> m_wav;
    std::unique_ptr<sound_device_list> m_sounds;
    sound_entry_holder m_hover;
    sound_entry_holder m_click;
    time_stamp m_now = k_one_second;
};

}  // namespace vask::testing
