// 14 particle systems of 3072 live particles each in one effect, simulated and drawn
// once a frame for 300 frames of 1/60 s, on the real back-end when an (offscreen)
// window can be had, else on the null one. Prints the mean time per frame:
//   figure particle_sim_43k_ms = VALUE ms
//   figure particle_draw_43k_ms = VALUE ms

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/props_parser.h"
#include "engine/core/resource_cache.h"
#include "engine/render/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/particle_effect_manager.h"
#include "platform/d3dx/effect.h"
#include "platform/win32/backend.h"

namespace {

// Feeds the engine's own particle manager from text built in memory and from loaders that make
// their objects on the spot, so the run reads no effect or texture file of its own. The generated
// systems are parsed and registered under one name, an effect made of them is stepped by a clock
// derived from the frame number, and simulation and drawing are timed apart. The objects nest by
// lifetime: the manager goes first, then the references held in the caches, then the device, and
// the Direct3D object last.
constexpr int k_frames = 300;

// The draw's own cost, without the effect's: one pass that sets nothing. (Effects
// compiled through Boost.Wave fail in optimised builds at the time of writing, see
// the report of this benchmark.)
class pass_effect final : public d3dx::effect {
public:
    // Counting starts at 1, so the pointer that load returns already carries a reference and needs
    // no add_ref.
    std::uint32_t add_ref() override { return ++m_refs; }
    std::uint32_t release() override
    {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    d3dx::hresult get_device(d3d9::device** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }
    d3dx::hresult get_pool(d3dx::effect_pool** out) override
    {
        *out = nullptr;
        return d3d9::k_ok;
    }
    d3dx::handle get_technique_by_name(const char*) override { return nullptr; }
    d3dx::handle get_technique(std::uint32_t) override { return nullptr; }
    std::uint32_t get_technique_count() override { return 0; }
    const char* get_technique_name(d3dx::handle) override { return nullptr; }
    d3dx::handle get_current_technique() override { return nullptr; }
    d3dx::hresult set_technique(d3dx::handle) override { return d3d9::k_ok; }
    d3dx::hresult validate_technique(d3dx::handle) override { return d3d9::k_ok; }
    // Ends a search at once: a null handle and k_s_false, which is a success code under the COM
    // convention and so differs from the failures of the getters.
    d3dx::hresult find_next_valid_technique(d3dx::handle, d3dx::handle* out) override
    {
        *out = nullptr;
        return d3d9::k_s_false;
    }
    // Reports one pass, so a caller that loops over the passes draws its geometry once; with 0
    // such a loop would submit nothing and the draw figure would lose its meaning.
    d3dx::hresult begin(std::uint32_t* passes, std::uint32_t) override
    {
        *passes = 1;
        return d3d9::k_ok;
    }
    d3dx::hresult begin_pass(std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult commit_changes() override { return d3d9::k_ok; }
    d3dx::hresult end_pass() override { return d3d9::k_ok; }
    d3dx::hresult end() override { return d3d9::k_ok; }
    d3dx::hresult set_float(const char*, float) override { return d3d9::k_ok; }
    d3dx::hresult set_float_array(const char*, const float*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_int(const char*, std::int32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_bool(const char*, bool) override { return d3d9::k_ok; }
    d3dx::hresult set_vector(const char*, const d3dx::vector4&) override { return d3d9::k_ok; }
    d3dx::hresult set_vector_array(const char*, const d3dx::vector4*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_matrix(const char*, const d3dx::matrix&) override { return d3d9::k_ok; }
    d3dx::hresult set_matrix_array(const char*, const d3dx::matrix*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_texture(const char*, d3d9::base_texture*) override { return d3d9::k_ok; }
    // The getters fail and leave the output as the caller had it, apart from get_texture, which
    // nulls it. A caller must look at the result before using the value.
    d3dx::hresult get_float(const char*, float*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_int(const char*, std::int32_t*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_bool(const char*, bool*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_vector(const char*, d3dx::vector4*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix(const char*, d3dx::matrix*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix_array(const char*, d3dx::matrix*, std::uint32_t) override { return d3d9::k_e_fail; }
    d3dx::hresult get_texture(const char*, d3d9::base_texture** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }
    d3dx::hresult on_lost_device() override { return d3d9::k_ok; }
    d3dx::hresult on_reset_device() override { return d3d9::k_ok; }

private:
    // Private, so the object can't live on the stack or be deleted from outside; it goes through
    // release alone.
    ~pass_effect() override = default;
    std::uint32_t m_refs = 1;
};

class effect_loader final : public vask::resource_loader<d3dx::effect> {
public:
    // Name and number are ignored, so any effect asked for gets a new object with one reference,
    // which main gives back through the cache entries.
    d3dx::effect* load(const std::wstring&, std::int32_t) override { return new pass_effect; }
};

class texture_loader final : public vask::resource_loader<d3d9::texture> {
public:
    explicit texture_loader(d3d9::device* device) : m_device(device) {}
    // Any name yields an 8 x 8 texture with a single level. Its pixels aren't written here, as the
    // bench measures time and not the picture.
    d3d9::texture* load(const std::wstring&, std::int32_t) override
    {
        d3d9::texture* t = nullptr;
        m_device->create_texture(8, 8, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &t);
        return t;
    }

private:
    d3d9::device* m_device;
};

// Each system keeps its 3072 particles: a one-second life, emitted all through it.
std::string systems_text()
{
    std::ostringstream text;
    // Counting from 10 gives s10 to s23, all two digits, so text order and number order agree. The
    // orientation cycles 0, 1, 2 through i % 3: types 0 and 1 get five systems each and type 2
    // gets four.
    for (int i = 0; i < 14; ++i) {
        text << 's' << 10 + i
             << " { offset 0 length 1 cycles 0 particle_count 3072 emit_period 1 emit_position 1 "
                "p1 (2, 0.5, 0) emit_params (0, 180, 0, 360) emit_velocity 1 v1 (1, 3, 0) a0 (0, -1, 0) "
                "scale (0.05, 0.02) initial_scale (0, 0.01) rotation (0, 90) color (0xFFFFFFFF, 0x80FF8000, 0x00FF0000) "
                "texture (0, 3) frame_cells (2, 2) frames 4 orient_type "
             << i % 3 << " }\n";
    }
    return text.str();
}

vask::props::composite parse(const std::string& text)
{
    vask::props::composite root;
    std::wstring errors;
    // The parser takes a begin and end pair of bytes, so the length comes from the string and not
    // from a terminator.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    vask::props::append_from_range(bytes, bytes + text.size(), root, errors, L"bench.sp");
    return root;
}

}  // namespace

int main()
{
    const char* backend = "real";
    // The back-end is chosen before the window is created, and again before the second try, since
    // window and device must come from the same one.
    win32::select_backend(win32::backend::k_real);
    auto window = std::make_unique<vask::app_window>();
    if (!window->create(nullptr, L"particle_bench", 640, 480, false)) {
        backend = "null";
        win32::select_backend(win32::backend::k_null);
        // A new window object for the null back-end, so nothing of the failed attempt is carried
        // over.
        window = std::make_unique<vask::app_window>();
        if (!window->create(nullptr, L"particle_bench", 640, 480, false)) {
            std::fprintf(stderr, "particle_bench: no window\n");
            return 1;
        }
    }
    window->set_client_size(640, 480);
    d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
    if (!d3d) {
        std::fprintf(stderr, "particle_bench: no Direct3D\n");
        return 1;
    }
    {
        vask::dx9_device_factory factory(d3d);
        // The same order of choices as in offscreen_device; they come before create_device, which
        // builds on them.
        factory.choose_behaviour_flags();
        factory.select_windowed();
        factory.select_depth_stencil();
        d3d9::device* d = factory.create_device(window->handle());
        vask::dx9_device device(factory, d);
        effect_loader effects_loader;
        texture_loader textures_loader(d);
        vask::resource_cache<d3dx::effect> effects(effects_loader);
        vask::resource_cache<d3d9::texture> textures(textures_loader);
        {
            // The manager has a scope of its own so that it is destroyed before the cached effects
            // and textures it refers to are released below.
            vask::particle_effect_manager manager(device, effects, textures, nullptr);
            // The name ties three steps together: the systems are added as "bench", the effect
            // text refers to that system, and create_effect asks for the effect of the same name.
            manager.renderer().add_systems(L"bench", vask::read_particle_systems(parse(systems_text()), L"bench"));
            manager.register_effects(parse("bench { particle { system \"bench\" } }"));
            vask::particle_effect_handle effect = manager.create_effect(L"bench", 0);

            // The 4:3 aspect matches the 640 x 480 client area. The camera never moves, so its
            // matrices are taken once, outside the timed loop.
            vask::look_at_camera camera(0.1f, 100.0f, 4.0f / 3.0f, 1.0f);
            camera.set_eye({0, 1, -6});
            const vask::camera_matrices matrices = camera.get_matrices();
            using clock = std::chrono::steady_clock;
            clock::duration sim{};
            clock::duration draw{};
            // The bound is inclusive: 301 passes, of which frame 0 goes untimed, leaving exactly
            // the k_frames the totals are divided by.
            for (int frame = 0; frame <= k_frames; ++frame) {
                // Time comes from the frame number and not from the clock, so a slow machine
                // simulates the same steps. Multiplying before dividing keeps rounding from adding
                // up: frame 60 is exactly one second and frame 300 exactly five.
                const vask::time_stamp now = vask::k_one_second * frame / 60;
                const auto t0 = clock::now();
                manager.update(now);
                const auto t1 = clock::now();
                // The draw time runs from here to after the present, so it includes the clear and
                // any blocking in present. Unlike bench::frame_ms, nothing waits for the GPU to
                // finish.
                d->begin_scene();
                d->clear(0, nullptr, d3d9::k_clear_target, 0xFF000000, 1.0f, 0);
                manager.draw(matrices, -1);
                d->end_scene();
                d->present(nullptr, nullptr, nullptr, nullptr);
                const auto t2 = clock::now();
                // Frame 0 fills the emitters: the figures are of the steady state.
                if (frame > 0) {
                    sim += t1 - t0;
                    draw += t2 - t1;
                }
            }
            // Counted after the last frame as a check on the load: 14 systems of 3072 make 43008,
            // the 43k in the figure names. Component 0 is the single particle block of the effect
            // text.
            std::size_t live = 0;
            for (const auto& e : effect.get()->components()[0]->emitters())
                live += e.count();
            // Converts a total to a mean: 600 ms over 300 frames prints as 2.000. The parameter d
            // hides the device of that name.
            const auto ms = [](clock::duration d) {
                return std::chrono::duration<double, std::milli>(d).count() / k_frames;
            };
            std::printf("back-end: %s, live particles: %zu\n", backend, live);
            std::printf("figure particle_sim_43k_ms = %.3f ms\n", ms(sim));
            std::printf("figure particle_draw_43k_ms = %.3f ms\n", ms(draw));
        }
        // Gives back the reference each loader handed over, while the device that made the
        // textures still exists.
        for (auto& [key, entry] : effects.entries())
            entry.m_object->release();
        for (auto& [key, entry] : textures.entries())
            entry.m_object->release();
        d->release();
    }
    // Comes after the scope that holds the factory, which was given this pointer.
    d3d->release();
    return 0;
}
