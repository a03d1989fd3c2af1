#pragma once

// Small skinned ".x" texts for the skinned-mesh tests.

#include <string>

namespace vask::testing {

// Frames: dummy_root; scene { helper { helper_leaf } bat { tip powerUp } mesh_frame
// { body } }; handle { grip }. Skin bones in this order: powerUp, bat, handle, grip
// (offsets: translations by 1, 2, 3, 4 in z). Kept: scene, bat, powerUp, handle,
// grip. The four faces of body (materials 0 to 3) use 1, 2, 3 and 4 bones:
// {powerUp}, {powerUp, bat}, {powerUp, bat, handle}, all four.
inline std::string pruning_fixture(const std::string& extra_bone = "", const std::string& animation_set =
                                                                           "AnimationSet a { Animation { { bat } "
                                                                           "AnimationKey { 0; 1; 0; 4; 1.0, 0.0, 0.0, 0.0;;; } } }")
{
    const std::string material = "Material { 1.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; } ";
    std::string positions;
    for (int v = 0; v < 12; ++v)
        positions += std::to_string(v) + ".0; " + std::to_string(v % 3) + ".0; 0.0;" + (v == 11 ? ";" : ",");
    const auto weights = [](const char* name, const char* list, float z) {
        return std::string("SkinWeights { \"") + name + "\"; " + list +
               " 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, " + std::to_string(z) +
               ", 1.0;; } ";
    };
    return "xof 0303txt 0032\n"
           "Frame dummy_root { }\n"
           "Frame scene {\n"
           "  Frame helper { Frame helper_leaf { } }\n"
           "  Frame bat { Frame tip { } Frame powerUp { } }\n"
           "  Frame mesh_frame {\n"
           "    Mesh body {\n"
           "      12; " +
           positions +
           "\n      4; 3; 0, 1, 2;, 3; 3, 4, 5;, 3; 6, 7, 8;, 3; 9, 10, 11;;\n"
           "      MeshMaterialList { 4; 4; 0, 1, 2, 3;; " +
           material + material + material + material + "}\n      " +
           weights("powerUp", "7; 0, 1, 2, 3, 5, 6, 11; 1.0, 1.0, 1.0, 1.0, 0.5, 1.0, 1.0;", 1) +
           weights("bat", "4; 4, 5, 7, 10; 1.0, 0.5, 1.0, 1.0;", 2) + weights("handle", "2; 8, 9; 1.0, 0.5;", 3) +
           weights("grip", "1; 9; 0.5;", 4) + extra_bone +
           "\n    }\n"
           "  }\n"
           "}\n"
           "Frame handle { Frame grip { } }\n" +
           animation_set + "\n";
}

}  // namespace vask::testing
