#pragma once

// The engine's logging library: named loggers, rules that attach appenders and
// modifiers by name pattern, level thresholds, a cache for messages logged before
// set-up, and the scoped log statement.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace vask {

class logger;

// Handle of one named logger (a channel).
class log_channel {
public:
    log_channel() = default;
    explicit log_channel(std::shared_ptr<logger> l);

    bool enabled(std::uint32_t level) const;
    std::string name() const;
    void release();
    bool released() const { return m_released; }
    const std::shared_ptr<logger>& get() const { return m_logger; }

private:
    std::shared_ptr<logger> m_logger;
    bool m_released = false;
};

void log_write(const log_channel& channel, const std::string& message, std::uint32_t level);

// One log statement. Its text is built only when the channel is enabled at the
// level, and it is written when the record ends:
//     vask::log_record(vask::log_warning()) << "cannot open " << name << '\n';
// Wide strings are written per UTF-16 unit cut to 8 bits.
class log_record {
public:
    explicit log_record(const log_channel& channel, std::uint32_t level = 1000);
    ~log_record();
    log_record(const log_record&) = delete;
    log_record& operator=(const log_record&) = delete;

    std::ostream* stream() { return m_stream.get(); }
    explicit operator bool() const { return m_stream != nullptr; }

    template <class T>
    log_record& operator<<(const T& value)
    {
        if (m_stream)
            *m_stream << value;
        return *this;
    }
    log_record& operator<<(std::wstring_view wide);
    log_record& operator<<(const std::wstring& wide) { return *this << std::wstring_view(wide); }
    log_record& operator<<(const wchar_t* wide) { return *this << std::wstring_view(wide ? wide : L""); }
    log_record& operator<<(wchar_t c) { return *this << std::wstring_view(&c, 1); }

private:
    std::unique_ptr<std::ostringstream> m_stream;
    log_channel m_channel;
    std::uint32_t m_level;
};

}  // namespace vask
