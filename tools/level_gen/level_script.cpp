/*
 * Turns the description text into a level_script in one forward pass, then checks the finished
 * levels. Each line loses its // comment and is cut into words, and the first word picks the
 * handler that fills the script. The handlers share the script built so far and the cursor m_at,
 * which a grid moves on past its own rows. Bricks, palettes and scene sets must therefore stand
 * before the lines that name them, and outline, scene, colours, block and grid lines apply to the
 * level listed last. The first error throws, so no partial script comes back.
 */
#include "tools/level_gen/level_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace {

// The error text in level_statement repeats these names and has to change with this set.
const std::set<std::string> k_shapes = {"rect", "chamfer", "roof", "bay", "waist", "notch", "arch", "steps"};

// A trailing separator adds no empty part, but a doubled one does: "a,b," gives two parts and
// "a,,b" gives three. An empty string gives none.
std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Any run of whitespace separates words, so indentation and the carriage return of a Windows line
// ending vanish, and a blank line gives an empty list.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The cut is made at the first // anywhere in the line, even inside a word, so no value can hold
// two slashes in a row.
std::string without_comment(const std::string& line)
{
    const auto at = line.find("//");
    return at == std::string::npos ? line : line.substr(0, at);
}

class parser {
public:
    explicit parser(const std::string& text) : m_lines(split(text, '\n')) {}

    level_script run()
    {
        while (m_at < m_lines.size()) {
            const int line = static_cast<int>(++m_at);
            const std::vector<std::string> w = words(without_comment(m_lines[m_at - 1]));
            if (w.empty())
                continue;
            statement(line, w);
        }
        if (m_script.m_levels.empty())
            throw level_script_error(static_cast<int>(m_lines.size()), "no level");
        // These checks wait for the end of the text because a level's scene or colours line may
        // come after its blocks.
        for (const level_spec& level : m_script.m_levels)
            finish_level(level);
        // A plain return would copy the member. The move empties the parser, so run works once per
        // parser.
        return std::move(m_script);
    }

private:
    void statement(int line, const std::vector<std::string>& w)
    {
        const std::string& key = w[0];
        if (key == "brick")
            brick(line, w);
        else if (key == "palette")
            palette(line, w);
        else if (key == "scene_set")
            scene(line, w);
        else if (key == "level")
            level(line, w);
        else if (key == "outline" || key == "scene" || key == "colours" || key == "block" || key == "grid")
            level_statement(line, w);
        else
            throw level_script_error(line, "unknown statement '" + key + "'");
    }

    // Reads the words from index from on as key=value, in any order. The first '=' splits, so a
    // value may be empty or contain '=' itself. With cols=8 the map receives "8" under "cols";
    // converting it is left to the caller.
    static std::map<std::string, std::string> options(int line, const std::vector<std::string>& w, std::size_t from,
                                                      const std::set<std::string>& allowed)
    {
        std::map<std::string, std::string> out;
        for (std::size_t i = from; i < w.size(); ++i) {
            const auto eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0)
                throw level_script_error(line, "expected key=value, found '" + w[i] + "'");
            const std::string key = w[i].substr(0, eq);
            if (!allowed.count(key))
                throw level_script_error(line, "unknown key '" + key + "'");
            if (!out.emplace(key, w[i].substr(eq + 1)).second)
                throw level_script_error(line, "key '" + key + "' given twice");
        }
        return out;
    }

    static float number(int line, const std::string& s, float low, float high)
    {
        float v = 0.0f;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars stops at the first character it cannot use, so comparing end refuses
        // leftovers as in 12x. It also accepts inf and nan; nan would slip through the range test
        // below, as both comparisons are false for it.
        if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v))
            throw level_script_error(line, "'" + s + "' is not a number");
        if (v < low || v > high)
            throw level_script_error(line, "'" + s + "' lies outside " + std::to_string(int(low)) + ".." +
                                               std::to_string(int(high)));
        return v;
    }

    static int integer(int line, const std::string& s, int low, int high)
    {
        // The range is tested first, so the later cast cannot overflow, and the small limits
        // passed here are exact as float. 8.0 passes as 8, while 2.5 differs from its floor 2 and
        // is refused.
        const float v = number(line, s, float(low), float(high));
        if (v != std::floor(v))
            throw level_script_error(line, "'" + s + "' is not a whole number");
        return static_cast<int>(v);
    }

    static void need(int line, const std::map<std::string, std::string>& o, const std::string& key)
    {
        if (!o.count(key))
            throw level_script_error(line, "missing " + key + "=");
    }

    void brick(int line, const std::vector<std::string>& w)
    {
        if (w.size() < 2)
            throw level_script_error(line, "brick needs a type name");
        const auto o = options(line, w, 2, {"mesh", "material", "texture"});
        for (const char* key : {"mesh", "material", "texture"})
            need(line, o, key);
        if (!m_script.m_bricks.emplace(w[1], brick_look{o.at("mesh"), o.at("material"), o.at("texture")}).second)
            throw level_script_error(line, "brick type '" + w[1] + "' declared twice");
    }

    void palette(int line, const std::vector<std::string>& w)
    {
        if (w.size() != 3)
            throw level_script_error(line, "palette needs a name and a comma-separated list of textures");
        if (!m_script.m_palettes.emplace(w[1], split(w[2], ',')).second)
            throw level_script_error(line, "palette '" + w[1] + "' declared twice");
    }

    void scene(int line, const std::vector<std::string>& w)
    {
        if (w.size() < 2)
            throw level_script_error(line, "scene_set needs a name");
        const auto o = options(line, w, 2, {"floor", "wall", "post", "decor", "ambient", "lamp", "pool"});
        for (const char* key : {"floor", "wall", "post", "decor"})
            need(line, o, key);
        scene_set s;
        s.m_floor = o.at("floor");
        s.m_wall = o.at("wall");
        s.m_post = o.at("post");
        // The first colon divides an item, so a:b:c means mesh a and texture b:c. Both sides must
        // hold something, and the order and repeats of the list are kept.
        for (const std::string& item : split(o.at("decor"), ',')) {
            const auto colon = item.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == item.size())
                throw level_script_error(line, "decor items are mesh:texture, found '" + item + "'");
            s.m_decor.emplace_back(item.substr(0, colon), item.substr(colon + 1));
        }
        if (o.count("ambient"))
            s.m_ambient = o.at("ambient");
        if (o.count("lamp"))
            s.m_lamp = o.at("lamp");
        if (o.count("pool")) {
            const std::string& pool = o.at("pool");
            const auto colon = pool.find(':');
            // Without a colon, substr(0, npos) yields the whole word, so colon has to be tested
            // before colon + 1 is used for the texture.
            const std::string material = pool.substr(0, colon);
            if (colon == std::string::npos || (material != "surrounding.alpha" && material != "surrounding.add"))
                throw level_script_error(line, "pool is surrounding.alpha:TEXTURE or surrounding.add:TEXTURE");
            s.m_pool_material = material;
            s.m_pool_texture = pool.substr(colon + 1);
        }
        if (!m_script.m_scenes.emplace(w[1], s).second)
            throw level_script_error(line, "scene_set '" + w[1] + "' declared twice");
    }

    void level(int line, const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            throw level_script_error(line, "level needs exactly one name");
        // Names must be unique because each level is saved under its own name, and a second one
        // would overwrite the first file.
        for (const level_spec& l : m_script.m_levels) {
            if (l.m_name == w[1])
                throw level_script_error(line, "level '" + w[1] + "' listed twice");
        }
        level_spec l;
        l.m_name = w[1];
        l.m_line = line;
        m_script.m_levels.push_back(l);
    }

    void level_statement(int line, const std::vector<std::string>& w)
    {
        if (m_script.m_levels.empty())
            throw level_script_error(line, "'" + w[0] + "' before the first level");
        level_spec& l = m_script.m_levels.back();
        if (w[0] == "outline") {
            if (w.size() < 2 || !k_shapes.count(w[1]))
                throw level_script_error(line, "outline needs a shape: rect, chamfer, roof, bay, waist, notch, arch, steps");
            const auto o = options(line, w, 2, {"width", "height", "depth"});
            l.m_outline.m_shape = w[1];
            if (o.count("width"))
                l.m_outline.m_half_width = number(line, o.at("width"), 8.0f, 16.0f);
            if (o.count("height"))
                l.m_outline.m_height = number(line, o.at("height"), 18.0f, 34.0f);
            if (o.count("depth"))
                l.m_outline.m_depth = number(line, o.at("depth"), 1.0f, 8.0f);
        } else if (w[0] == "scene" || w[0] == "colours") {
            if (w.size() != 2)
                throw level_script_error(line, w[0] + " needs exactly one name");
            (w[0] == "scene" ? l.m_scene : l.m_palette) = w[1];
            const bool known = w[0] == "scene" ? m_script.m_scenes.count(w[1]) != 0 : m_script.m_palettes.count(w[1]) != 0;
            if (!known)
                throw level_script_error(line, "unknown " + std::string(w[0] == "scene" ? "scene_set" : "palette") +
                                                   " '" + w[1] + "'");
        } else {
            l.m_blocks.push_back(block(line, w));
        }
    }

    // Builds a block from either kind of line. The options start at word 2 after a pattern name
    // and at word 1 for a grid, whose call also consumes the lines up to its end.
    block_spec block(int line, const std::vector<std::string>& w)
    {
        block_spec b;
        b.m_line = line;
        const bool is_grid = w[0] == "grid";
        std::size_t first_option = 1;
        if (!is_grid) {
            if (w.size() < 2)
                throw level_script_error(line, "block needs a pattern");
            const auto& names = pattern_names();
            if (std::find(names.begin(), names.end(), w[1]) == names.end())
                throw level_script_error(line, "unknown pattern '" + w[1] + "'");
            b.m_pattern = w[1];
            first_option = 2;
        }
        const auto o = options(line, w, first_option,
                               {"cols", "rows", "top", "x", "angle", "layers", "param", "shadow", "types"});
        need(line, o, "types");
        if (o.count("cols"))
            b.m_cols = integer(line, o.at("cols"), 1, 16);
        if (o.count("rows"))
            b.m_rows = integer(line, o.at("rows"), 1, 20);
        if (o.count("top"))
            b.m_top = number(line, o.at("top"), 6.0f, 34.0f);
        if (o.count("x"))
            b.m_x = number(line, o.at("x"), -16.0f, 16.0f);
        if (o.count("angle"))
            b.m_angle = number(line, o.at("angle"), -90.0f, 90.0f);
        if (o.count("layers"))
            b.m_layers = integer(line, o.at("layers"), 1, 4);
        if (o.count("param"))
            b.m_param = integer(line, o.at("param"), 0, 100);
        if (o.count("shadow"))
            b.m_shadow = integer(line, o.at("shadow"), 0, 1) != 0;
        for (const std::string& t : split(o.at("types"), ',')) {
            std::string name = t;
            // A grid type such as A:red maps the cell character A to the type red. The character
            // is exactly one byte, and '.' is refused because it marks an empty cell.
            if (is_grid) {
                if (t.size() < 3 || t[1] != ':' || t[0] == '.')
                    throw level_script_error(line, "grid types are CHAR:TYPE, found '" + t + "'");
                name = t.substr(2);
                b.m_legend[t[0]] = name;
            } else {
                b.m_types.push_back(name);
            }
            // Checking every name here lets finish_level look types up with at and never miss.
            if (!m_script.m_bricks.count(name))
                throw level_script_error(line, "brick type '" + name + "' is not declared");
        }
        // Has to follow the loop over the types, since the rows are checked against the finished
        // legend.
        if (is_grid)
            grid_rows(line, b);
        return b;
    }

    // A grid's rows follow its line, one row of characters a line ('.' an empty cell),
    // up to a line holding "end".
    void grid_rows(int line, block_spec& b)
    {
        while (true) {
            if (m_at == m_lines.size())
                throw level_script_error(line, "grid without end");
            // Advancing the shared cursor keeps run from reading the rows as statements; it
            // resumes on the line after "end".
            const int row_line = static_cast<int>(++m_at);
            const std::vector<std::string> w = words(without_comment(m_lines[m_at - 1]));
            if (w.size() == 1 && w[0] == "end")
                break;
            // A blank or comment-only line has no words and is refused too, so an empty row must
            // be drawn with dots.
            if (w.size() != 1)
                throw level_script_error(row_line, "a grid row is one word of cell characters");
            for (char c : w[0]) {
                if (c != '.' && !b.m_legend.count(c))
                    throw level_script_error(row_line, std::string("cell '") + c + "' is not in the grid's types");
            }
            b.m_grid.push_back(w[0]);
        }
        if (b.m_grid.empty())
            throw level_script_error(line, "grid without rows");
        // The drawing sets the size and replaces any cols or rows given as options. Rows may
        // differ in length: rows of 3, 5 and 4 characters give 5 columns.
        b.m_rows = static_cast<int>(b.m_grid.size());
        b.m_cols = 0;
        for (const std::string& row : b.m_grid)
            b.m_cols = std::max(b.m_cols, static_cast<int>(row.size()));
    }

    void finish_level(const level_spec& l) const
    {
        if (l.m_scene.empty())
            throw level_script_error(l.m_line, "level '" + l.m_name + "' has no scene");
        for (const block_spec& b : l.m_blocks) {
            std::vector<std::string> types = b.m_types;
            for (const auto& entry : b.m_legend)
                types.push_back(entry.second);
            for (const std::string& type : types) {
                if (m_script.m_bricks.at(type).m_texture == "*" && l.m_palette.empty())
                    throw level_script_error(b.m_line, "brick type '" + type +
                                                           "' takes its colour from the level's palette, and the "
                                                           "level names none");
            }
        }
    }

    std::vector<std::string> m_lines;
    std::size_t m_at = 0;
    level_script m_script;
};

std::string numbered(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

level_script_error::level_script_error(int line, const std::string& what)
    : std::runtime_error(numbered(line, what)), m_line(line)
{
}

level_script parse_level_script(const std::string& text)
{
    return parser(text).run();
}

const std::vector<std::string>& pattern_names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The parser accepts exactly these names, compared with case.
    static const std::vector<std::string> names = {"rows",   "checker", "holes",  "diamond", "pyramid", "rings",
                                                   "columns", "stripes", "cross",  "zigzag", "wave",    "arch",
                                                   "circle", "islands", "scatter", "x",     "frame",   "steps"};
    return names;
}
