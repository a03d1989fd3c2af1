/*
 * Loads effects from files in a temporary folder, with their includes served from memory, and then
 * runs techniques and passes on them. load() hands the caller a reference either to the compiled
 * effect or, when compiling fails or no technique is usable, to one error effect shared by the
 * loader; both are released the same way. The scope tests wrap a loaded effect in an effect_entry
 * and check that technique_scope and effect_pass_scope put back the technique, the render states
 * and the Begin/End balance, even when an exception leaves the block.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../support/memory_read_stream.h"
#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/effect_include_handler.h"
#include "engine/render/effect_loader.h"
#include "engine/render/effect_scopes.h"
#include "platform/d3d9/error_text.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::null_device_fixture;

// Collects the messages of one channel while it lives. The appender keeps this object's address,
// so the object cannot be copied and removes its rule on destruction.
class log_capture {
public:
    explicit log_capture(const std::string& channel)
    {
        // Messages cached before this point are delivered now, so that they do not turn up among
        // the captured lines.
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~log_capture() { log_manager::instance().remove_rule(m_rule); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

// The virtual file system of a test: names to texts, and the names asked for.
class memory_files {
public:
    memory_files()
    {
        register_stream_opener([this](const std::wstring& name) -> read_stream_ptr {
            // Recorded before the lookup, so names that are not found are listed as well.
            m_asked.push_back(narrow(name));
            // Runs in the middle of a compile, which lets a test look at the device state at that
            // moment.
            if (m_on_open)
                m_on_open();
            const auto found = m_files.find(narrow(name));
            if (found == m_files.end())
                return nullptr;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(found->second.data());
            return quillent_test::make_memory_stream({bytes, found->second.size()}, name);
        });
    }
    // The opener refers to this object, so it must not stay registered once the object is gone.
    ~memory_files() { clear_stream_openers(); }

    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_asked;
    std::function<void()> m_on_open;
};

class effect_loader_test : public null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        // The test's own name is part of the path, which keeps the files of different tests apart.
        m_folder = std::filesystem::temp_directory_path() /
                   ("effect_loader_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        null_device_fixture::TearDown();
    }

    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as written. The stream is a temporary and closes at the
        // end of the statement, so the file is complete before anything loads it.
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }
    // The slash at the end is needed, because the loader puts folder, name and extension together
    // as they are.
    std::wstring folder() const { return widen(m_folder.string() + "/"); }

    std::filesystem::path m_folder;
    memory_files m_files;
};

// The two passes of t0 differ only in ZWriteEnable, so that state tells which pass is active. t0
// comes first and so is the technique current after loading. The last technique has no pass, which
// makes BeginPass fail on it.
const char* const k_valid_fx = R"(
float4x4 matrix_world;
glsl_vertex vs { void main() { gl_Position = matrix_world * vec4(in_position, 1.0); } }
glsl_fragment fs { void main() { out_color = vec4(1.0); } }
technique t0 { pass p0 { ZWriteEnable = false; VertexShader = vs; PixelShader = fs; }
               pass p1 { ZWriteEnable = true; VertexShader = vs; PixelShader = fs; } }
technique transparent { pass p0 { AlphaBlendEnable = true; VertexShader = vs; PixelShader = fs; } }
technique empty { }
)";

TEST_F(effect_loader_test, includes_resolve_from_the_root_then_relative_to_the_including_file)
{
    // A chain of four files. "c.fxh" is named without a folder inside sub/b.fxh and is found
    // beside it as sub/c.fxh, while the angle-bracket include in sub/c.fxh goes back to the root.
    m_files.m_files["a.fxh"] = "#include \"sub/b.fxh\"\nfloat a;\n";
    m_files.m_files["sub/b.fxh"] = "#include \"c.fxh\"\nfloat b;\n";
    m_files.m_files["sub/c.fxh"] = "#include <sys.fxh>\nfloat c;\n";
    m_files.m_files["sys.fxh"] = "float d;\n";
    write("main.fx", std::string("#include \"a.fxh\"\n") + k_valid_fx);
    effect_loader loader(make_device(), folder(), L".fx");
    d3dx::effect* e = loader.load(L"main", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e, loader.err_effect());
    // main.fx is missing from the list because it is a real file and does not go through the
    // opener.
    EXPECT_EQ(m_files.m_asked, (std::vector<std::string>{"a.fxh", "sub/b.fxh", "sub/c.fxh", "sys.fxh"}));
    // d is declared in the innermost include, so setting it proves that the whole chain was
    // compiled in.
    EXPECT_EQ(e->set_float("d", 1.0f), d3d9::k_ok);
    // Every include opened during the compile has been closed again.
    EXPECT_EQ(loader.include_handler().open_count(), 0u);
    EXPECT_STREQ(e->get_technique_name(e->get_current_technique()), "t0");
    e->release();
}

TEST_F(effect_loader_test, the_include_handler_uses_its_system_folder_and_reports_missing_files)
{
    m_files.m_files["sys/x.fxh"] = "float x;";
    effect_include_handler handler(L"sys/");
    const void* data = nullptr;
    std::uint32_t bytes = 0;
    EXPECT_EQ(handler.open(d3dx::include_type::k_system, "x.fxh", nullptr, &data, &bytes), d3d9::k_ok);
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "float x;");
    // The same name as a local include has no "sys/" in front and no parent to be relative to, so
    // it is not found. The failure leaves the count of open files at 1.
    EXPECT_EQ(handler.open(d3dx::include_type::k_local, "x.fxh", nullptr, &data, &bytes), d3d9::k_err_not_found);
    EXPECT_EQ(handler.open_count(), 1u);
    int unknown = 0;
    // Closing a pointer the handler did not hand out succeeds and changes nothing.
    EXPECT_EQ(handler.close(&unknown), d3d9::k_ok);
    EXPECT_EQ(handler.open_count(), 1u);
}

TEST_F(effect_loader_test, unusable_files_fall_back_to_one_shared_err_effect_with_their_log_lines)
{
    write("no_technique.fx", "float x;\n");
    write("broken.fx", "float x\n");
    write("missing_include.fx", "#include \"nowhere.fxh\"\n");
    effect_loader loader(make_device(), folder(), L".fx");
    // Made after the loader, so the captures hold only what load() logs.
    log_capture errors("error");
    log_capture resources("resource");

    d3dx::effect* missing = loader.load(L"missing", 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing, loader.err_effect());
    ASSERT_EQ(errors.m_lines.size(), 2u);
    EXPECT_EQ(errors.m_lines[0], "Failed to load effect: error: (D3DERR_NOTFOUND) " +
                                     std::string(d3d9::error_description(d3d9::k_err_not_found)) + "\n");
    EXPECT_EQ(errors.m_lines[1], "  Returning err_effect\n");
    EXPECT_EQ(resources.m_lines, std::vector<std::string>{"Loading effect `" + m_folder.string() + "/missing.fx'\n"});

    const struct {
        const wchar_t* m_name;
        const char* m_line;
    } cases[] = {
        {L"no_technique", "No valid techniques found.\n"},
        {L"broken", "Failed to load effect: "},
        {L"missing_include", "Failed to load effect: "},
    };
    for (const auto& c : cases) {
        errors.m_lines.clear();
        d3dx::effect* e = loader.load(c.m_name, 0);
        // The same object as for the missing file: failures do not build further error effects,
        // they add a reference, which the release below gives back.
        EXPECT_EQ(e, missing) << narrow(c.m_name);
        ASSERT_EQ(errors.m_lines.size(), 2u) << narrow(c.m_name);
        EXPECT_EQ(errors.m_lines[0].rfind(c.m_line, 0), 0u) << errors.m_lines[0];
        EXPECT_EQ(errors.m_lines[1], "  Returning err_effect\n");
        e->release();
    }
    // One reference for the loader and one for the first caller.
    EXPECT_EQ(missing->release(), 1u);

    // The error effect has what the Part's draw code finds in it.
    d3dx::effect* err = loader.err_effect();
    const d3dx::handle t0 = err->get_technique_by_name("t0");
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(err->get_current_technique(), t0);
    EXPECT_EQ(err->set_matrix("matrix_world_view_projection", d3dx::matrix_identity()), d3d9::k_ok);
    std::uint32_t passes = 0;
    ASSERT_EQ(err->begin(&passes, 0), d3d9::k_ok);
    EXPECT_EQ(passes, 2u);
    ASSERT_EQ(err->begin_pass(0), d3d9::k_ok);
    std::uint32_t factor = 0;
    m_d3d_device->get_render_state(d3d9::render_state::k_texture_factor, factor);
    // The value is set by the first pass, which shows that begin_pass() applied the effect's
    // states to the device.
    EXPECT_EQ(factor, 0xffc03030u);
    err->end_pass();
    err->end();
}

TEST_F(effect_loader_test, defines_reach_the_compile_in_order)
{
    // LATER is defined as the name of the other define. With both in place, the two sides of the
    // #if expand to the same number and the #error is skipped. The array could not be declared
    // without the first define.
    write("defined.fx", "float4x4 bones[SKIN_MATRIX_ARRAY_SIZE];\n#if LATER != SKIN_MATRIX_ARRAY_SIZE\n#error no\n"
                        "#endif\n" + std::string(k_valid_fx));
    effect_loader loader(make_device(), folder(), L".fx");
    loader.add_define("SKIN_MATRIX_ARRAY_SIZE", std::to_string(k_skin_matrix_array_size));
    loader.add_define("LATER", "SKIN_MATRIX_ARRAY_SIZE");
    d3dx::effect* e = loader.load(L"defined", 0);
    EXPECT_NE(e, loader.err_effect());
    std::vector<d3dx::matrix> bones(30);
    // Accepted only if bones is an array parameter that survived the compile with its size taken
    // from the define.
    EXPECT_EQ(e->set_matrix_array("bones", bones.data(), 30), d3d9::k_ok);
    e->release();
}

TEST_F(effect_loader_test, software_vertex_processing_is_on_only_around_a_compile_on_a_mixed_device)
{
    // An empty include adds nothing to the effect. It is there so that the opener, and with it
    // m_on_open, runs during the compile.
    m_files.m_files["probe.fxh"] = "";
    write("probe.fx", "#include \"probe.fxh\"\n" + std::string(k_valid_fx));
    write("probe_broken.fx", "#include \"probe.fxh\"\nbroken");
    d3d9::caps& c = d3d9::null::current().m_adapters[0].m_caps;
    // Hardware transform without a pure device leads to mixed processing, where software vertex
    // processing can be switched at run time.
    c.m_dev_caps = d3d9::k_devcaps_hw_transform_and_light;
    c.m_vertex_shader_version = d3d9::vertex_shader_version(2, 0);
    dx9_device& device = make_device();
    ASSERT_TRUE(device.mixed_vertex_processing());
    effect_loader loader(device, folder(), L".fx");
    EXPECT_EQ(loader.compile_flags(), 0u);
    std::vector<bool> seen;
    m_files.m_on_open = [&] { seen.push_back(m_d3d_device->get_software_vertex_processing()); };
    for (const wchar_t* name : {L"probe", L"probe_broken"}) {
        // Parameter 1 asks for software vertex processing during the compile, and 0 leaves it off.
        for (std::int32_t parameter : {0, 1}) {
            seen.clear();
            loader.load(name, parameter)->release();
            // Exactly one value is expected, since the include is opened once per load. After the
            // load the state must be off again, for the broken file as well, or later draws would
            // run in software.
            EXPECT_EQ(seen, std::vector<bool>{parameter == 1}) << narrow(name) << parameter;
            EXPECT_FALSE(m_d3d_device->get_software_vertex_processing());
        }
    }
}

TEST_F(effect_loader_test, a_device_with_software_vertex_processing_compiles_with_flags_5)
{
    // Without any device capabilities the factory falls back to software vertex processing, and
    // the loader then picks other compile flags than the 0 it uses on a mixed device.
    d3d9::null::current().m_adapters[0].m_caps.m_dev_caps = 0;
    dx9_device& device = make_device();
    ASSERT_EQ(m_factory->behaviour_flags() & d3d9::k_create_software_vertex_processing,
              d3d9::k_create_software_vertex_processing);
    effect_loader loader(device, folder(), L".fx");
    EXPECT_EQ(loader.compile_flags(), 5u);
}

class effect_scope_test : public effect_loader_test {
protected:
    effect_entry& load(const wchar_t* name)
    {
        m_loader = std::make_unique<effect_loader>(make_device(), folder(), L".fx");
        // The entry takes over the reference returned by load(), and TearDown() gives it back.
        m_entry.m_object = m_loader->load(name, 0);
        return m_entry;
    }
    void TearDown() override
    {
        // The effect goes first, then its loader, and the base class takes down the rest last. The
        // check covers a test that stopped before loading.
        if (m_entry.m_object)
            m_entry.m_object->release();
        m_loader.reset();
        effect_loader_test::TearDown();
    }
    std::uint32_t z_write()
    {
        std::uint32_t v = 0;
        m_d3d_device->get_render_state(d3d9::render_state::k_z_write_enable, v);
        return v;
    }
    // Begin succeeds only on an effect that was ended.
    bool ended()
    {
        std::uint32_t passes = 0;
        if (d3d9::failed(m_entry.m_object->begin(&passes, 0)))
            return false;
        // The probe closes what it opened, so it can be used repeatedly and does not disturb the
        // next scope.
        m_entry.m_object->end();
        return true;
    }

    std::unique_ptr<effect_loader> m_loader;
    effect_entry m_entry;
};

TEST_F(effect_scope_test, pass_loops_end_the_effect_normally_early_and_through_exceptions)
{
    write("two.fx", k_valid_fx);
    effect_entry& entry = load(L"two");
    // Neither pass writes 7, so reading it back later proves that the old state was restored and
    // not merely left by a pass.
    m_d3d_device->set_render_state(d3d9::render_state::k_z_write_enable, 7);

    std::vector<std::uint32_t> z_per_pass;
    // The first pass is already active when the body runs, and next() moves on to the second,
    // which gives 0 and then 1. The scope variable dies with the loop, so the effect has ended by
    // the line after it.
    for (effect_pass_scope passes(entry); passes.more(); passes.next())
        z_per_pass.push_back(z_write());
    EXPECT_EQ(z_per_pass, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(z_write(), 7u);
    EXPECT_TRUE(ended());

    for (effect_pass_scope passes(entry); passes.more(); passes.next())
        break;
    EXPECT_EQ(z_write(), 7u);
    EXPECT_TRUE(ended());

    EXPECT_THROW(
        {
            effect_pass_scope passes(entry);
            throw std::runtime_error("draw failed");
        },
        std::runtime_error);
    EXPECT_EQ(z_write(), 7u);
    EXPECT_TRUE(ended());
}

TEST_F(effect_scope_test, a_failing_begin_pass_ends_the_effect_before_the_error_leaves)
{
    write("two.fx", k_valid_fx);
    effect_entry& entry = load(L"two");
    {
        effect_entry* handle = &entry;
        // Selects the technique without passes, so that Begin succeeds and BeginPass(0) fails.
        technique_scope empty(handle, "empty");
        log_capture errors("error");
        // The constructor itself throws, so the destructor of the scope does not run. The
        // constructor must end the effect before the error leaves it.
        EXPECT_THROW(effect_pass_scope passes(entry), std::exception);
        ASSERT_FALSE(errors.m_lines.empty());
        EXPECT_EQ(errors.m_lines.back().rfind("Effect::BeginPass failed", 0), 0u) << errors.m_lines.back();
        EXPECT_TRUE(ended());
    }
    // The technique scope closed with the block above and restored the earlier technique despite
    // the failure in between.
    EXPECT_STREQ(entry.m_object->get_technique_name(entry.m_object->get_current_technique()), "t0");
}

TEST_F(effect_scope_test, technique_scope_switches_by_name_and_restores)
{
    write("two.fx", k_valid_fx);
    effect_entry& entry = load(L"two");
    effect_entry* handle = &entry;
    d3dx::effect* e = entry.m_object;
    const d3dx::handle t0 = e->get_technique_by_name("t0");
    {
        technique_scope scope(handle, "transparent");
        EXPECT_EQ(e->get_current_technique(), e->get_technique_by_name("transparent"));
    }
    EXPECT_EQ(e->get_current_technique(), t0);
    {
        // The effect has no technique of this name. The scope then keeps the current one instead
        // of throwing, and its end changes nothing.
        technique_scope scope(handle, "t_write_z");
        EXPECT_EQ(e->get_current_technique(), t0);
    }
    EXPECT_EQ(e->get_current_technique(), t0);
}

}  // namespace
}  // namespace vask
