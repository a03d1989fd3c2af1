/*
 * Keeps one process-wide table of texts by key and formats them. The members of a language file go
 * in through add_all, which converts each value to text and hands it to add. Lookups return
 * references, and formatting uses the looked-up text as the pattern for its arguments. References
 * into the table hold until clear, since adding to a map moves no existing entry.
 */
#include "engine/core/string_table.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vask {

namespace {

std::map<std::wstring, std::wstring, std::less<>>& table()
{
    static std::map<std::wstring, std::wstring, std::less<>> texts;
    return texts;
}

const std::wstring& missing_text()
{
    static const std::wstring text = L"missing";
    return text;
}

const std::wstring& empty_text()
{
    static const std::wstring text;
    return text;
}

}  // namespace

void string_table::add(const std::wstring& key, const std::wstring& text)
{
    // emplace leaves an existing entry untouched, so the first text stays and the message can
    // quote it.
    const auto [it, inserted] = table().emplace(key, text);
    if (!inserted)
        throw_runtime_error(L"string_table: '" + key + L"' already exists: " + it->second + L"\n");
}

const std::wstring& string_table::get(std::wstring_view key)
{
    const auto it = table().find(key);
    if (it != table().end())
        return it->second;
    return key.empty() ? empty_text() : missing_text();
}

std::size_t string_table::vformat(wchar_t* buffer, std::size_t size, std::wstring_view key,
                                  std::span<const format_arg> args)
{
    // Without this test, size - 1 would wrap to a huge limit.
    if (size == 0)
        return 0;
    const std::wstring text = format_wide(get(key), args);
    const std::size_t count = std::min(text.size(), size - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

std::wstring string_table::format_list(std::wstring_view key, std::span<const format_arg> args)
{
    wchar_t buffer[format_buffer_size];
    const std::size_t count = vformat(buffer, format_buffer_size, key, args);
    return std::wstring(buffer, count);
}

void string_table::add_all(const props::composite& c)
{
    for (const auto& [key, member] : c) {
        std::wstring text;
        if (!props::value_to_wstring(member, text)) {
            log_record(log_warning()) << "string_table: '" << key << "' is not a text, skipped\n";
            continue;
        }
        // Throws if the key was added earlier, leaving the members before it in the table.
        add(key, text);
    }
}

void string_table::clear() { table().clear(); }

}  // namespace vask
