#pragma once

// Every model of the game: static meshes under "mesh/", skinned ones under
// "skin_mesh/", each with the ".x" text it is written as.

#include <string>
#include <vector>

namespace mesh_gen {

struct model_file {
    std::string m_path;  // under the data folder, e.g. "mesh/brick/standard.x"
    std::string m_text;
};

std::vector<model_file> all_models();

}  // namespace mesh_gen
