// Text ".x" files from data meet the mesh loader on a null device: every input must
// give a mesh or a failure code, never a crash, a hang or an allocation out of
// proportion to the file.
#include <cstddef>
#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"

namespace {

d3d9::device* null_device()
{
    static d3d9::device* const device = [] {
        win32::select_backend(win32::backend::k_null);
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"xfile_fuzz";
        const win32::atom atom = win32::register_class_ex(wc);
        const win32::hwnd window = win32::create_window_ex(0, atom, L"xfile fuzz", 0, 0, 0, 64, 64,
                                                           win32::get_desktop_window(), nullptr, nullptr);
        d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        d3d9::device* d = nullptr;
        if (!d3d || d3d9::failed(d3d->create_device(0, d3d9::device_type::k_hal, window,
                                                    d3d9::k_create_hardware_vertex_processing, p, &d)))
            __builtin_trap();
        return d;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3dx::buffer* adjacency = nullptr;
    d3dx::buffer* materials = nullptr;
    d3dx::buffer* instances = nullptr;
    std::uint32_t count = 0;
    d3dx::mesh* mesh = nullptr;
    const d3d9::hresult hr =
        d3dx::load_mesh_from_x_in_memory(data, static_cast<std::uint32_t>(size), d3dx::k_mesh_managed, null_device(),
                                         &adjacency, &materials, &instances, &count, &mesh);
    if (d3d9::failed(hr)) {
        if (mesh || adjacency || materials || instances || count != 0)
            __builtin_trap();
        return 0;
    }
    const std::uint32_t faces = mesh->get_num_faces();
    const auto* adjacent = static_cast<const std::uint32_t*>(adjacency->get_buffer_pointer());
    for (std::uint32_t i = 0; i < faces * 3; ++i) {
        if (adjacent[i] != d3dx::k_no_neighbour && adjacent[i] >= faces)
            __builtin_trap();
    }
    if (d3d9::failed(mesh->optimize_inplace(d3dx::k_meshopt_compact | d3dx::k_meshopt_attr_sort |
                                                d3dx::k_meshopt_vertex_cache,
                                            adjacent, nullptr, nullptr, nullptr)))
        __builtin_trap();
    mesh->release();
    adjacency->release();
    if (materials)
        materials->release();
    if (instances)
        instances->release();
    return 0;
}
