/*
 * Builds one message from the caller's text and the HRESULT's name and description, and logs it
 * before throwing, since control does not come back afterwards.
 */
#include "engine/render/d3d_error.h"

#include <string>

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"
#include "platform/d3d9/error_text.h"

namespace vask {

void throw_d3d_error(d3d9::hresult hr, std::wstring_view message)
{
    std::wstring text(message);
    text += L" (";
    text += widen(d3d9::error_name(hr));
    text += L": ";
    text += widen(d3d9::error_description(hr));
    text += L")";
    log_record(log_error()) << narrow(text) << '\n';
    throw_runtime_error(text);
}

}  // namespace vask
