/*
 * Runs the mesh loader and the left-handed conversion on a null Direct3D device, with mesh files
 * held in memory. A test puts text into m_files, the opener registered in SetUp serves it by its
 * full path, and the loader turns it into a mesh whose buffers contents() copies out for
 * comparison. The map is shared with the opener, so files added after SetUp are still found.
 * Openers and log rules outlive a single test object, which is why the fixture clears the openers
 * before and after a test and lines_capture removes its own rule.
 */
#include "engine/render/mesh_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "null_device_fixture.h"
#include "tests/support/memory_read_stream.h"

namespace vask {
namespace {

using d3d9::decl_method;
using d3d9::decl_type;
using d3d9::decl_usage;

// One triangle with normals, its z values 0.25 (positions) and 1 (normals).
const char* const k_triangle = R"(xof 0303txt 0032
Mesh tri {
  3; 0.0; 0.0; 0.25;, 1.0; 0.0; 0.25;, 0.0; 1.0; 0.25;;
  1; 3; 0, 1, 2;;
  MeshNormals { 1; 0.0; 0.0; 1.0;; 1; 3; 0, 0, 0;; }
}
)";

// Collects the text sent to the resource log channel for as long as the object lives. A test
// declares it after the setup whose messages it wants to leave out and before the loads it checks.
struct lines_capture {
    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();
    log_rule_id m_rule;

    lines_capture()
    {
        flush_log_cache();
        // The appender holds its own share of the list instead of a pointer to this object, so it
        // does not depend on where the capture lives or how long.
        auto lines = m_lines;
        m_rule = log_manager::instance().add_appender(
            "resource", [lines](const std::string&, const std::string& text) { lines->push_back(text); }, "capture",
            0);
    }
    ~lines_capture() { log_manager::instance().remove_rule(m_rule); }
};

class mesh_loader_test : public testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // Openers left from elsewhere go first, so that they cannot serve a name that is missing
        // from the map.
        clear_stream_openers();
        auto files = m_files;
        // The map is searched at each call, with the exact name, directory and extension included.
        // An unknown name gives a null stream, which is how a test makes a file missing.
        register_stream_opener([files](const std::wstring& name) -> read_stream_ptr {
            const auto found = files->find(name);
            if (found == files->end())
                return nullptr;
            return quillent_test::make_memory_stream(
                std::span(reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size()), name);
        });
    }
    void TearDown() override
    {
        clear_stream_openers();
        null_device_fixture::TearDown();
    }

    std::shared_ptr<std::map<std::wstring, std::string>> m_files =
        std::make_shared<std::map<std::wstring, std::string>>();
};

// Copies count elements of T out of the index or vertex buffer, so the result stays valid after
// the unlock. The caller has to pick a T as wide as the stored element, 16 or 32 bits for indices,
// and a count that fits the buffer.
template <class T>
std::vector<T> contents(d3dx::mesh& m, bool indices, std::size_t count)
{
    void* data = nullptr;
    indices ? m.lock_index_buffer(d3d9::k_lock_read_only, &data) : m.lock_vertex_buffer(d3d9::k_lock_read_only, &data);
    std::vector<T> out(static_cast<const T*>(data), static_cast<const T*>(data) + count);
    indices ? m.unlock_index_buffer() : m.unlock_vertex_buffer();
    return out;
}

TEST_F(mesh_loader_test, left_handed_conversion_finds_its_elements_by_the_declaration)
{
    // Layouts of 7 floats: where position and normal sit, and a FLOAT3 of another
    // usage (or NORMAL 1) that must stay as it is.
    const d3d9::vertex_element position_first[] = {
        {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
        {0, 12, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 0},
        {0, 24, decl_type::k_float1, decl_method::k_default, decl_usage::k_texcoord, 0},
        d3d9::k_decl_end,
    };
    const d3d9::vertex_element position_later[] = {
        {0, 0, decl_type::k_float3, decl_method::k_default, decl_usage::k_texcoord, 0},
        {0, 12, decl_type::k_float1, decl_method::k_default, decl_usage::k_psize, 0},
        {0, 16, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
        d3d9::k_decl_end,
    };
    const d3d9::vertex_element other_normal[] = {
        {0, 0, decl_type::k_float1, decl_method::k_default, decl_usage::k_psize, 0},
        {0, 4, decl_type::k_float3, decl_method::k_default, decl_usage::k_normal, 1},
        {0, 16, decl_type::k_float3, decl_method::k_default, decl_usage::k_position, 0},
        d3d9::k_decl_end,
    };
    struct row {
        const char* name;
        const d3d9::vertex_element* declaration;
        std::uint32_t options;
        std::vector<int> negated;  // float slots whose sign flips
    };
    // The slot of a z value is the byte offset divided by 4, plus 2: a position at 0 gives 2, a
    // normal at 12 gives 3 + 2 = 5, a position at 16 gives 4 + 2 = 6. In the last row the normal
    // with usage index 1 has its z in slot 3, which must keep its sign.
    const row rows[] = {
        {"position and normal, 16-bit", position_first, d3dx::k_mesh_managed, {2, 5}},
        {"position at 16 after a texcoord, 32-bit", position_later, d3dx::k_mesh_managed | d3dx::k_mesh_32bit, {6}},
        {"normal 1 is no normal", other_normal, d3dx::k_mesh_systemmem, {6}},
    };
    dx9_device& device = make_device();
    for (const row& r : rows) {
        d3dx::mesh* raw = nullptr;
        ASSERT_EQ(d3dx::create_mesh(2, 4, r.options, r.declaration, device.device(), &raw), d3d9::k_ok) << r.name;
        com_ptr<d3dx::mesh> m(raw);
        ASSERT_EQ(m->get_num_bytes_per_vertex(), 28u) << r.name;
        void* data = nullptr;
        m->lock_vertex_buffer(0, &data);
        auto* floats = static_cast<float*>(data);
        // The values 1 to 28 are distinct and not zero, so both a changed sign and a moved float
        // show up. Integers this small are exact as floats and can be compared with plain
        // equality.
        for (int i = 0; i < 4 * 7; ++i)
            floats[i] = static_cast<float>(i + 1);
        m->unlock_vertex_buffer();
        const std::uint32_t indices[] = {0, 1, 2, 1, 3, 2};
        m->lock_index_buffer(0, &data);
        // The options decide the index width: the 32-bit mesh takes the array as it is, the others
        // need each index narrowed.
        if (r.options & d3dx::k_mesh_32bit) {
            std::memcpy(data, indices, sizeof indices);
        } else {
            for (int i = 0; i < 6; ++i)
                static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(indices[i]);
        }
        m->unlock_index_buffer();

        ASSERT_EQ(convert_to_left_handed(*m), d3d9::k_ok) << r.name;

        const std::vector<float> after = contents<float>(*m, false, 4 * 7);
        for (int i = 0; i < 4 * 7; ++i) {
            // The remainder is the slot within the vertex. Float 9 is slot 2 of the second vertex,
            // so with position_first its 10 must come back as -10.
            const bool flips = std::find(r.negated.begin(), r.negated.end(), i % 7) != r.negated.end();
            EXPECT_EQ(after[i], flips ? -(i + 1.0f) : i + 1.0f) << r.name << " float " << i;
        }
        // Widened to 32 bits, so that one expected list serves both index widths.
        std::vector<std::uint32_t> swapped;
        if (r.options & d3dx::k_mesh_32bit) {
            swapped = contents<std::uint32_t>(*m, true, 6);
        } else {
            for (std::uint16_t i : contents<std::uint16_t>(*m, true, 6))
                swapped.push_back(i);
        }
        // The last two indices of each triangle change places, 1, 3, 2 becoming 1, 2, 3. Negating
        // z reverses the winding, and this swap restores it.
        EXPECT_EQ(swapped, (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3})) << r.name;
    }
}

TEST_F(mesh_loader_test, a_loaded_mesh_is_mirrored_and_optimised)
{
    (*m_files)[L"data/mesh/tri.x"] = k_triangle;
    dx9_device& device = make_device();
    mesh_loader loader(device, L"data/mesh/");
    lines_capture log;
    // The second argument picks the memory: 0 gives a managed mesh, 1 one in system memory. The
    // two are separate loads of the same file, hence two log lines.
    com_ptr<d3dx::mesh> managed(loader.load(L"tri", 0));
    com_ptr<d3dx::mesh> system(loader.load(L"tri", 1));
    ASSERT_TRUE(managed && system);
    EXPECT_EQ(*log.m_lines, (std::vector<std::string>{"Loading static mesh `data/mesh/tri.x'\n",
                                                      "Loading static mesh `data/mesh/tri.x'\n"}));
    EXPECT_NE(managed.get(), system.get());
    EXPECT_EQ(managed->get_options(), d3dx::k_mesh_managed);
    EXPECT_EQ(system->get_options(), d3dx::k_mesh_systemmem);
    // The corners, in drawing order, after the mirror and the renumbering of the optimiser.
    const std::vector<float> v = contents<float>(*managed, false, 3 * 6);
    // The corners are collected through the indices, because the optimiser is free to renumber the
    // vertices. A vertex is 6 floats, position then normal, so index 2 starts at float 12.
    std::vector<float> corners;
    for (std::uint16_t i : contents<std::uint16_t>(*managed, true, 3))
        corners.insert(corners.end(), v.begin() + i * 6, v.begin() + i * 6 + 6);
    // Corners 0, 1, 2 of the file are drawn as 0, 2, 1, and their z values 0.25 and 1 have become
    // -0.25 and -1.
    EXPECT_EQ(corners, (std::vector<float>{0, 0, -0.25f, 0, 0, -1, 0, 1, -0.25f, 0, 0, -1, 1, 0, -0.25f, 0, 0, -1}));
    std::uint32_t ranges = 0;
    // With a null table the call reports just the number of ranges.
    managed->get_attribute_table(nullptr, &ranges);
    EXPECT_EQ(ranges, 1u) << "optimised with an attribute sort";
}

// Covers three ways to fail: a name without a stream, a face that uses index 5 in a mesh of 3
// vertices, and a file with a binary header. The loader answers each with the same substitute mesh
// instead of null.
TEST_F(mesh_loader_test, missing_and_broken_files_share_the_error_mesh)
{
    (*m_files)[L"m/broken.x"] = "xof 0303txt 0032 Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,5;; }";
    (*m_files)[L"m/binary.x"] = std::string("xof 0303bin 0032") + std::string(8, '\0');
    dx9_device& device = make_device();
    mesh_loader loader(device, L"m/");
    lines_capture log;
    com_ptr<d3dx::mesh> missing(loader.load(L"gone", 0));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*log.m_lines, (std::vector<std::string>{"Loading static mesh `m/gone.x'\n",
                                                      "Failed to load `m/gone.x', creating error-mesh\n"}));
    com_ptr<d3dx::mesh> broken(loader.load(L"broken", 0));
    com_ptr<d3dx::mesh> binary(loader.load(L"binary", 1));
    EXPECT_EQ(broken.get(), missing.get());
    // The request with parameter 1 gets this mesh too, although it is a managed one and not in
    // system memory.
    EXPECT_EQ(binary.get(), missing.get());
    // add_ref returns the new count: one for the loader, three for the pointers in this test and
    // one for this call, which the release below gives back.
    EXPECT_EQ(missing->add_ref(), 5u) << "the loader's and one for each fallback";
    missing->release();

    // The error mesh: 64 faces over 300 vertices, stored mirrored already.
    d3dx::mesh& e = *missing;
    EXPECT_EQ(e.get_num_faces(), 64u);
    EXPECT_EQ(e.get_num_vertices(), 300u);
    EXPECT_EQ(e.get_options(), d3dx::k_mesh_managed);
    EXPECT_EQ(e.get_num_bytes_per_vertex(), 32u);
    // 32 bytes are 8 floats: position in slots 0 to 2, normal in 3 to 5, then two more. Slot 4 is
    // therefore the y of the normal.
    const std::vector<float> v = contents<float>(e, false, 300 * 8);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 8), (std::vector<float>{-0.5f, -0.5f, -0.5f, 0, 1, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(v.begin() + 3 * 8, v.begin() + 3 * 8 + 3),
              (std::vector<float>{0.166667f, -0.166667f, -0.5f}));
    EXPECT_EQ(v[299 * 8 + 4], 1.0f) << "every normal is up";
    const std::vector<std::uint16_t> ix = contents<std::uint16_t>(e, true, 64 * 3);
    EXPECT_EQ(std::vector<std::uint16_t>(ix.begin(), ix.begin() + 9),
              (std::vector<std::uint16_t>{26, 29, 27, 27, 29, 28, 6, 7, 4}));
    // No face uses an index of 100 or more, so vertices 100 to 299 are stored without being drawn.
    EXPECT_LT(*std::max_element(ix.begin(), ix.end()), 100);
}

}  // namespace
}  // namespace vask
