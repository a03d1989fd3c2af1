/*
 * Adds one appender to the log manager for each requested channel; they share one vector of lines,
 * and the destructor removes them by their rule ids.
 */
#pragma once

// What reaches chosen log channels while the capture lives, in order, each line
// prefixed with its channel name and ": ".

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"

namespace vask::testing {

class channel_log {
public:
    explicit channel_log(std::initializer_list<const char*> channels)
    {
        // The flush runs before the first appender exists, so lines it passes on at once stay out
        // of the capture.
        flush_log_cache();
        for (const char* channel : channels) {
            std::string name = channel;
            m_rules.push_back(log_manager::instance().add_appender(
                name, [this, name](const std::string&, const std::string& text) { m_lines.push_back(name + ": " + text); },
                "capture", 0));
        }
    }
    ~channel_log()
    {
        for (log_rule_id rule : m_rules)
            log_manager::instance().remove_rule(rule);
    }
    // The appenders hold this object's address, so a copy would not receive lines.
    channel_log(const channel_log&) = delete;
    channel_log& operator=(const channel_log&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<log_rule_id> m_rules;
    std::vector<std::string> m_lines;
};

}  // namespace vask::testing
