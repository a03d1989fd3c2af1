// Skinned models posed and drawn per frame: 30 instances of a 20-bone chain (a ribbon
// of 40 triangles whose rows blend between neighbouring bones, every bone animated)
// at 1024 x 768 on the real back-end, offscreen, through a blending effect. Each
// instance has its own animation time, so every frame samples 600 bone tracks,
// combines 30 poses and draws every bone combination. The frames present and wait
// for the GPU at their end. Prints the frame time and leaves one frame as
// skinned_bench.png.


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/bench/offscreen_bench.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3dx/effect.h"

namespace {

using namespace vask;
using bench::fail;

constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_models = 30;
constexpr int k_bones = 20;
constexpr float k_bone_length = 0.1f;
constexpr int k_warm_up_frames = 10;
constexpr int k_frames = 100;

const char k_effect[] = R"(float4x4 matrix_projection;
float4x4 matrix_view;
int weight_count;
glsl_vertex vs_skin {
  void main() {
    vec4 p = vec4(in_position, 1.0);
    vec4 blended = vec4(0.0);
    float sum = 0.0;
    for (int j = 0; j < d3d_vertex_blend_count; ++j) {
      blended += (d3d_world[j] * p) * in_blendweight[j];
      sum += in_blendweight[j];
    }
    blended += (d3d_world[d3d_vertex_blend_count] * p) * (1.0 - sum);
    gl_Position = matrix_projection * (matrix_view * blended);
  }
}
glsl_fragment ps_flat { void main() { out_color = vec4(1.0, 0.75, 0.25, 1.0); } }
technique t0 {
  pass p0 { ZEnable = false; CullMode = None; VertexBlend = <weight_count>; VertexShader = vs_skin; PixelShader = ps_flat; }
}
)";

std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
    return text;
}

std::string identity_matrix_with_y(float y)
{
    return "1,0,0,0, 0,1,0,0, 0,0,1,0, 0," + number(y) + ",0,1;;";
}

// Bones b0 .. b19 in a chain, b0 at the origin and each one a bone length above its
// parent; row r of the ribbon lies at r bone lengths and is shared by bones r - 1 and
// r. Each bone sways about z over two seconds.
std::string chain_file()
{
    std::string frames, close;
    for (int b = 0; b < k_bones; ++b) {
        frames += "Frame b" + std::to_string(b) + " { ";
        close += "} ";
    }
    std::string positions, faces, weights;
    const int rows = k_bones + 1;
    for (int r = 0; r < rows; ++r) {
        const std::string y = number(static_cast<float>(r) * k_bone_length);
        positions += "-0.05;" + y + ";0.0;, 0.05;" + y + ";0.0;" + (r + 1 == rows ? ";" : ",");
    }
    for (int r = 0; r + 1 < rows; ++r) {
        const int v = 2 * r;
        faces += "3;" + std::to_string(v) + "," + std::to_string(v + 2) + "," + std::to_string(v + 1) + ";, 3;" +
                 std::to_string(v + 1) + "," + std::to_string(v + 2) + "," + std::to_string(v + 3) + ";" +
                 (r + 2 == rows ? ";" : ",");
    }
    for (int b = 0; b < k_bones; ++b) {
        // Rows b (half, all of it for b = 0) and b + 1 (half, all of it for the last bone).
        const std::string low = b == 0 ? "1.0" : "0.5";
        const std::string high = b + 1 == k_bones ? "1.0" : "0.5";
        const int r = b;
        weights += "SkinWeights { \"b" + std::to_string(b) + "\"; 4; " + std::to_string(2 * r) + "," +
                   std::to_string(2 * r + 1) + "," + std::to_string(2 * r + 2) + "," + std::to_string(2 * r + 3) +
                   "; " + low + "," + low + "," + high + "," + high + "; " +
                   identity_matrix_with_y(-static_cast<float>(b) * k_bone_length) + " } ";
    }
    std::string animations;
    for (int b = 0; b < k_bones; ++b) {
        const std::string t = b == 0 ? "0.0" : number(k_bone_length);
        animations += "Animation { { b" + std::to_string(b) + " } AnimationKey { 0; 3; 0; 4; 1.0,0.0,0.0,0.0;;, " +
                      "1; 4; 0.9962,0.0,0.0,0.0872;;, 2; 4; 1.0,0.0,0.0,0.0;;; } AnimationKey { 2; 3; 0; 3; 0.0," +
                      t + ",0.0;;, 1; 3; 0.0," + t + ",0.0;;, 2; 3; 0.0," + t + ",0.0;;; } } ";
    }
    return "xof 0303txt 0032\nAnimTicksPerSecond { 1; }\nFrame root { " + frames + close +
           "Frame ribbon { Mesh { " + std::to_string(2 * rows) + "; " + positions + " " +
           std::to_string(2 * k_bones) + "; " + faces + " XSkinMeshHeader { 2; 3; " + std::to_string(k_bones) +
           "; } " + weights + "} } }\nAnimationSet sway { " + animations + "}\n";
}

}  // namespace

int main()
{
    bench::offscreen_device offscreen(L"skinned_bench", k_width, k_height, false);
    d3d9::device* device = offscreen.device();
    vask::dx9_device& dx9 = offscreen.dx9();

    const std::string text = chain_file();
    std::unique_ptr<skin_mesh_data> data =
        load_skin_mesh_data(dx9, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!data)
        fail("the chain did not load");
    resource_entry<skin_model> model;
    model.m_object = new skin_model(dx9, *data, 0, 0);
    data.reset();
    if (model.m_object->mesh().bone_count() != k_bones + 1)
        fail("the chain has " + std::to_string(model.m_object->mesh().bone_count()) + " bones");

    resource_entry<d3dx::effect> effect;
    com_ptr<d3dx::buffer> errors;
    if (d3d9::failed(d3dx::create_effect(device, k_effect, sizeof k_effect - 1, nullptr, nullptr, 0, nullptr,
                                         &effect.m_object, errors.put())))
        fail(errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "no effect");
    material m;
    m.m_effect = &effect;
    material* material_pointer = &m;

    camera_matrices matrices;
    matrices.m_projection = d3dx::matrix_ortho_lh(8.0f, 6.0f, 0.0f, 1.0f);
    matrices.m_view = d3dx::matrix_translation(0, -1.0f, 0.5f);
    matrices.m_camera_to_world = d3dx::matrix_identity();
    std::vector<d3dx::matrix> worlds;
    for (int i = 0; i < k_models; ++i)
        worlds.push_back(d3dx::matrix_translation(-3.6f + 0.25f * static_cast<float>(i), 0, 0));
    std::vector<skin_pose> poses(k_models);

    float clock = 0;
    const auto frame = [&] {
        clock += 1.0f / 60.0f;
        device->clear(0, nullptr, get_clear_flags(dx9), 0xFF203040u, 1.0f, 0);
        device->begin_scene();
        for (int i = 0; i < k_models; ++i) {
            skin_pose::update(model, clock + 0.13f * static_cast<float>(i), poses[static_cast<std::size_t>(i)]);
            skin_mesh::draw(matrices, dx9, worlds[static_cast<std::size_t>(i)], material_pointer,
                            poses[static_cast<std::size_t>(i)], model, nullptr);
        }
        device->end_scene();
        device->present(nullptr, nullptr, nullptr, nullptr);
        d3d9::gl::finish(device);
    };
    for (int f = 0; f < k_warm_up_frames; ++f)
        frame();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < k_frames; ++f)
        frame();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;

    // One more frame, read back before it is presented.
    device->clear(0, nullptr, get_clear_flags(dx9), 0xFF203040u, 1.0f, 0);
    device->begin_scene();
    for (int i = 0; i < k_models; ++i)
        skin_mesh::draw(matrices, dx9, worlds[static_cast<std::size_t>(i)], material_pointer,
                        poses[static_cast<std::size_t>(i)], model, nullptr);
    device->end_scene();
    bench::save_png(bench::read_back_buffer(device, k_width, k_height), k_width, k_height, "skinned_bench.png");

    std::printf("figure skinned_30x20_ms = %.3f ms\n", took.count() / k_frames);

    effect.m_object->release();
    model.m_object->release();
    return 0;
}
