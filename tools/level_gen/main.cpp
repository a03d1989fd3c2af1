// Makes the game's levels from their description:
//     level_gen tools/level_gen/levels.txt <folder>
// writes <folder>/NAME.lev for every level the description lists.

#include "tools/level_gen/level_layout.h"
#include "tools/level_gen/level_script.h"
#include "tools/level_writer/level_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The decoration of a level depends on its name only, so that levels keep their look
// when others are added, removed or moved in the description.
unsigned name_seed(const std::string& name)
{
    unsigned h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: level_gen <description> <folder>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "level_gen: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::filesystem::path folder = argv[2];
    try {
        const level_script script = parse_level_script(text.str());
        std::filesystem::create_directories(folder);
        for (const level_spec& level : script.m_levels) {
            const arena_desc desc = lay_out_level(script, level, name_seed(level.m_name));
            if (!save_arena_desc_file(desc, folder / (level.m_name + ".lev"))) {
                std::fprintf(stderr, "level_gen: cannot write %s.lev into %s\n", level.m_name.c_str(), folder.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
