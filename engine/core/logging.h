#pragma once

// The engine's logging library: named loggers, rules that attach appenders and
// modifiers by name pattern, level thresholds, a cache for messages logged before
// set-up, and the scoped log statement. All text here is narrow (8-bit).
//
// One process-wide lock serialises the writes, the cache and the rules, because the
// streaming-sound threads log as well as the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

class logger;

// An appender writes a message somewhere; a modifier may change it. Both get the
// logger's name first.
using log_appender_fn = std::function<void(const std::string& logger_name, const std::string& message)>;
using log_modifier_fn = std::function<void(const std::string& logger_name, std::string& message)>;

// Identifies the entries that one manager rule put into loggers, so that an owner
// can take them out again; 0 for entries added to a logger directly.
using log_rule_id = std::uint64_t;

template <class Function>
struct log_entry {
    Function m_function;
    std::string m_name;  // kept, never used for lookup
    std::int32_t m_order = 0;
    log_rule_id m_rule = 0;
};
using log_appender = log_entry<log_appender_fn>;
using log_modifier = log_entry<log_modifier_fn>;

constexpr std::uint32_t k_default_log_threshold = 1000;

class logger {
public:
    explicit logger(std::string name);

    const std::string& name() const { return m_name; }
    std::uint32_t threshold() const;
    void set_threshold(std::uint32_t threshold);

    // Inserted before the first entry whose order is not lower, so among equal
    // orders the entry added last runs first.
    void add_appender(log_appender entry);
    void add_modifier(log_modifier entry);
    // Takes out every entry that the rule put here.
    void remove_rule(log_rule_id rule);

    // When level >= threshold: runs the modifiers in order on a copy of the
    // message, then the appenders in order. Exceptions of the entries pass through.
    void write(const std::string& message, std::uint32_t level);

private:
    std::string m_name;
    std::vector<log_appender> m_appenders;
    std::vector<log_modifier> m_modifiers;
    // Read without the lock by every log statement's enabled test.
    std::atomic<std::uint32_t> m_threshold{k_default_log_threshold};
};

// Handle of one named logger (a channel).
class log_channel {
public:
    log_channel() = default;
    explicit log_channel(std::shared_ptr<logger> l);

    // True when not released and level >= threshold (compared unsigned, so a
    // threshold of -1 switches the logger off).
    bool enabled(std::uint32_t level) const;
    std::string name() const;
    void release();
    bool released() const { return m_released; }
    const std::shared_ptr<logger>& get() const { return m_logger; }

private:
    std::shared_ptr<logger> m_logger;
    bool m_released = false;
};

// The process-wide registry of loggers and rules, built on first use. Its exit
// handler flushes the cache and then switches logging off for good.
class log_manager {
public:
    static constexpr std::size_t k_cache_limit = 256;

    static log_manager& instance();

    // The existing logger of that name, or a new one with every matching rule
    // applied in rule order.
    std::shared_ptr<logger> get_logger(const std::string& name);

    // Keep the rule for later loggers and apply it to every existing match.
    log_rule_id add_appender(const std::string& pattern, log_appender_fn function, const std::string& entry_name,
                             std::int32_t order);
    log_rule_id add_modifier(const std::string& pattern, log_modifier_fn function, const std::string& entry_name,
                             std::int32_t order);
    // Drops the rule and the entries it put into loggers.
    void remove_rule(log_rule_id rule);

    void set_log_level(const std::string& pattern, std::uint32_t level);
    void flush_log_cache();
    void write(const log_channel& channel, const std::string& message, std::uint32_t level);

    bool caching() const;
    // The exit handler, run once at process exit: flush, set the shut-down flag,
    // drop the rules and loggers. Afterwards nothing is logged.
    void shut_down();
    static bool is_shut_down();

    // Called with a message whose modifiers or appenders threw; writes to standard
    // output.
    static void fallback(const std::string& message);

private:
    log_manager() = default;

    struct logger_slot {
        std::shared_ptr<logger> m_logger;
        std::vector<std::pair<std::string, std::uint32_t>> m_cache;
    };
    template <class Function>
    struct rule {
        std::string m_pattern;
        log_entry<Function> m_entry;
    };
    struct level_rule {
        std::string m_pattern;
        std::uint32_t m_level;
    };

    void flush_locked();
    std::uint32_t threshold_for(const std::string& name) const;

    std::map<std::string, logger_slot> m_loggers;
    std::vector<rule<log_appender_fn>> m_appender_rules;
    std::vector<rule<log_modifier_fn>> m_modifier_rules;
    std::vector<level_rule> m_level_rules;
    log_rule_id m_next_rule = 1;
    bool m_caching = true;
};

void set_log_level(const std::string& pattern, std::uint32_t level);
void flush_log_cache();
void log_write(const log_channel& channel, const std::string& message, std::uint32_t level);

// "*" and the empty pattern match every name; otherwise the pieces between the
// stars must occur in order, the first at the start unless the pattern begins with
// a star, the last at the end unless it ends with one.
bool log_name_matches(std::string_view pattern, std::string_view name);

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

// The functors supplied with the library, under the name the code knows them by.
namespace logging {

// The current local calendar time broken down; replaceable for tests.
using time_source = std::function<std::tm()>;
std::tm local_time_now();

// Puts the time in front of the message. Placeholders: $dd day, $MM month, $yy
// year modulo 100, $yyyy year, $hh hour, $mm minute, $ss second (two digits each,
// the year four); when both $yyyy and $yy are present only $yyyy counts. Every
// placeholder counts at its first occurrence; all other text is copied.
class prepend_time {
public:
    explicit prepend_time(std::string_view format, time_source clock = local_time_now);
    void operator()(const std::string& logger_name, std::string& message) const;

private:
    enum class field { k_day, k_month, k_year2, k_year4, k_hour, k_minute, k_second };
    struct piece {
        std::string m_literal;  // copied before the field
        field m_field;
    };
    std::vector<piece> m_pieces;
    std::string m_tail;
    time_source m_clock;
};

// Writes every message to the file at path, opened and closed per message. The
// first write through the functor or any copy of it empties the file; later ones
// append. Only a regular file is written (a pipe or device there is refused at
// once, never waited for); the first message that cannot be written says so in one
// line on standard error, for the functor and its copies together.
class write_to_file {
public:
    explicit write_to_file(std::string path);
    void operator()(const std::string& logger_name, const std::string& message) const;

private:
    std::string m_path;
    std::shared_ptr<std::atomic<bool>> m_first;
    std::shared_ptr<std::atomic<bool>> m_told;
};

// Passes the message to the debugger output.
void append_to_debugger(const std::string& logger_name, const std::string& message);
// The message becomes "[" + logger name + "] " + message.
void prepend_channel_name(const std::string& logger_name, std::string& message);

}  // namespace logging

}  // namespace vask
