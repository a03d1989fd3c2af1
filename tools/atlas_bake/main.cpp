// atlas_bake DATA_FOLDER FONT_FOLDER FONT_SOURCE_FOLDER: bakes the interface's bitmap
// fonts from scalable fonts and draws the GUI's images, packs both into atlases
// (DATA_FOLDER/atlas/*.tai, pages in DATA_FOLDER/texture/atlas/) and writes the font
// files into FONT_FOLDER.

#include "tools/atlas_bake/atlas_packer.h"
#include "tools/atlas_bake/font_raster.h"
#include "tools/atlas_bake/gui_images.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

void write_text(const std::string& path, const std::string& text)
{
    // Folders are made first because an ofstream creates the file but not the folders above it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A stream that failed to open stays in the failed state through the write, so this one check
    // covers that case too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: atlas_bake DATA_FOLDER FONT_FOLDER FONT_SOURCE_FOLDER\n");
        return 2;
    }
    using namespace atlas_bake;
    const std::string data = argv[1], fonts = argv[2], source = argv[3];
    const std::string sans = source + "/DejaVuSans.ttf", bold = source + "/DejaVuSans-Bold.ttf";
    const std::string pages = data + "/texture/atlas";
    // Whatever the baking, drawing or packing throws ends here with exit code 1, while a wrong
    // argument count returns 2 before any work starts.
    try {
        struct text_font {
            const char* name;
            // Only a reference to bold or sans above, which outlive the loop.
            const std::string& file;
            int size;
            int page;
        };
        for (const text_font& f : {text_font{"quadrelle2", bold, 34, 1024}, text_font{"centurygothic", sans, 20, 512}}) {
            const std::string prefix = "g";
            baked_font baked = bake_font(f.file, f.size, text_characters(), prefix, 0xFFFFFFFFu);
            // The font file is written before write_atlas because the next line moves the glyph
            // images out of baked. The prefix given to bake_font is passed again here and has to
            // stay the same.
            write_text(fonts + "/" + f.name + ".sp", font_file_text(baked, prefix));
            write_atlas(std::move(baked.m_images), f.page, pages, std::string("atlas/") + f.name, data + "/atlas/" + f.name + ".tai");
        }

        baked_font hud = bake_font(bold, 44, ascii_characters(), "hud_", 0xFFFFFFFFu);
        write_text(fonts + "/ingame_font_desc.sp", font_file_text(hud, "hud_"));
        std::vector<image> ingame = ingame_images(bold);
        // The HUD glyphs join the drawn in-game images, so both end up in the one cgui_ingame
        // atlas.
        for (image& im : hud.m_images)
            ingame.push_back(std::move(im));
        write_atlas(std::move(ingame), 1024, pages, "atlas/cgui_ingame", data + "/atlas/cgui_ingame.tai");

        write_atlas(menu_images(bold), 1024, pages, "atlas/menu_gui", data + "/atlas/menu_gui.tai");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "atlas_bake: %s\n", e.what());
        return 1;
    }
    return 0;
}
