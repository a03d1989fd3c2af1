#pragma once

// The readable description of our levels: a line-based text that declares the brick
// types, colour palettes and scene sets, then lists the levels, each with its wall
// outline, its scene and blocks of bricks laid out by named patterns or drawn as
// character grids. The syntax is described at the top of tools/level_gen/levels.txt.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A description that cannot be read, with the line it stops at.
class level_script_error : public std::runtime_error {
public:
    level_script_error(int line, const std::string& what);
    int line() const { return m_line; }

private:
    int m_line;
};

// What a brick type of the levels looks like; the name is a type of "brick_config.sp".
struct brick_look {
    std::string m_mesh;       // the model is "brick/" + this
    std::string m_material;
    std::string m_texture;    // "*": the level palette's colour of the brick's row
};

// A set of surroundings: textures of the floor, the wall tiles and the posts at the
// outline's corners, decoration models around the field, an effect over the field,
// an effect on every lamp, and an optional see-through or glowing pool.
struct scene_set {
    std::string m_floor;
    std::string m_wall;
    std::string m_post;
    std::vector<std::pair<std::string, std::string>> m_decor;  // mesh, texture
    std::string m_ambient;
    std::string m_lamp;
    std::string m_pool_material;  // empty: no pool
    std::string m_pool_texture;
};

struct outline_spec {
    std::string m_shape = "rect";
    float m_half_width = 12.0f;
    float m_height = 26.0f;
    float m_depth = 4.0f;  // how far chamfers, notches and bays reach
};

// One block of bricks. A pattern gives every cell of a cols x rows grid a slot (or
// leaves it empty); slot i takes the type types[i % count]. A grid block draws the
// cells as characters instead, each naming a type through its legend.
struct block_spec {
    std::string m_pattern;
    int m_cols = 8;
    int m_rows = 4;
    float m_top = -1.0f;      // y of the top row; below 0: three units under the outline's top
    float m_x = 0.0f;         // centre offset along x, in field units
    float m_angle = 0.0f;     // degrees, turning the whole block about its centre
    int m_layers = 1;         // bricks stacked on every cell
    int m_param = 0;          // the pattern's own number (band width, density...)
    bool m_shadow = true;     // a shadow under the block that fades with its bricks
    std::vector<std::string> m_types;
    std::map<char, std::string> m_legend;
    std::vector<std::string> m_grid;
    int m_line = 0;
};

struct level_spec {
    std::string m_name;
    outline_spec m_outline;
    std::string m_scene;
    std::string m_palette;
    std::vector<block_spec> m_blocks;
    int m_line = 0;
};

struct level_script {
    std::map<std::string, brick_look> m_bricks;
    std::map<std::string, std::vector<std::string>> m_palettes;
    std::map<std::string, scene_set> m_scenes;
    std::vector<level_spec> m_levels;
};

// Reads a whole description; throws level_script_error on the first line it cannot
// use (unknown words, bad numbers, names that were not declared, repeated levels).
level_script parse_level_script(const std::string& text);

// The pattern names that blocks may use.
const std::vector<std::string>& pattern_names();
