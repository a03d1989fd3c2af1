#pragma once

// The texts the user sees, by key, in the chosen language: filled once from the
// language file at start-up, then only read.

#include "engine/core/compat.h"
#include "engine/core/props_tree.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vask {

class string_table {
public:
    // Throws when key is already present, naming it and the text already stored.
    static void add(const std::wstring& key, const std::wstring& text);
    // "missing" for a key that is not present, the empty text for the empty key.
    static const std::wstring& get(std::wstring_view key);
    // Formats the key's text with args into buffer: at most size - 1 characters,
    // always terminated. Returns the number of characters written.
    static std::size_t vformat(wchar_t* buffer, std::size_t size, std::wstring_view key,
                               std::span<const format_arg> args);
    // The key's text formatted with args, cut to 2047 characters.
    template <class... Args>
    static std::wstring format(std::wstring_view key, const Args&... args)
    {
        const format_arg list[] = {format_arg(args)..., format_arg(0)};
        return format_list(key, std::span<const format_arg>(list, sizeof...(Args)));
    }
    // Adds every member of a language file, in key order. A member whose value is
    // not a text is skipped with a warning.
    static void add_all(const props::composite& c);
    // Empties the table (tests only).
    static void clear();

    static constexpr std::size_t format_buffer_size = 2048;

private:
    static std::wstring format_list(std::wstring_view key, std::span<const format_arg> args);
};

}  // namespace vask
