/*
 * Routes log records from a channel handle through log_manager to a logger, which applies its
 * modifiers to a copy of the text and hands the result to its appenders. A log_record gathers the
 * text and sends it from its destructor. Until the first flush, records wait in a cache beside
 * their logger, so that rules added during start-up still apply to them. Rules are kept by pattern
 * and given to present and later loggers alike. One recursive mutex guards the rules, loggers and
 * caches, and after shut_down records are dropped.
 */
#include "engine/core/logging.h"

#include "engine/core/string_convert.h"
#include "platform/win32/debug_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace vask {

namespace {

// Never destroyed, so that a log statement from a late destructor still finds it.
std::recursive_mutex& log_mutex()
{
    // Recursive because the locked functions call one another, and because an appender may itself
    // log while its logger holds the lock.
    static auto* const mutex = new std::recursive_mutex;
    return *mutex;
}

// Constant-initialised and trivially destroyed: valid during the whole exit.
std::atomic<bool> g_shut_down{false};

// A failing entry must not stop the program: the message goes to the fallback.
void write_guarded(logger& target, const std::string& message, std::uint32_t level)
{
    try {
        target.write(message, level);
    } catch (...) {
        try {
            log_manager::fallback(message);
        } catch (...) {
        }
    }
}

template <class Entry>
void insert_by_order(std::vector<Entry>& entries, Entry entry)
{
    // Keeps the list in ascending order. An entry goes in front of those with an equal order:
    // adding a second 100 to 100, 101 puts the new one first.
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.m_order >= entry.m_order; });
    entries.insert(at, std::move(entry));
}

}  // namespace

logger::logger(std::string name) : m_name(std::move(name)) {}

// Relaxed is enough, since the number stands alone and no other data is published through it.
// log_channel::enabled reads it without taking the lock.
std::uint32_t logger::threshold() const { return m_threshold.load(std::memory_order_relaxed); }

void logger::set_threshold(std::uint32_t threshold) { m_threshold.store(threshold, std::memory_order_relaxed); }

void logger::add_appender(log_appender entry)
{
    std::lock_guard lock(log_mutex());
    insert_by_order(m_appenders, std::move(entry));
}

void logger::add_modifier(log_modifier entry)
{
    std::lock_guard lock(log_mutex());
    insert_by_order(m_modifiers, std::move(entry));
}

void logger::remove_rule(log_rule_id rule)
{
    std::lock_guard lock(log_mutex());
    std::erase_if(m_appenders, [&](const log_appender& e) { return e.m_rule == rule; });
    std::erase_if(m_modifiers, [&](const log_modifier& e) { return e.m_rule == rule; });
}

void logger::write(const std::string& message, std::uint32_t level)
{
    std::lock_guard lock(log_mutex());
    // Tested again although the record may have passed enabled before: a cached record is judged
    // by the threshold in force when the cache is flushed.
    if (level < threshold())
        return;
    // The modifiers change a copy, so the caller's message stays as it was and all the appenders
    // get the same finished text.
    std::string text = message;
    for (const log_modifier& m : m_modifiers)
        m.m_function(m_name, text);
    for (const log_appender& a : m_appenders)
        a.m_function(m_name, text);
}

log_channel::log_channel(std::shared_ptr<logger> l) : m_logger(std::move(l)) {}

bool log_channel::enabled(std::uint32_t level) const
{
    return !m_released && m_logger && level >= m_logger->threshold();
}

std::string log_channel::name() const { return m_logger ? m_logger->name() : std::string(); }

void log_channel::release()
{
    m_released = true;
    m_logger.reset();
}

log_manager& log_manager::instance()
{
    // Kept alive past its exit handler, which only empties it, so that late callers
    // meet a shut-down manager instead of a destroyed one.
    static log_manager* const manager = [] {
        auto* m = new log_manager;
        std::atexit([] { instance().shut_down(); });
        return m;
    }();
    return *manager;
}

std::shared_ptr<logger> log_manager::get_logger(const std::string& name)
{
    std::lock_guard lock(log_mutex());
    // After shutdown the caller still gets a usable object, but one that is not registered and has
    // no appenders.
    if (g_shut_down)
        return std::make_shared<logger>(name);
    auto found = m_loggers.find(name);
    if (found != m_loggers.end())
        return found->second.m_logger;

    auto made = std::make_shared<logger>(name);
    // Replays the stored rules in the order they were added, so a logger made late gets the same
    // sequence of entries as one that existed when the rules came in.
    for (const auto& r : m_appender_rules)
        if (log_name_matches(r.m_pattern, name))
            made->add_appender(r.m_entry);
    for (const auto& r : m_modifier_rules)
        if (log_name_matches(r.m_pattern, name))
            made->add_modifier(r.m_entry);
    made->set_threshold(threshold_for(name));
    m_loggers.emplace(name, logger_slot{made, {}});
    return made;
}

log_rule_id log_manager::add_appender(const std::string& pattern, log_appender_fn function,
                                      const std::string& entry_name, std::int32_t order)
{
    std::lock_guard lock(log_mutex());
    // Appenders and modifiers draw their ids from one counter, so an id names a single rule and
    // remove_rule can search both lists for it.
    const log_rule_id id = m_next_rule++;
    m_appender_rules.push_back({pattern, {std::move(function), entry_name, order, id}});
    // The rule stays in the list for loggers made later, and loggers that already exist get their
    // copy here.
    for (auto& [name, slot] : m_loggers)
        if (log_name_matches(pattern, name))
            slot.m_logger->add_appender(m_appender_rules.back().m_entry);
    return id;
}

log_rule_id log_manager::add_modifier(const std::string& pattern, log_modifier_fn function,
                                      const std::string& entry_name, std::int32_t order)
{
    std::lock_guard lock(log_mutex());
    const log_rule_id id = m_next_rule++;
    m_modifier_rules.push_back({pattern, {std::move(function), entry_name, order, id}});
    for (auto& [name, slot] : m_loggers)
        if (log_name_matches(pattern, name))
            slot.m_logger->add_modifier(m_modifier_rules.back().m_entry);
    return id;
}

void log_manager::remove_rule(log_rule_id rule)
{
    std::lock_guard lock(log_mutex());
    std::erase_if(m_appender_rules, [&](const auto& r) { return r.m_entry.m_rule == rule; });
    std::erase_if(m_modifier_rules, [&](const auto& r) { return r.m_entry.m_rule == rule; });
    for (auto& [name, slot] : m_loggers)
        slot.m_logger->remove_rule(rule);
}

std::uint32_t log_manager::threshold_for(const std::string& name) const
{
    std::uint32_t threshold = k_default_log_threshold;
    // The last matching rule wins. With "*" at 1000 followed by "gfx" at 0, the gfx channel gets 0
    // and the others 1000; in the reverse order "*" would override both.
    for (const level_rule& r : m_level_rules)
        if (log_name_matches(r.m_pattern, name))
            threshold = r.m_level;
    return threshold;
}

void log_manager::set_log_level(const std::string& pattern, std::uint32_t level)
{
    std::lock_guard lock(log_mutex());
    m_level_rules.push_back({pattern, level});
    // Thresholds are worked out afresh from the whole rule list, so a logger that the new pattern
    // does not match keeps its value.
    for (auto& [name, slot] : m_loggers)
        slot.m_logger->set_threshold(threshold_for(name));
}

void log_manager::flush_log_cache()
{
    std::lock_guard lock(log_mutex());
    flush_locked();
}

void log_manager::flush_locked()
{
    // The caller must hold the lock. Caching ends before delivery, so a record logged by an
    // appender during the flush is written at once and not put back into a cache.
    m_caching = false;
    if (g_shut_down)
        return;
    for (auto& [name, slot] : m_loggers) {
        // Taken out first, so that an appender that logs cannot see the list change.
        auto cached = std::move(slot.m_cache);
        // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
        slot.m_cache.clear();
        for (const auto& [message, level] : cached)
            write_guarded(*slot.m_logger, message, level);
    }
}

void log_manager::write(const log_channel& channel, const std::string& message, std::uint32_t level)
{
    // This test saves taking the lock after shutdown; the one below it is still needed, because
    // shutdown may happen while this thread waits for the lock.
    if (g_shut_down)
        return;
    std::lock_guard lock(log_mutex());
    if (g_shut_down)
        return;
    if (m_caching) {
        if (!channel.enabled(level))
            return;
        // The cache belongs to the registered logger of that name. A handle to a different logger
        // object, such as one made by hand with the same name, has no slot here and its record is
        // dropped.
        auto found = m_loggers.find(channel.get()->name());
        if (found == m_loggers.end() || found->second.m_logger != channel.get())
            return;
        found->second.m_cache.emplace_back(message, level);
        // Going over the limit in one channel flushes them all and ends the caching for good,
        // which bounds the memory used when start-up never calls flush_log_cache.
        if (found->second.m_cache.size() > k_cache_limit)
            flush_locked();
        return;
    }
    if (channel.released() || !channel.get())
        return;
    write_guarded(*channel.get(), message, level);
}

bool log_manager::caching() const
{
    std::lock_guard lock(log_mutex());
    return m_caching;
}

void log_manager::shut_down()
{
    std::lock_guard lock(log_mutex());
    if (g_shut_down)
        return;
    // The flush has to come before the flag is set, because flush_locked returns early once it is
    // set. With the flag set before the lists are cleared, a destructor that logs while its
    // function object is released has its record dropped.
    flush_locked();
    g_shut_down = true;
    m_loggers.clear();
    m_appender_rules.clear();
    m_modifier_rules.clear();
    m_level_rules.clear();
}

bool log_manager::is_shut_down() { return g_shut_down; }

void log_manager::fallback(const std::string& message)
{
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
}

void set_log_level(const std::string& pattern, std::uint32_t level)
{
    log_manager::instance().set_log_level(pattern, level);
}

void flush_log_cache() { log_manager::instance().flush_log_cache(); }

void log_write(const log_channel& channel, const std::string& message, std::uint32_t level)
{
    // Answers from the flag alone, so a late log statement does not touch the manager.
    if (g_shut_down)
        return;
    log_manager::instance().write(channel, message, level);
}

bool log_name_matches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty() || pattern == "*")
        return true;

    std::vector<std::string_view> pieces;
    // Splits the pattern at its stars and leaves out empty pieces, so "a**b" gives "a" and "b". A
    // trailing star makes one more round that adds nothing.
    for (std::size_t start = 0; start <= pattern.size();) {
        std::size_t star = pattern.find('*', start);
        if (star == std::string_view::npos)
            star = pattern.size();
        if (star > start)
            pieces.push_back(pattern.substr(start, star - start));
        start = star + 1;
    }
    if (pieces.empty())
        return true;

    // Without a star at an end, the piece there must touch that end of the name. A pattern with no
    // star has one piece bound at both ends, so "gfx" does not match "mygfx": the piece is found
    // at 2, not 0.
    const bool anchored_start = pattern.front() != '*';
    const bool anchored_end = pattern.back() != '*';
    std::size_t from = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        std::size_t at;
        if (anchored_end && i + 1 == pieces.size()) {
            // The last piece belongs at the end, wherever it occurs earlier.
            if (name.size() < from + piece.size() || !name.ends_with(piece))
                return false;
            at = name.size() - piece.size();
        } else {
            // Taking the earliest match leaves the most room for the pieces that follow.
            at = name.find(piece, from);
            if (at == std::string_view::npos)
                return false;
        }
        if (i == 0 && anchored_start && at != 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

log_record::log_record(const log_channel& channel, std::uint32_t level) : m_channel(channel), m_level(level)
{
    // The level is judged once, here. Without a stream the wide insertion skips its conversion and
    // the destructor sends nothing.
    if (m_channel.enabled(level))
        m_stream = std::make_unique<std::ostringstream>();
}

log_record::~log_record()
{
    // An exception leaving a destructor would end the program, so a record that cannot be
    // delivered is given up.
    try {
        if (m_stream)
            log_write(m_channel, m_stream->str(), m_level);
    } catch (...) {
    }
}

log_record& log_record::operator<<(std::wstring_view wide)
{
    if (m_stream)
        *m_stream << narrow(wide);
    return *this;
}

namespace logging {

std::tm local_time_now()
{
    // localtime hands out one shared buffer.
    static std::mutex clock_mutex;
    const std::time_t now = std::time(nullptr);
    std::lock_guard lock(clock_mutex);
    const std::tm* local = std::localtime(&now);
    // The copy is made while the lock is still held. A failed conversion gives an all-zero time.
    return local ? *local : std::tm{};
}

prepend_time::prepend_time(std::string_view format, time_source clock) : m_clock(std::move(clock))
{
    struct found {
        std::size_t m_at;
        std::size_t m_length;
        field m_field;
    };
    std::vector<found> fields;
    // Finds the first occurrence of a placeholder; a repeated one stays in the output as plain
    // text.
    auto locate = [&](std::string_view placeholder, field f) {
        const std::size_t at = format.find(placeholder);
        if (at != std::string_view::npos)
            fields.push_back({at, placeholder.size(), f});
        return at != std::string_view::npos;
    };
    locate("$dd", field::k_day);
    locate("$MM", field::k_month);
    // The long form is tried first because "$yy" would also match the beginning of "$yyyy".
    if (!locate("$yyyy", field::k_year4))
        locate("$yy", field::k_year2);
    locate("$hh", field::k_hour);
    locate("$mm", field::k_minute);
    locate("$ss", field::k_second);
    std::sort(fields.begin(), fields.end(), [](const found& a, const found& b) { return a.m_at < b.m_at; });

    // Cuts the format into a literal and a field per placeholder, plus a tail. "$hh:$mm:$ss " has
    // fields at 0, 4 and 8, giving the literals "", ":" and ":" and the tail " ".
    std::size_t copied = 0;
    for (const found& f : fields) {
        m_pieces.push_back({std::string(format.substr(copied, f.m_at - copied)), f.m_field});
        copied = f.m_at + f.m_length;
    }
    m_tail = std::string(format.substr(copied));
}

void prepend_time::operator()(const std::string&, std::string& message) const
{
    const std::tm now = m_clock();
    // Built per call: two threads writing at once must not share a buffer.
    std::string prefix;
    for (const piece& p : m_pieces) {
        prefix += p.m_literal;
        int value = 0;
        switch (p.m_field) {
        case field::k_day: value = now.tm_mday; break;
        case field::k_month: value = now.tm_mon + 1; break;
        // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 124 is 2024 and prints as 24
        // here.
        case field::k_year2: value = (now.tm_year + 1900) % 100; break;
        case field::k_year4: value = now.tm_year + 1900; break;
        case field::k_hour: value = now.tm_hour; break;
        case field::k_minute: value = now.tm_min; break;
        case field::k_second: value = now.tm_sec; break;
        }
        char digits[16];
        std::snprintf(digits, sizeof digits, p.m_field == field::k_year4 ? "%04d" : "%02d", value);
        prefix += digits;
    }
    prefix += m_tail;
    message.insert(0, prefix);
}

namespace {

// Opened without waiting, so that a pipe or a device at the path cannot hold the
// program up, and written only when it is a regular file.
bool append_to_regular_file(const std::string& path, const std::string& message, bool empty_first)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return false;
    struct stat st {};
    // The order matters: the file is emptied only after it has proved to be a regular one, and
    // only when the caller asks for it.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!empty_first || ::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (ok && done < message.size()) {
        const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // close stands first so that it also runs when an earlier step failed.
    return ::close(fd) == 0 && ok;
}

}  // namespace

// The flags are shared through pointers because each logger holds its own copy of this object.
// With separate flags, the first message of each channel would empty the file again.
write_to_file::write_to_file(std::string path)
    : m_path(std::move(path)), m_first(std::make_shared<std::atomic<bool>>(true)),
      m_told(std::make_shared<std::atomic<bool>>(false))
{
}

void write_to_file::operator()(const std::string&, const std::string& message) const
{
    // Cleared by the first attempt even when the file does not open.
    const bool first = m_first->exchange(false);
    // m_told is touched only after a failure, and exchange lets just one caller see false, so the
    // complaint is printed once for all copies.
    if (!append_to_regular_file(m_path, message, first) && !m_told->exchange(true))
        std::fprintf(stderr, "the log file '%s' cannot be written\n", m_path.c_str());
}

void append_to_debugger(const std::string&, const std::string& message)
{
    win32::output_debug_string(message.c_str());
}

void prepend_channel_name(const std::string& logger_name, std::string& message)
{
    message.insert(0, "[" + logger_name + "] ");
}

}  // namespace logging

}  // namespace vask
