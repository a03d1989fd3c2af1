/*
 * Connects the channels, the console, the log file and the start-up backlog to the rules kept by
 * log_manager. Channel handles are made on first use and released at exit, while the set-up
 * functions add appenders and modifiers for the pattern "*" and then end the caching, so that
 * records held until then pass through the new rules. log_backlog records delivered text until a
 * file is opened or the recording is dropped.
 */
#include "engine/core/log_channels.h"

#include "engine/core/string_convert.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vask {

namespace {

constexpr std::size_t k_channel_count = 7;

// Never destroyed: an accessor called after exit has released the handle must find
// it still there.
log_channel* channel_table()
{
    static auto* const table = new log_channel[k_channel_count];
    return table;
}

template <std::size_t index>
const log_channel& channel(const char* name)
{
    // Each index has its own static, so the set-up runs once per channel. Exit handlers run in
    // reverse order, and instance() registers its handler before this one, so the handle is
    // released before the manager shuts down. Records still cached are unaffected, as they are
    // kept by the manager.
    static const bool made = [name] {
        log_channel& slot = channel_table()[index];
        if (log_manager::is_shut_down()) {
            slot.release();
        } else {
            slot = log_channel(log_manager::instance().get_logger(name));
            std::atexit([] { channel_table()[index].release(); });
        }
        return true;
    }();
    static_cast<void>(made);
    return channel_table()[index];
}

}  // namespace

const log_channel& log_resource() { return channel<0>("resource"); }
const log_channel& log_warning() { return channel<1>("warning"); }
const log_channel& log_error() { return channel<2>("error"); }
const log_channel& log_debug() { return channel<3>("debug"); }
const log_channel& log_gfx() { return channel<4>("gfx"); }
const log_channel& log_sound() { return channel<5>("sound"); }
const log_channel& log_game() { return channel<6>("game"); }

log_winconsole::log_winconsole(const wchar_t* title)
{
    if (!win32::alloc_console())
        return;
    m_allocated = true;
    m_handle = win32::get_std_handle(win32::k_std_output_handle);
    // Both failure values become the null handle, so that write and has_console need one test.
    if (m_handle == win32::k_invalid_handle_value)
        m_handle = win32::k_null_console_handle;
    if (m_handle != win32::k_null_console_handle && title != nullptr)
        win32::set_console_title(title);
}

log_winconsole::~log_winconsole()
{
    // remove_rule takes the logging lock, so an append running on another thread has finished
    // before the console is freed.
    for (log_rule_id rule : m_appenders)
        log_manager::instance().remove_rule(rule);
    // Only a console this object allocated; a failed allocation leaves any other alone.
    if (m_allocated)
        win32::free_console();
}

void log_winconsole::own_appender(log_rule_id rule) { m_appenders.push_back(rule); }

void log_winconsole::write(std::uint16_t attribute, const wchar_t* text, std::size_t count)
{
    std::lock_guard lock(m_mutex);
    if (m_handle == win32::k_null_console_handle)
        return;
    win32::console_screen_buffer_info before;
    const bool have_before = win32::get_console_screen_buffer_info(m_handle, &before);
    win32::set_console_text_attribute(m_handle, attribute);
    // The console call takes a 32-bit length, so longer texts go out in parts. A failed part ends
    // the loop but still restores the attribute below.
    while (count > 0) {
        const auto part = static_cast<std::uint32_t>(
            std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
        if (!win32::write_console(m_handle, text, part, nullptr))
            break;
        text += part;
        count -= part;
    }
    if (have_before)
        win32::set_console_text_attribute(m_handle, before.m_attributes);
}

void log_winconsole_append(const std::string&, const std::string& message, log_winconsole& console,
                           std::uint16_t attribute)
{
    const std::wstring wide = widen(message);
    console.write(attribute, wide.data(), wide.size());
}

void add_time_prefix()
{
    log_manager& manager = log_manager::instance();
    // Modifiers run in ascending order and each puts its text in front: 100 makes "[error] text",
    // then 101 makes "12:34:56 [error] text".
    manager.add_modifier("*", logging::prepend_time("$hh:$mm:$ss "), "", 101);
    manager.add_modifier("*", logging::prepend_channel_name, "", 100);
    manager.add_appender("*", logging::append_to_debugger, "", 100);
    flush_log_cache();
}

void add_log_file(const std::string& path)
{
    log_manager::instance().add_appender("*", logging::write_to_file(path), "", 100);
    flush_log_cache();
}

void enable_all_logs() { set_log_level("*", 1000); }

log_backlog::log_backlog() : m_records(std::make_shared<std::vector<std::string>>())
{
    // Appenders run under the logging lock, so the list needs no lock of its own.
    m_rule = log_manager::instance().add_appender(
        "*", [records = m_records](const std::string&, const std::string& message) { records->push_back(message); },
        "", 100);
    enable_all_logs();
}

log_backlog::~log_backlog()
{
    if (m_rule)
        drop();
}

void log_backlog::stop()
{
    // Rule 0 stands for the entries added without a rule, which are not ours.
    if (!m_rule)
        return;
    log_manager::instance().remove_rule(m_rule);
    // A rule of 0 also tells the destructor that the recording has ended, so after open_file it
    // does not switch the channels off.
    m_rule = 0;
}

void log_backlog::open_file(const std::string& path)
{
    stop();
    // The records already carry their prefixes, so they go straight to the file and not through
    // the loggers again. The copy registered below shares this object's first-write flag; a
    // separate object would empty the file again.
    const logging::write_to_file file(path);
    for (const std::string& record : *m_records)
        file("", record);
    m_records->clear();
    log_manager::instance().add_appender("*", file, "", 100);
}

void log_backlog::drop()
{
    stop();
    m_records->clear();
    // The cast gives the largest threshold, 4294967295, which lower levels do not reach.
    set_log_level("*", static_cast<std::uint32_t>(-1));
}

void add_console_log(const std::string& channel_name, log_winconsole& console, std::uint16_t attribute)
{
    log_winconsole* const target = &console;
    const log_rule_id rule = log_manager::instance().add_appender(
        channel_name,
        [target, attribute](const std::string& name, const std::string& message) {
            log_winconsole_append(name, message, *target, attribute);
        },
        "", 100);
    console.own_appender(rule);
}

}  // namespace vask
