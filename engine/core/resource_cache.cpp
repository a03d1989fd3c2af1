/*
 * Holds the parts of resource loading that need no template: the flag that marks the end of
 * preloading, and the reporting of late and failed loads.
 */
#include "engine/core/resource_cache.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"

#include <atomic>

namespace vask {

namespace {
std::atomic<bool> g_preload_finished{false};
}

// Relaxed order makes the flag itself atomic but orders no other memory; get needs it just to
// choose whether to log.
bool preload_finished() { return g_preload_finished.load(std::memory_order_relaxed); }

void set_preload_finished(bool finished) { g_preload_finished.store(finished, std::memory_order_relaxed); }

namespace detail {

void log_late_load(std::wstring_view name)
{
    log_record(log_warning()) << "Loading resource (!)" << name << '\n';
}

void throw_load_failure(std::wstring_view name, std::int32_t parameter)
{
    std::wstring text = L"Failed to load resource: ";
    text += name;
    text += L'|';
    text += std::to_wstring(parameter);
    log_record(log_resource()) << text << '\n';
    throw_runtime_error(text);
}

}  // namespace detail
}  // namespace vask
