#pragma once

// The program's seven log channels, the debug console with its coloured appenders,
// and the logging set-up that start-up calls.

#include "engine/core/logging.h"
#include "platform/win32/console.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vask {

// Each accessor returns the channel's process-wide handle, created on first use and
// released at process exit; called after that, it gives the released handle.
const log_channel& log_resource();
const log_channel& log_warning();
const log_channel& log_error();
const log_channel& log_debug();
const log_channel& log_gfx();
const log_channel& log_sound();
const log_channel& log_game();

// The debug console. When no console can be allocated every write is dropped.
class log_winconsole {
public:
    explicit log_winconsole(const wchar_t* title);
    // Takes the console's appenders out of the logging rules first, so that no later
    // record reaches a destroyed console.
    ~log_winconsole();
    log_winconsole(const log_winconsole&) = delete;
    log_winconsole& operator=(const log_winconsole&) = delete;

    // Writes count units in the attribute, then puts the previous attribute back;
    // one unit under the console's lock, so concurrent writers do not mix colours.
    void write(std::uint16_t attribute, const wchar_t* text, std::size_t count);
    bool has_console() const { return m_handle != win32::k_null_console_handle; }

    // An appender rule bound to this console, removed when the console goes.
    void own_appender(log_rule_id rule);

private:
    win32::console_handle m_handle = win32::k_null_console_handle;
    bool m_allocated = false;
    std::mutex m_mutex;
    std::vector<log_rule_id> m_appenders;
};

// Widens the message byte by byte and writes it to the console in the attribute.
void log_winconsole_append(const std::string& logger_name, const std::string& message, log_winconsole& console,
                           std::uint16_t attribute);

// Time and channel prefixes and the debugger output for every channel; ends caching.
void add_time_prefix();
// Every channel also to the file at path, emptied by the first message; ends caching.
void add_log_file(const std::string& path);
void enable_all_logs();

// Switches every channel on and keeps a copy of each record from then on, so that a
// log file opened later still begins with the first records. Until it is ended the
// other appenders (debugger, console) see every record too.
class log_backlog {
public:
    log_backlog();
    // Ends the recording as drop does when neither end was called.
    ~log_backlog();
    log_backlog(const log_backlog&) = delete;
    log_backlog& operator=(const log_backlog&) = delete;

    // Ends the recording: the file at path gets the kept records and, as with
    // add_log_file, every record after them; every channel stays on.
    void open_file(const std::string& path);
    // Ends the recording and switches every channel off again.
    void drop();

private:
    void stop();

    log_rule_id m_rule = 0;
    std::shared_ptr<std::vector<std::string>> m_records;
};
// The channel also to the console in the attribute, until the console is destroyed.
void add_console_log(const std::string& channel_name, log_winconsole& console, std::uint16_t attribute);

}  // namespace vask
