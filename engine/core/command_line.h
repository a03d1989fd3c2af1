#pragma once

// The process's command line as a map from option name to value: "-name" switches,
// optionally followed by a bare or double-quoted value.

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace vask {

class command_line {
public:
    // Text that is not an option (the program's own path at the start of the line
    // among it) is skipped with a warning; the options around it are kept.
    explicit command_line(std::wstring_view text);
    // The process's arguments as main receives them, the program's path first. The
    // path is left out, so that no install folder yields options, and each further
    // argument becomes one item of the text form: put between double quotes when it
    // holds a blank or a '-' or is empty and is no option. An argument that the text
    // form cannot hold as one item (one with a double quote, or an option with a
    // blank) is refused with the warning, never read as other options.
    explicit command_line(std::span<const std::wstring> arguments);

    bool has(const std::wstring& name) const;
    // The option's value, or the empty string when it was not given.
    const std::wstring& get(const std::wstring& name) const;

private:
    std::map<std::wstring, std::wstring> m_options;
    std::wstring m_empty;
};

}  // namespace vask
