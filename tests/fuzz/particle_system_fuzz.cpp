// Reads arbitrary bytes as a particle-system file, then runs every system it gives:
// emitters updated over a jumping clock and every particle turned into its quad.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/core/props_parser.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system_def.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vask::props::composite root;
    std::wstring errors;
    try {
        // A false return and a std::runtime_error are both ordinary refusals of the input; any
        // other exception escapes and ends the run as a finding.
        if (!vask::props::append_from_range(data, data + size, root, errors, L"fuzz.sp"))
            return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::wostringstream report;
    const vask::particle_system_list systems = vask::read_particle_systems(root, L"fuzz.sp", &report);
    for (const auto& def : systems) {
        // The emitter and write_quad share this one object, so both work from the frame cells,
        // frame count and orientation of the system's own material.
        auto info = std::make_shared<vask::particle_render_info>();
        info->m_frame_cells = def->m_material->m_frame_cells;
        info->m_frame_count = def->m_material->m_frames;
        info->m_orient_type = def->m_material->m_orient_type;
        vask::particle_emitter emitter(def->m_look, *def->m_emission, *def->m_timing, info, nullptr);
        // The clock jumps far ahead and then goes back, from 30.5 to 2.0. Stamps hold seconds
        // times 2^32, so 0.75 becomes 3221225472.
        for (const double seconds : {0.0, 0.75, 30.5, 2.0}) {
            emitter.update(static_cast<vask::time_stamp>(seconds * 4294967296.0));
            for (const vask::particle& p : emitter.particles()) {
                // Age is a fraction of m_length, so a particle half that length old gets 0.5.
                const auto age = static_cast<float>((emitter.last_time() - p.m_birth) / def->m_timing->m_length);
                vask::particle_vertex quad[4];
                vask::write_quad(quad, vask::appearance(*def->m_look, p, age), d3dx::matrix::identity(), *info);
            }
        }
    }
    return 0;
}
