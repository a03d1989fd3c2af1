// One frame of the rules (arena::update) at 60 frames a second on a field of 200
// bricks with 8 balls, 3 falling carriers and 10 shots, and with 64 balls. The field
// is rebuilt every half second of play, outside the measured time, so that the
// counts stay near those of the start. Prints the median time of one update as
// "figure arena_update_us" and "figure arena_update_64_balls_us".

#include "engine/core/compat.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/vector_math.h"
#include "engine/render/camera.h"
#include "game/world/arena.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/brick.h"
#include "game/world/level_scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Named entries without files and no particle effects: the rules only hold them.
class bench_services : public world_services {
public:
    vask::dx9_device* device() override { return nullptr; }
    effect_handle create_effect(const std::wstring&, vask::time_stamp) override { return nullptr; }
    // Each name gets an empty entry on first use. A std::map does not move its elements, so the
    // pointers handed out stay good as more names come in.
    mesh_entry* mesh(const std::wstring& name) override { return &m_meshes[name]; }
    texture_entry* texture(const std::wstring& name) override { return &m_textures[name]; }
    skin_entry* skin_model(const std::wstring& name, std::int32_t) override { return &m_skins[name]; }
    sound_entry* sound(const std::wstring& name) override { return &m_sounds[name]; }
    vask::material* material(const std::wstring&) override { return nullptr; }
    // No bone is ever found and sample_pose leaves the pose empty, so bat::update skips its bone
    // matrices and their cost is not in the figure.
    int bone_index(const skin_entry*, const std::string&) override { return -1; }
    float animation_length(const skin_entry*) override { return 0.0f; }
    void sample_pose(const skin_entry*, float, bone_pose& pose) override { pose.clear(); }

private:
    std::map<std::wstring, mesh_entry> m_meshes;
    std::map<std::wstring, texture_entry> m_textures;
    std::map<std::wstring, skin_entry> m_skins;
    std::map<std::wstring, sound_entry> m_sounds;
};

void serve_configuration()
{
    // Static, because the streams made below are given a span of these bytes and the map has to
    // outlive them.
    static const std::map<std::wstring, std::string> files{
        {L"config/arena_config.sp", ""},
        {L"config/bonus_carriers.sp", ""},
        {L"config/projectile_config.sp", "minigun { speed 30 radius 0.1 strength 3 damage 1 }\n"},
    };
    // update_bench calls this function on each of its runs; clearing first keeps the openers from
    // piling up.
    vask::clear_stream_openers();
    vask::register_stream_opener([](const std::wstring& name) -> vask::read_stream_ptr {
        const auto it = files.find(name);
        if (it == files.end())
            return nullptr;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(it->second.data());
        return std::make_unique<vask::text_stream>(name, std::span<const std::uint8_t>(bytes, it->second.size()));
    });
}

// Sixty of these make 4294967280, just under 2^32: a second is 2^32 units of the clock, and the
// sixtieth is rounded down.
constexpr vask::time_stamp k_frame = 71582788;  // 1/60 s
constexpr int k_frames_per_field = 30;

struct field {
    // The services and counters are declared before the arena that is given them, so that they are
    // destroyed after it.
    bench_services m_services;
    play_counters m_play;
    std::unique_ptr<arena> m_arena;
    vask::time_stamp m_now = 0;
    int m_frames = 0;

    explicit field(int balls)
    {
        vask::crt_rand_reset();
        m_arena = std::make_unique<arena>(m_services, 1, nullptr, &m_play);
        arena& a = *m_arena;
        // Four corners joined by three walls: left, far and right. The side at y = 0 stays open,
        // and the bat slides just above it at 1.
        const d3dx::vector2 corners[] = {{-21.0f, 0.0f}, {-21.0f, 45.0f}, {21.0f, 45.0f}, {21.0f, 0.0f}};
        for (int i = 0; i < 3; ++i)
            a.m_walls.push_back(wall_box(corners[i], corners[i + 1]));
        a.m_bat = std::make_shared<bat>(m_services, bat_model{}, d3dx::vector3(-21.0f, 0.0f, 1.0f),
                                        d3dx::vector3(21.0f, 0.0f, 1.0f));
        a.m_bat->m_control = 0.5f;

        auto type = std::make_shared<brick_type>();
        type->m_score = 20;
        int serial = 0;
        // Ten rows of twenty, at x -19 to 19 in steps of 2 and z 20 to 29 in steps of 1. The z of
        // a placement is the y of the play plane, so the balls, at y 5 to 15, start short of the
        // bricks.
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column) {
                brick_init init;
                init.m_type = type;
                init.m_box = vask::oriented_box3({0.9f, 0.25f, 0.4f}, d3dx::quaternion(), {0.0f, 0.0f, 0.0f});
                init.m_placement = d3dx::matrix_translation(-19.0f + 2.0f * static_cast<float>(column), 0.25f,
                                                            20.0f + 1.0f * static_cast<float>(row));
                auto b = make_brick(init, m_services, nullptr);
                b->m_serial = serial++;
                a.m_bricks.push_back(std::move(b));
            }
        a.settle_bricks();

        auto config = std::make_shared<ball_config>();
        for (int i = 0; i < balls; ++i) {
            // u never reaches 1. With 8 balls the last has u = 0.875, which gives x 13.5, y 13.75
            // and a slant to the left, while the first starts at x -18 and slants to the right, so
            // they head toward each other.
            const float u = static_cast<float>(i) / static_cast<float>(balls);
            auto b = std::make_shared<ball>(d3dx::vector2(-18.0f + 36.0f * u, 5.0f + 10.0f * u),
                                            vask::normalize2({0.6f - 1.2f * u, 1.0f}), 20.0f, config, m_services);
            b->start(m_now);
            a.add_ball(b);
        }
        for (int i = 0; i < 3; ++i) {
            auto c = a.create_bonus(i, m_now,
                                    vask::oriented_box::axis_aligned({-10.0f + 10.0f * static_cast<float>(i), 15.0f},
                                                                     {1.0f, 1.0f}));
            a.add_bonus_carrier(c);
        }
        for (int i = 0; i < 10; ++i) {
            auto shot = std::make_shared<projectile>(a.m_projectile_kinds[0],
                                                     d3dx::vector2(-15.0f + 3.0f * static_cast<float>(i), 2.0f),
                                                     m_services, 1);
            shot->start(m_now);
            a.add_projectile(shot);
        }
        a.start(m_now);
    }
};

void update_bench(benchmark::State& state)
{
    serve_configuration();
    const int balls = static_cast<int>(state.range(0));
    auto f = std::make_unique<field>(balls);
    const vask::camera_matrices frame{};
    for (auto _ : state) {
        // The new field is built completely before the old one is let go, and both happen before
        // the clock is read. m_now and m_frames begin again at 0.
        if (f->m_frames == k_frames_per_field)
            f = std::make_unique<field>(balls);
        // Advanced before the update, so that the first update already lies a whole frame after
        // the start at 0.
        f->m_now += k_frame;
        const auto start = std::chrono::steady_clock::now();
        f->m_arena->update(frame, f->m_now);
        const auto stop = std::chrono::steady_clock::now();
        ++f->m_frames;
        // In seconds, as the library expects under UseManualTime. The loop's other work, rebuilds
        // included, is then left out of the result.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

// The nine repetitions feed the median, and only aggregates reach the reporter. The Arg is the
// ball count that update_bench reads with state.range(0).
BENCHMARK(update_bench)
    ->Name("arena_update_us")
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(update_bench)
    ->Name("arena_update_64_balls_us")
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Google Benchmark's console table, then one figure line per benchmark: the median
// of the repetitions.
class figure_reporter : public benchmark::ConsoleReporter {
public:
    // Without colours, whose escapes would run into the figure lines.
    figure_reporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The table goes out and is flushed first, so that its text cannot land among the printf
        // lines.
        ConsoleReporter::ReportRuns(runs);
        GetOutputStream().flush();
        // Among the aggregates only the median gives a line. function_name leaves out the
        // argument, so the name carries no "/8". The adjusted time is in the benchmark's own unit:
        // the "us" is right only while Unit stays kMicrosecond.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                std::printf("figure %s = %.2f us\n", r.run_name.function_name.c_str(), r.GetAdjustedRealTime());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    figure_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
