#pragma once

// Texture atlases: interface images packed several to a texture, listed in ".tai"
// files by image name, texture name and UV rectangle.
//
// The file grammar (bytes, one character each; CR LF and LF CR are folded to LF
// first, and a CR left alone ends a line like LF):
//   file    := item+ end
//   item    := comment | entry (line_end | end) | white+ | line_end+
//   comment := '#' any* (line_end | end)
//   entry   := image tab texture ',' int ',' "2D" ',' real ',' real ',' real ',' real ',' real
// with spaces and tabs allowed between any two tokens (also before the line end).
// The image name runs to the first tab (spaces inside and at its end belong to it);
// the texture name stops at space, tab, line end or ','. The reals are x, y, depth
// (dropped), width, height; the integer is the atlas index (dropped).

#include <string>
#include <string_view>
#include <vector>

namespace vask {

struct atlas_entry {
    std::wstring m_name;
    std::wstring m_texture;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

// Parses one file's text (line ends not yet folded). On a whole match the entries
// are appended to out in file order and the result is true; otherwise out is left
// unchanged. Names become wide one byte per unit.
bool parse_atlas_text(std::string_view text, std::vector<atlas_entry>& out);

class atlas {
public:
    // Reads the file through the virtual file system and appends its entries, all or
    // nothing: false (silently) when the file does not open, false when any of it does
    // not match the grammar. Logs "Atlas: N textures" on "debug" for a file that loads.
    // An entry whose rectangle reaches outside its texture is cut to it, and one left
    // with no area (zero-sized, negative, wholly outside, not a number) is dropped,
    // each with a line on "warning", so its name falls back to the texture of that
    // name like any image the atlas lacks.
    bool load(const std::wstring& path);

    // The first entry, in file order, whose whole name equals the key without ASCII
    // case; the key is the name without its extension when the name has at least
    // five characters and its last '.' is one of the last four.
    const atlas_entry* find(std::wstring_view name) const;

    const std::vector<atlas_entry>& entries() const { return m_entries; }

private:
    std::vector<atlas_entry> m_entries;
};

}  // namespace vask
