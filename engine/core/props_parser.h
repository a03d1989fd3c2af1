#pragma once

// The property text format (".sp"): statements of a name and a value (number,
// string, array, constant reference or composite), with line and block comments.
// The parser builds a props tree and reports errors as "file(line) : error: ...".

#include "engine/core/props_tree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vask::props {

// Composites and arrays nest at most this deep; deeper text is refused with a
// message so that the recursive parser stays within its stack.
constexpr std::size_t max_nesting = 128;
// Composites copied from a base path add at most this many values to one parse, so
// that chains of bases copying each other cannot blow memory up.
constexpr std::size_t max_copied_values = 1u << 18;

// Loads a file through open_stream. Null when the file cannot be opened; throws the
// runtime error "Error loading '<path>': <messages>" when its text does not parse.
std::unique_ptr<composite> load_stream(const std::wstring& path);

// Parses the UTF-8 bytes [first, last) (optionally with a signature) into target.
// errors receives the messages; path names the file in them. True when the whole
// text was consumed. Throws when the text starts with a broken signature.
bool append_from_range(const std::uint8_t* first, const std::uint8_t* last, composite& target,
                       std::wstring& errors, const std::wstring& path);

// Decodes the backslash escapes of a string literal: \b \n \r \t, and any other
// escaped character stands for itself; a final lone backslash stays.
std::wstring unescape(std::wstring_view text);

}  // namespace vask::props
