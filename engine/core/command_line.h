#pragma once

// The process's command line as a map from option name to value: "-name" switches,
// optionally followed by a bare or double-quoted value.

#include <map>
#include <string>
#include <string_view>

namespace vask {

class command_line {
public:
    // Text that is not an option (the program's own path at the start of the line
    // among it) is skipped with a warning; the options around it are kept.
    explicit command_line(std::wstring_view text);

    bool has(const std::wstring& name) const;
    // The option's value, or the empty string when it was not given.
    const std::wstring& get(const std::wstring& name) const;

private:
    std::map<std::wstring, std::wstring> m_options;
    std::wstring m_empty;
};

}  // namespace vask
