/*
 * Collects the messages of a log channel through an appender that is registered on construction
 * and removed on destruction, so tests can compare them in order or search for one.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/logging.h"

namespace vask::testing {

// Keeps every message of one channel while it lives.
class log_capture {
public:
    explicit log_capture(const std::string& channel)
    {
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~log_capture() { log_manager::instance().remove_rule(m_rule); }
    // The appender holds this object's address, so the object must stay where it was made.
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    bool contains(const std::string& line) const
    {
        for (const std::string& l : m_lines) {
            if (l == line)
                return true;
        }
        return false;
    }

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

}  // namespace vask::testing
