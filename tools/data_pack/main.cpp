// data_pack PAK ROOT FOLDER...: packs every file under ROOT/FOLDER (for each FOLDER)
// into the ZIP archive PAK, named FOLDER/..., as the game's file system mounts it.
// PAK is replaced only when its contents change.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/data_pack/zip_writer.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: data_pack PAK ROOT FOLDER...\n");
        return 2;
    }
    namespace fs = std::filesystem;
    try {
        const fs::path pak = argv[1];
        const std::vector<std::uint8_t> zip =
            data_pack::make_zip(data_pack::collect_files(argv[2], std::vector<std::string>(argv + 3, argv + argc)));
        {
            std::ifstream old(pak, std::ios::binary);
            if (old && std::vector<std::uint8_t>(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()) == zip)
                return 0;
        }
        fs::create_directories(pak.parent_path());
        const fs::path part = pak.string() + ".part";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
            if (!out.flush()) {
                std::fprintf(stderr, "data_pack: cannot write %s\n", part.c_str());
                return 1;
            }
        }
        fs::rename(part, pak);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "data_pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
