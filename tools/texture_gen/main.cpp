// texture_gen TEXTURE_FOLDER CUBE_TEXTURE_FOLDER: paints every texture of the game
// as TEXTURE_FOLDER/NAME.png and every cube texture as CUBE_TEXTURE_FOLDER/NAME.dds.

#include <cstdio>
#include <filesystem>

#include "tools/texture_gen/image_files.h"
#include "tools/texture_gen/textures.h"

int main(int argc, char** argv)
{
    // The program name counts as an argument, so two folders make 3. Wrong usage exits with 2, a
    // failed write with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: texture_gen TEXTURE_FOLDER CUBE_TEXTURE_FOLDER\n");
        return 2;
    }
    const std::filesystem::path textures = argv[1];
    const std::filesystem::path cubes = argv[2];
    for (const texture_gen::texture_recipe& recipe : texture_gen::texture_recipes()) {
        // Each picture is painted and written before the next is begun. The first failure ends the
        // run, leaving the files already written in place.
        if (!texture_gen::write_png(recipe.m_paint(), textures / (recipe.m_name + ".png"))) {
            std::fprintf(stderr, "texture_gen: cannot write %s\n", recipe.m_name.c_str());
            return 1;
        }
    }
    // Cube textures come last, so a failed plain texture means that none of them is painted.
    for (const texture_gen::cube_recipe& recipe : texture_gen::cube_recipes()) {
        if (!texture_gen::write_cube_dds(recipe.m_paint(), cubes / (recipe.m_name + ".dds"))) {
            std::fprintf(stderr, "texture_gen: cannot write %s\n", recipe.m_name.c_str());
            return 1;
        }
    }
    return 0;
}
