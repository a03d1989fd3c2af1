/*
 * Writes meshes as DirectX .x text. static_x mirrors a mesh in z and writes it alone; skinned_x
 * keeps it as it is, nests it in frames shaped like the skeleton, and adds weights and animation
 * keys. Output goes through the text class, whose overloads choose the number format by type. Skin
 * weights are gathered first, because write_mesh places them inside the mesh block. A skeleton
 * that breaks the rules ends in std::logic_error, with nothing returned.
 */
#include "tools/mesh_gen/xfile_writer.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mesh_gen {

namespace {

class text {
public:
    text& operator<<(const std::string& s)
    {
        m_out += s;
        return *this;
    }
    text& operator<<(float f)
    {
        char buf[32];
        // Values closer to zero than 1e-6 become 0, which also keeps -0 out of the file. 2 ends up
        // as 2.0, while 0.00005 is 5e-05 and needs no point.
        std::snprintf(buf, sizeof buf, "%.6g", std::abs(f) < 1e-6f ? 0.0 : double(f));
        m_out += buf;
        // A whole float still needs its point: the reader tells floats from integers.
        if (m_out.find_first_of(".e", m_out.size() - std::string(buf).size()) == std::string::npos)
            m_out += ".0";
        return *this;
    }
    text& operator<<(std::size_t n)
    {
        m_out += std::to_string(n);
        return *this;
    }
    // A plain int would be ambiguous between the overloads, so callers convert it to this type
    // first.
    text& operator<<(std::uint32_t n)
    {
        m_out += std::to_string(n);
        return *this;
    }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

void write_mesh(text& t, const mesh& m, const surface& s, bool mirror, const std::string& skin)
{
    const std::size_t n = m.m_vertices.size(), f = m.face_count();
    // Mirroring turns the faces over, so the second and third corners change places along with the
    // sign of z; one without the other would show the faces from behind.
    const float z = mirror ? -1.0f : 1.0f;
    t << "Mesh body {\n" << n << ";\n";
    for (std::size_t i = 0; i < n; ++i) {
        const vec3 p = m.m_vertices[i].m_position;
        t << p.x << ";" << p.y << ";" << p.z * z << ";" << (i + 1 < n ? ",\n" : ";\n");
    }
    const auto faces = [&] {
        t << f << ";\n";
        for (std::size_t i = 0; i < f; ++i) {
            const std::uint32_t* c = &m.m_indices[3 * i];
            t << "3;" << c[0] << "," << (mirror ? c[2] : c[1]) << "," << (mirror ? c[1] : c[2])
              << (i + 1 < f ? ";,\n" : ";;\n");
        }
    };
    faces();
    t << "MeshNormals {\n" << n << ";\n";
    for (std::size_t i = 0; i < n; ++i) {
        const vec3 v = m.m_vertices[i].m_normal;
        t << v.x << ";" << v.y << ";" << v.z * z << ";" << (i + 1 < n ? ",\n" : ";\n");
    }
    // The normals' face list is the same as the mesh's, since each vertex has exactly one normal.
    faces();
    t << "}\nMeshTextureCoords {\n" << n << ";\n";
    for (std::size_t i = 0; i < n; ++i)
        t << m.m_vertices[i].m_u << ";" << m.m_vertices[i].m_v << ";" << (i + 1 < n ? ",\n" : ";\n");
    // One face index: the reader repeats the last one over the remaining faces.
    t << "}\nMeshMaterialList {\n1;\n1;\n0;;\nMaterial {\n"
      << s.m_r << ";" << s.m_g << ";" << s.m_b << ";" << s.m_a << ";;\n"
      << s.m_power << ";\n"
      << s.m_specular << ";" << s.m_specular << ";" << s.m_specular << ";;\n"
      << "0.0;0.0;0.0;;\nTextureFilename {\n\"" << s.m_texture << "\";\n}\n}\n}\n"
      << skin << "}\n";
}

void write_matrix(text& t, vec3 translation)
{
    // The matrix is for row vectors, so the translation is in the last of the four rows.
    t << "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0," << translation.x << "," << translation.y << ","
      << translation.z << ",1.0;;";
}

}  // namespace

std::string static_x(const mesh& m, const surface& s)
{
    text t;
    t << "xof 0303txt 0032\n";
    write_mesh(t, m, s, true, "");
    return t.take();
}

std::string skinned_x(const mesh& m, const surface& s, const skeleton& k)
{
    const std::size_t bones = k.m_bones.size();
    if (bones == 0 || k.m_tracks.size() != bones)
        throw std::logic_error("a skeleton needs a track for each of its bones");
    std::vector<vec3> world(bones);
    for (std::size_t b = 0; b < bones; ++b) {
        const int p = k.m_bones[b].m_parent;
        // A parent must have a lower index, so that its world offset is ready when a child adds to
        // it; only bone 0 may go without one.
        if (p >= int(b) || (p < 0 && b != 0))
            throw std::logic_error("bones must follow their parents from one root");
        // Bind frames are shifts without rotation, so offsets simply add up. Bones offset 1 and
        // then 2 up end at 3, and the negated sum written below takes a vertex back by 3.
        world[b] = (p < 0 ? vec3{} : world[std::size_t(p)]) + k.m_bones[b].m_offset;
    }
    text skin;
    // At most one bone per vertex and per face, then the number of bones. It fits meshes built
    // with append, which gives a whole part to one bone.
    skin << "XSkinMeshHeader {\n1;\n1;\n" << bones << ";\n}\n";
    for (std::size_t b = 0; b < bones; ++b) {
        std::vector<std::uint32_t> on;
        for (std::size_t i = 0; i < m.m_vertices.size(); ++i)
            if (m.m_vertices[i].m_bone == b)
                on.push_back(std::uint32_t(i));
        if (on.empty())
            throw std::logic_error("bone " + k.m_bones[b].m_name + " moves no vertex");
        skin << "SkinWeights {\n\"" << k.m_bones[b].m_name << "\";\n" << on.size() << ";\n";
        for (std::size_t i = 0; i < on.size(); ++i)
            skin << on[i] << (i + 1 < on.size() ? "," : ";\n");
        for (std::size_t i = 0; i < on.size(); ++i)
            skin << 1.0f << (i + 1 < on.size() ? "," : ";\n");
        // The offset takes a vertex from the model into its bone's bind frame.
        write_matrix(skin, world[b] * -1.0f);
        skin << "\n}\n";
    }

    text t;
    t << "xof 0303txt 0032\n";
    // Frames nest as the skeleton does; the mesh sits in the root frame.
    const auto frame = [&](auto&& self, std::size_t b) -> void {
        t << "Frame " << k.m_bones[b].m_name << " {\nFrameTransformMatrix {\n";
        write_matrix(t, k.m_bones[b].m_offset);
        t << "\n}\n";
        // b is 0 for the root alone, so the skin text is taken just once.
        if (b == 0)
            write_mesh(t, m, s, false, skin.take());
        // Children come after their parent, as checked above, so the search can start at b + 1.
        for (std::size_t c = b + 1; c < bones; ++c)
            if (k.m_bones[c].m_parent == int(b))
                self(self, c);
        t << "}\n";
    };
    frame(frame, 0);
    t << "AnimTicksPerSecond {\n" << std::uint32_t(k_ticks_per_second) << ";\n}\nAnimationSet anim {\n";
    for (std::size_t b = 0; b < bones; ++b) {
        const std::vector<bone_key>& keys = k.m_tracks[b];
        if (keys.empty())
            throw std::logic_error("bone " + k.m_bones[b].m_name + " has no keys");
        t << "Animation {\n{ " << k.m_bones[b].m_name << " }\n";
        // Key types are 0 for rotation, 1 for scale and 2 for position.
        for (int type : {0, 1, 2}) {
            t << "AnimationKey {\n" << std::uint32_t(type) << ";\n" << keys.size() << ";\n";
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const bone_key& key = keys[i];
                // Adding a half rounds to the nearest tick instead of cutting down; times must not
                // be negative.
                t << std::uint32_t(key.m_time * float(k_ticks_per_second) + 0.5f) << ";";
                // The file holds (w, x, y, z) of the conjugate; the game conjugates it back.
                if (type == 0)
                    t << "4;" << key.m_qw << "," << -key.m_qx << "," << -key.m_qy << "," << -key.m_qz;
                else {
                    const vec3 v = type == 1 ? key.m_scale : key.m_translation;
                    t << "3;" << v.x << "," << v.y << "," << v.z;
                }
                t << (i + 1 < keys.size() ? ";;,\n" : ";;;\n");
            }
            t << "}\n";
        }
        t << "}\n";
    }
    t << "}\n";
    return t.take();
}

}  // namespace mesh_gen
