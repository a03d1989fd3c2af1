/*
 * Paints the menu and in-game interface images from formulas instead of artwork files. Each shape
 * is a signed distance in pixels, negative inside, which becomes smooth coverage for the alpha and
 * also places rims and outlines. A shading function is evaluated once per pixel, its result is
 * packed to RGBA, and buttons then get their word drawn on top. The two public functions collect
 * the results in a list, where the image names serve as keys for the atlas, so a changed name
 * changes the atlas entry.
 */
#include "tools/atlas_bake/gui_images.h"

#include "tools/atlas_bake/font_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace atlas_bake {

namespace {

struct rgba {
    float r, g, b, a;
};

// Blends all four channels, alpha included, so shaders that need a certain alpha set it after
// their last mix. t is not clamped here; callers keep it within 0 to 1.
rgba mix(rgba x, rgba y, float t) { return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t}; }

std::uint32_t pack(rgba c)
{
    // Clamping comes first so that an overbright channel cannot spill into its neighbour's byte.
    // Adding 0.5 rounds: 0.5 becomes 128.
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// Distance to a rounded box of half size (hx, hy) and corner radius r, centred at 0.
float rounded_box(float x, float y, float hx, float hy, float r)
{
    // Shrinking the box by r and subtracting r at the end rounds the corners. For half sizes of 10
    // and r = 2, the point (13, 0) gives qx = 5, qy = -8 and a distance of 3, while the centre
    // gives -10.
    const float qx = std::fabs(x) - hx + r, qy = std::fabs(y) - hy + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Coverage of a shape from its distance, one pixel of smooth edge.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Each pixel coloured from its centre's position relative to the image's centre.
image paint(const std::string& name, int w, int h, const std::function<rgba(float, float)>& shade)
{
    image im(name, w, h);
    // Half a pixel is added to reach the pixel's centre, which makes the positions symmetrical: a
    // width of 4 gives -1.5, -0.5, 0.5 and 1.5. y grows downwards.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.at(x, y) = pack(shade(x + 0.5f - w / 2.0f, y + 0.5f - h / 2.0f));
    return im;
}

// A glossy rounded plate: a vertical gradient, a light rim and a soft top highlight.
image plate(const std::string& name, int w, int h, rgba top, rgba bottom, float radius, float alpha = 1.0f)
{
    // The inset leaves room for the smooth edge. At a width of 72, hx is 34.5; the outermost pixel
    // centre at 35.5 is one pixel outside and clear, and the next one lies on the edge with half
    // coverage.
    const float hx = w / 2.0f - 1.5f, hy = h / 2.0f - 1.5f;
    return paint(name, w, h, [=](float x, float y) {
        const float d = rounded_box(x, y, hx, hy, radius);
        rgba c = mix(top, bottom, std::clamp((y + hy) / (2 * hy), 0.0f, 1.0f));
        // Strongest two pixels inside the edge and gone 1.5 pixels to either side of that line.
        const float rim = std::clamp(1.0f - std::fabs(d + 2.0f) / 1.5f, 0.0f, 1.0f);
        c = mix(c, rgba{1, 1, 1, 1}, 0.55f * rim);
        // Falls from 0.25 at the top edge to 0 at the middle. The cover(d + 3) below keeps the
        // highlight three pixels inside the plate, off the rim.
        const float gloss = std::clamp(1.0f - (y + hy) / hy, 0.0f, 1.0f) * 0.25f;
        c = mix(c, rgba{1, 1, 1, 1}, gloss * cover(d + 3.0f));
        // Replaces the alpha from the gradient colours, so only the alpha parameter and the shape
        // decide how opaque the plate is.
        c.a = alpha * cover(d);
        return c;
    });
}

// Centres the text using its measured width and an assumed line height of 6/5 of the font size:
// size 25 on a height of 64 counts as 30 and puts the line's top at 17. The dark copy, one pixel
// right and two down, has to be drawn first so that the coloured text lies over it.
void label(image& im, const std::string& font, int size, const std::string& text, rgba colour)
{
    const int w = text_width(font, size, text);
    draw_text(im, font, size, text, (im.m_width - w) / 2 + 1, (im.m_height - size * 6 / 5) / 2 + 2,
              pack({0, 0, 0, 0.6f}));
    draw_text(im, font, size, text, (im.m_width - w) / 2, (im.m_height - size * 6 / 5) / 2, pack(colour));
}

// Ends of the vertical gradients, top first. Blue marks buttons at rest and gold pressed ones,
// here and in the round and plus or minus buttons.
const rgba k_blue_top{0.30f, 0.55f, 0.95f, 1}, k_blue_bottom{0.08f, 0.18f, 0.50f, 1};
const rgba k_gold_top{1.0f, 0.80f, 0.35f, 1}, k_gold_bottom{0.75f, 0.38f, 0.05f, 1};
const rgba k_panel_top{0.10f, 0.14f, 0.28f, 1}, k_panel_bottom{0.03f, 0.05f, 0.12f, 1};
const rgba k_cream{1.0f, 0.96f, 0.85f, 1};

// A button and its pressed state (the warm colours, the word one pixel lower).
void button_pair(std::vector<image>& out, const std::string& font, const std::string& name, int w, int h,
                 const std::string& text, const std::string& pressed_suffix)
{
    // Corner radius and font size follow the height, so a height of 64 gives a radius of 19.2 and,
    // by integer division, a font size of 25.
    image up = plate(name, w, h, k_blue_top, k_blue_bottom, h * 0.3f);
    label(up, font, h * 4 / 10, text, k_cream);
    image down = plate(name + pressed_suffix, w, h, k_gold_top, k_gold_bottom, h * 0.3f);
    label(down, font, h * 4 / 10, text, {0.2f, 0.1f, 0.0f, 1});
    out.push_back(std::move(up));
    out.push_back(std::move(down));
}

// A round glossy button, its word across the middle: the main menu's buttons are
// hit in circles that fill most of their square sprites.
image disc(const std::string& name, int size, rgba top, rgba bottom)
{
    // At size 256 the radius is about 110, which leaves some 18 clear pixels between the disc and
    // each side of the image.
    const float radius = size * 0.43f;
    return paint(name, size, size, [=](float x, float y) {
        const float d = std::hypot(x, y) - radius;
        rgba c = mix(top, bottom, std::clamp((y + radius) / (2 * radius), 0.0f, 1.0f));
        // A wider rim than the plate's, centred four pixels inside the edge and fading over three.
        const float rim = std::clamp(1.0f - std::fabs(d + 4.0f) / 3.0f, 0.0f, 1.0f);
        c = mix(c, rgba{1, 1, 1, 1}, 0.5f * rim);
        // A round highlight whose centre sits up and to the left of the middle; it fades to
        // nothing at 0.6 of the disc's radius.
        const float gloss = std::clamp(1.0f - std::hypot(x + radius * 0.25f, y + radius * 0.45f) / (radius * 0.6f),
                                       0.0f, 1.0f);
        c = mix(c, rgba{1, 1, 1, 1}, 0.35f * gloss);
        c.a = cover(d);
        return c;
    });
}

void disc_pair(std::vector<image>& out, const std::string& font, const std::string& name, const std::string& text)
{
    constexpr int size = 256;
    image up = disc(name, size, k_blue_top, k_blue_bottom);
    label(up, font, 40, text, k_cream);
    image down = disc(name + "Pressed", size, k_gold_top, k_gold_bottom);
    label(down, font, 40, text, {0.2f, 0.1f, 0.0f, 1});
    out.push_back(std::move(up));
    out.push_back(std::move(down));
}

// Alpha below 1 lets whatever is drawn behind the panel show through.
image panel(const std::string& name, int w, int h, float alpha)
{
    return plate(name, w, h, k_panel_top, k_panel_bottom, 18.0f, alpha);
}

// A filled shape of the distance function, shaded by a gradient from top to bottom.
image icon(const std::string& name, int size, rgba top, rgba bottom, const std::function<float(float, float)>& dist)
{
    // dist must return pixels, negative inside, because both the outline and the edge smoothing
    // work in pixel widths.
    return paint(name, size, size, [=](float x, float y) {
        const float d = dist(x, y);
        rgba c = mix(top, bottom, std::clamp(y / size + 0.5f, 0.0f, 1.0f));
        // A dark outline, darkest 1.5 pixels inside the edge and gone at the edge itself and three
        // pixels in.
        c = mix(c, rgba{0.05f, 0.05f, 0.1f, 1}, std::clamp(1.0f - std::fabs(d + 1.5f) / 1.5f, 0.0f, 1.0f));
        c.a *= cover(d);
        return c;
    });
}

float heart(float x, float y, float s)
{
    // A square standing on its corner with a circle on each of its two upper sides:
    // d is the square's half diagonal; the shape is centred in the image (y up).
    constexpr float d = 0.37f;
    constexpr float half_side = d * 0.70710678f;
    // Works in fractions of s with y turned upwards. The shape reaches from -d to about 1.207d, so
    // its middle is at 0.1035d, and adding that brings the middle to the image's centre.
    const float u = x / s, v = -y / s + 0.1035f * d;
    // Each circle is centred on the midpoint of an upper side and has that side as its diameter,
    // so it meets the square's corners without a step.
    const float c1 = std::hypot(u - d / 2, v - d / 2) - half_side;
    const float c2 = std::hypot(u + d / 2, v - d / 2) - half_side;
    // Turns the point by 45 degrees, so the square on its corner can be measured as an upright
    // box.
    const float rx = (u + v) * 0.70710678f, ry = (v - u) * 0.70710678f;
    const float sq = rounded_box(rx, ry, half_side, half_side, 0.02f);
    // The smallest distance joins the three shapes, and multiplying by s turns it back into pixels
    // for the smooth edge.
    return std::min({c1, c2, sq}) * s;
}

// A disc with a minus or plus cut out of it, so the sign is clear rather than coloured. With s =
// 48 the disc has a radius of 21.6 and the bars are about 31 by 8 pixels.
float arrow(float x, float y, float s, bool plus)
{
    const float bar = rounded_box(x, y, s * 0.32f, s * 0.08f, s * 0.04f);
    const float up = rounded_box(x, y, s * 0.08f, s * 0.32f, s * 0.04f);
    const float sign = plus ? std::min(bar, up) : bar;
    // The larger of a distance and a negated one subtracts the second shape from the first.
    return std::max(std::hypot(x, y) - s * 0.45f, -sign);
}

void plus_minus(std::vector<image>& out, const char* name, bool plus)
{
    for (int pressed = 0; pressed < 2; ++pressed) {
        const rgba top = pressed ? k_gold_top : k_blue_top, bottom = pressed ? k_gold_bottom : k_blue_bottom;
        out.push_back(icon(std::string(name) + (pressed ? "Pressed" : ""), 48, top, bottom,
                           [plus](float x, float y) { return arrow(x, y, 48, plus); }));
    }
}

}  // namespace

// Builds the menu's images in a fixed order. The font is opened again for each label, and a font
// that cannot be opened or lacks a letter ends the whole call with an exception.
std::vector<image> menu_images(const std::string& font)
{
    std::vector<image> out;
    const struct {
        const char* name;
        const char* text;
    } main_buttons[] = {{"mmStart", "Play"},     {"mmScores", "Scores"}, {"mmQuit", "Quit"},
                        {"mmOptions", "Options"}, {"mmCredits", "Credits"}, {"mmAwards", "Awards"}};
    for (const auto& b : main_buttons)
        disc_pair(out, font, b.name, b.text);
    const struct {
        const char* name;
        const char* text;
    } small_buttons[] = {{"profSelect", "Select"}, {"profAdd", "Add"},   {"profDelete", "Delete"},
                         {"profCancel", "Cancel"}, {"back", "Back"},     {"next", "Next"},
                         {"ok", "OK"},             {"yes", "Yes"},       {"no", "No"},
                         {"difficultyNormal", "Normal"}, {"difficultyHard", "Hard"},
                         {"difficultyInsane", "Insane"}};
    for (const auto& b : small_buttons)
        button_pair(out, font, b.name, 196, 64, b.text, "Pressed");

    // Backgrounds are drawn at half the screen and stretched: their gradients are smooth.
    // The main page's backdrop thins towards the middle, where the menu's flying
    // scene shows through.
    out.push_back(paint("mmBackground", 512, 384, [](float x, float y) {
        // Position as a fraction of the image, so the falloff is an ellipse that fits it: 0 at the
        // centre, 0.5 at the middle of each side and about 0.71 in the corners.
        const float r = std::hypot(x / 512, y / 384);
        rgba c = mix({0.16f, 0.26f, 0.55f, 1}, {0.02f, 0.03f, 0.10f, 1}, std::clamp(r * 1.6f, 0.0f, 1.0f));
        // The inner sine bends the vertical bands of the outer one. The result stays within 0 to 1
        // and is added at only 8 percent.
        const float wave = 0.5f + 0.5f * std::sin(x * 0.04f + std::sin(y * 0.03f) * 2.0f);
        c = mix(c, rgba{0.35f, 0.55f, 1.0f, 1}, 0.08f * wave);
        // From 0.3 at the centre to fully opaque at r = 0.5, the middle of each side.
        c.a = std::clamp(0.3f + 1.4f * r, 0.0f, 1.0f);
        return c;
    }));
    for (const char* name : {"levSelectionBackground", "mmCreditsBackground", "scores_background", "achBackground",
                             "profBackground"})
        out.push_back(panel(name, 400, 300, 0.88f));
    for (const char* name : {"optionspopup", "welcomePopup"})
        out.push_back(panel(name, 360, 240, 0.92f));
    out.push_back(plate("enterField", 320, 48, {0.92f, 0.94f, 1, 1}, {0.75f, 0.80f, 0.92f, 1}, 10.0f));
    plus_minus(out, "minusArrow", false);
    plus_minus(out, "plusArrow", true);
    out.push_back(icon("tick", 48, {0.55f, 1, 0.45f, 1}, {0.1f, 0.6f, 0.15f, 1}, [](float x, float y) {
        const float a = rounded_box((x + y) * 0.7071f - 6, (y - x) * 0.7071f + 2, 6, 14, 3);
        const float b = rounded_box((x + y) * 0.7071f + 6, (y - x) * 0.7071f + 10, 10, 5, 3);
        return std::min(a, b);
    }));
    out.push_back(plate("slider", 24, 40, k_gold_top, k_gold_bottom, 8.0f));

    for (int n = 1; n <= 80; ++n) {
        char name[64], number[8];
        // Two digits at least, so level 7 is levSelection_lev07, while the number drawn on the
        // button has no leading zero.
        std::snprintf(name, sizeof name, "levSelection_lev%02d", n);
        std::snprintf(number, sizeof number, "%d", n);
        // The campaign's tens take turns of colour, so the grid reads in rows.
        const float hue = static_cast<float>((n - 1) / 10) / 8.0f;
        // The integer division gives one colour to each ten levels: 31 to 40 have hue 3 / 8 =
        // 0.375 and a top red of 0.4875. Red rises and blue falls as the levels go up.
        const rgba top{0.3f + 0.5f * hue, 0.55f, 0.95f - 0.6f * hue, 1}, bottom{0.1f + 0.3f * hue, 0.15f, 0.45f - 0.3f * hue, 1};
        image up = plate(name, 72, 56, top, bottom, 14.0f);
        label(up, font, 24, number, k_cream);
        // The suffix here is "_pressed", unlike the "Pressed" of the other buttons.
        image down = plate(std::string(name) + "_pressed", 72, 56, k_gold_top, k_gold_bottom, 14.0f);
        label(down, font, 24, number, {0.2f, 0.1f, 0, 1});
        out.push_back(std::move(up));
        out.push_back(std::move(down));
    }
    return out;
}

// achBackground is also made by menu_images, with the same measures. write_atlas does not merge
// equal names, so putting both lists into one atlas would give two entries for it.
std::vector<image> ingame_images(const std::string& font)
{
    std::vector<image> out;
    // The scale of 58 in an image of 64 leaves a clear margin: the heart is about 52 pixels wide
    // and 47 high.
    out.push_back(icon("heart", 64, {1, 0.45f, 0.5f, 1}, {0.6f, 0.02f, 0.1f, 1},
                       [](float x, float y) { return heart(x, y, 58); }));
    out.push_back(paint("level_icon", 64, 54, [](float x, float y) {
        // A stack of three bricks.
        float d = 1e9f;
        // Bricks 12 pixels high at steps of 14 leave gaps of two. The top one, i = 0, is the
        // widest at 52 pixels, and each below it is 8 narrower.
        for (int i = 0; i < 3; ++i)
            d = std::min(d, rounded_box(x, y - 14.0f * (i - 1), 26 - 4.0f * i, 6, 2.5f));
        rgba c = mix({1, 0.85f, 0.4f, 1}, {0.85f, 0.35f, 0.05f, 1}, std::clamp(y / 54 + 0.5f, 0.0f, 1.0f));
        c.a = cover(d);
        return c;
    }));
    out.push_back(paint("cgui/black", 8, 8, [](float, float) { return rgba{0, 0, 0, 1}; }));
    out.push_back(icon("loadingDot", 24, {0.7f, 0.85f, 1, 1}, {0.2f, 0.4f, 0.9f, 1},
                       [](float x, float y) { return std::hypot(x, y) - 10.0f; }));
    out.push_back(panel("WelcomePopup", 360, 240, 0.92f));
    out.push_back(panel("achBackground", 400, 300, 0.88f));
    for (const char* name : {"OK", "YES", "NO"}) {
        std::string word = name;
        // Makes the label from the image name by lowering all but the first letter: "YES" is drawn
        // as "Yes", while the image keeps the capitals.
        std::transform(word.begin() + 1, word.end(), word.begin() + 1, [](char c) { return static_cast<char>(std::tolower(c)); });
        button_pair(out, font, name, 196, 90, word, "Pressed");
    }
    return out;
}

}  // namespace atlas_bake
