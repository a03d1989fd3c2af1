// Writes every model of the game into the data folder:
//     mesh_gen <data folder>
// makes <folder>/mesh/NAME.x for the static meshes and <folder>/skin_mesh/NAME.x for
// the skinned ones.

#include "tools/mesh_gen/model_catalogue.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: mesh_gen <data folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        for (const mesh_gen::model_file& m : mesh_gen::all_models()) {
            const std::filesystem::path path = folder / m.m_path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary);
            out << m.m_text;
            if (!out.flush()) {
                std::fprintf(stderr, "mesh_gen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mesh_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
