#include "engine/core/logging.h"

#include "engine/core/string_convert.h"

namespace vask {

// Placeholder until the logging library lands: every channel is silent.
class logger {};

log_channel::log_channel(std::shared_ptr<logger> l) : m_logger(std::move(l)) {}

bool log_channel::enabled(std::uint32_t) const { return false; }

std::string log_channel::name() const { return {}; }

void log_channel::release()
{
    m_released = true;
    m_logger.reset();
}

void log_write(const log_channel&, const std::string&, std::uint32_t) {}

log_record::log_record(const log_channel& channel, std::uint32_t level) : m_channel(channel), m_level(level)
{
    if (m_channel.enabled(level))
        m_stream = std::make_unique<std::ostringstream>();
}

log_record::~log_record()
{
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

}  // namespace vask
