#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// A face of a system font at one pixel size: found by its name through fontconfig
// (DejaVu Sans when fontconfig gives nothing that opens), opened with FreeType,
// and its glyphs rasterised as 8-bit coverage.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3dx {

// The faces used when fontconfig finds none, by weight (below 600, and 600 on);
// Debian's fonts-dejavu-core installs them.
constexpr const char* k_fallback_font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* k_fallback_bold_font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The largest height (either sign) a face is opened at.
constexpr std::int32_t k_max_font_height = 1024;

struct glyph_bitmap {
    std::int32_t m_left = 0;  // from the pen to the bitmap's first column
    std::int32_t m_top = 0;   // from the baseline up to the bitmap's first row
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_advance = 0;  // whole pixels
    // The face has no glyph for the character: this is its missing-glyph box.
    bool m_missing = false;
    std::vector<std::uint8_t> m_coverage;  // width x height, rows from the top
};

class font_face {
public:
    // height < 0: the character (em) height in pixels, as LOGFONT's negative
    // height; height > 0: the cell height (ascent plus descent). weight is the
    // Windows weight (0 takes 400). Null when height is 0 or beyond
    // k_max_font_height, or when no face opens.
    static std::unique_ptr<font_face> open(const std::wstring& name, std::int32_t height, std::uint32_t weight,
                                           bool italic);
    ~font_face();
    font_face(const font_face&) = delete;
    font_face& operator=(const font_face&) = delete;

    // Whole pixels above and below the baseline; the line is their sum.
    std::int32_t ascent() const { return m_ascent; }
    std::int32_t descent() const { return m_descent; }
    std::int32_t line_height() const { return m_ascent + m_descent; }
    // The face's average character width, which sets the tab stops.
    std::int32_t average_width() const { return m_average_width; }
    // The family FreeType opened ("DejaVu Sans").
    const std::string& family() const { return m_family; }

    glyph_bitmap render(char32_t code);

    // FreeType's library and face, known only to the source.
    struct freetype;

private:
    explicit font_face(std::unique_ptr<freetype> ft);

    std::unique_ptr<freetype> m_ft;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_average_width = 0;
    std::string m_family;
};

}  // namespace d3dx
