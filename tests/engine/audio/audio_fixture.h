/*
 * Lets sound tests run without hardware and without waiting. A test fills a map with file bytes,
 * opens them by name, adds to a counter to move time, then checks buffer state, buffer bytes or
 * captured log lines. The opener and the clock read the fixture's own members, so both are removed
 * before the fixture goes away.
 */
#pragma once

// The null sound device on a stepped clock that counts 44,100 ticks a second (one
// output frame a tick), held timers, in-memory files reached through
// open_stream, and the lines logged on a channel.

#include "engine/audio/sound_device.h"
#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "platform/dsound/null_sound.h"
#include "platform/mmio/periodic_timer.h"
#include "platform/win32/backend.h"
#include "platform/win32/system.h"
#include "tests/support/memory_read_stream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillent_test {

// The appender holds this object's address, so the object can't be copied, and the destructor
// removes the rule before the lines vanish.
class log_lines {
public:
    explicit log_lines(const std::string& channel)
    {
        vask::flush_log_cache();
        m_rule = vask::log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~log_lines() { vask::log_manager::instance().remove_rule(m_rule); }
    log_lines(const log_lines&) = delete;
    log_lines& operator=(const log_lines&) = delete;

    bool contains(const std::string& line) const
    {
        for (const std::string& l : m_lines)
            if (l == line)
                return true;
        return false;
    }

    std::vector<std::string> m_lines;

private:
    vask::log_rule_id m_rule = 0;
};

class audio_fixture : public testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        win32::set_performance_counter_source([this] { return m_now; }, 44100);
        mmio::null_timers::reset();
        mmio::null_timers::hold(true);
        vask::clear_stream_openers();
        vask::register_stream_opener([this](const std::wstring& name) -> vask::read_stream_ptr {
            auto it = m_files.find(name);
            if (it == m_files.end())
                return nullptr;
            return make_memory_stream(it->second, name);
        });
        m_list = std::make_unique<vask::sound_device_list>();
        m_device = m_list->open(nullptr);
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override
    {
        // The list goes first because it owns the device behind m_device, and its buffers and
        // timers must be gone before the two live counts are checked at the end.
        m_list.reset();
        vask::clear_stream_openers();
        mmio::null_timers::reset();
        dsound::null::reset();
        win32::reset_performance_counter_source();
        EXPECT_EQ(dsound::null::live_buffers(), 0);
        EXPECT_EQ(mmio::null_timers::live_count(), 0);
    }

    // Time moves only when a test adds to this: 4410 more is a tenth of a second.
    std::int64_t m_now = 1;
    std::map<std::wstring, std::vector<std::uint8_t>> m_files;
    std::unique_ptr<vask::sound_device_list> m_list;
    vask::sound_device* m_device = nullptr;
};

// The bytes of a buffer range.
inline std::vector<std::uint8_t> buffer_bytes(dsound::direct_sound_buffer* b, std::uint32_t offset, std::uint32_t n)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0;
    std::uint32_t n2 = 0;
    std::vector<std::uint8_t> out;
    // A range running past the buffer's end comes back in two parts. In a 4096-byte buffer, offset
    // 4000 and length 200 give 96 bytes, then 104 from the start. A failed lock gives an empty
    // vector.
    if (win32::failed(b->lock(offset, n, &p1, &n1, &p2, &n2, 0)))
        return out;
    out.assign(static_cast<std::uint8_t*>(p1), static_cast<std::uint8_t*>(p1) + n1);
    if (p2)
        out.insert(out.end(), static_cast<std::uint8_t*>(p2), static_cast<std::uint8_t*>(p2) + n2);
    // Zero lengths tell the buffer that nothing was written.
    b->unlock(p1, 0, p2, 0);
    return out;
}

}  // namespace quillent_test
