/*
 * Loads 2-D and cube textures from files and supplies a generated pattern when a file cannot be
 * used. Both loaders turn the name into a path through their shared base, open it and let D3DX
 * decode the bytes. What load returns carries one reference for the caller, while the loader holds
 * another on its pattern. The pattern is made at the first fallback and dropped when the device is
 * lost or the loader destroyed.
 */
#include "engine/render/texture_loader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "engine/core/open_stream.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_error.h"
#include "engine/render/d3d_names.h"
#include "engine/render/dx9_device.h"
#include "engine/render/surface_scoped_lock.h"
#include "platform/d3dx/texture.h"

namespace vask {

namespace {

// Edge of the pattern in texels. fill_err_texture loops to it without asking the surface, so a
// surface given to it must have this size and four bytes a texel.
constexpr std::uint32_t k_err_texture_edge = 32;

void fill_err_texture(d3d9::surface* surface)
{
    surface_scoped_lock lock(surface, 0);
    auto* rows = static_cast<std::uint8_t*>(lock.bits());
    for (std::uint32_t y = 0; y < k_err_texture_edge; ++y) {
        // Rows lie a pitch apart, which may be more than the 32 x 4 = 128 bytes of texels. The
        // cast keeps the product signed, as the pitch is.
        auto* row = rows + static_cast<std::ptrdiff_t>(y) * lock.pitch();
        for (std::uint32_t x = 0; x < k_err_texture_edge; ++x) {
            const std::uint32_t texel = err_texture_texel(x, y);
            std::memcpy(row + x * 4, &texel, 4);
        }
    }
}

bool ends_with(const std::wstring& s, const std::wstring& suffix)
{
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::uint32_t err_texture_texel(std::uint32_t x, std::uint32_t y)
{
    // Bit 2 of x and y picks the colour and bit 3 the alpha: texel (4, 0) gives 0x80FF8080 and
    // texel (8, 0) gives 0xFF000000.
    const std::uint32_t colour = ((x >> 2) ^ (y >> 2)) & 1 ? 0xFF8080 : 0x000000;
    const std::uint32_t alpha = ((x ^ y) >> 3) & 1 ? 0xFF : 0x80;
    return alpha << 24 | colour;
}

texture_loader_base::texture_loader_base(dx9_device& device, std::wstring folder, std::wstring_view suffix_list)
    : m_device(&device), m_folder(std::move(folder))
{
    std::size_t start = 0;
    while (start <= suffix_list.size()) {
        // The min turns "not found" into the end of the list, so the last piece needs no ':' after
        // it. For ".dds::.tga" the pieces are 0 to 4, an empty one at 5, and 6 to 10.
        const std::size_t end = std::min(suffix_list.find(L':', start), suffix_list.size());
        if (end > start) {
            m_suffixes.emplace_back(suffix_list.substr(start, end - start));
            log_record(log_resource()) << "  texture suffix: " << m_suffixes.back() << '\n';
        }
        start = end + 1;
    }
}

std::wstring texture_loader_base::resolve_path(const std::wstring& name) const
{
    const std::wstring path = m_folder + name;
    // A name that already has a known suffix is taken as it stands, without a look at whether the
    // file exists.
    for (const std::wstring& suffix : m_suffixes) {
        if (ends_with(name, suffix))
            return path;
    }
    for (const std::wstring& suffix : m_suffixes) {
        // The order of the list is the priority: the first suffix with a file wins, and a
        // directory of that name is passed over.
        const std::wstring probed = path + suffix;
        if (vfs_exists(probed) && vfs_not_directory(probed))
            return probed;
    }
    // A file stored without a listed suffix is still reached through this path.
    return path;
}

texture_loader::texture_loader(dx9_device& device, std::wstring folder, std::wstring_view suffix_list)
    : texture_loader_base(device, std::move(folder), suffix_list)
{
    m_device->add_resource(this);
}

texture_loader::~texture_loader()
{
    // Unregistered first, so the device no longer knows the loader when its pattern goes. The call
    // below runs this class's own version, as virtual calls in a destructor do.
    m_device->remove_resource(this);
    on_lost_device();
}

d3d9::texture* texture_loader::load(const std::wstring& name, std::int32_t)
{
    const std::wstring path = resolve_path(name);
    log_record(log_resource()) << "Loading texture `" << path << "'...\n";
    // The bytes belong to the stream, so it stays in scope until D3DX has decoded them.
    if (read_stream_ptr stream = open_stream(path, false); stream && stream->is_open()) {
        const std::span<const std::uint8_t> bytes = stream->data();
        d3dx::image_info info;
        d3d9::texture* texture = nullptr;
        // Zero for width, height and mip levels takes the size from the file and asks for the full
        // chain; a zero colour key turns keying off.
        const d3d9::hresult hr = d3dx::create_texture_from_file_in_memory_ex(
            m_device->device(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0, 0,
            d3d9::format::k_unknown, d3d9::pool::k_managed, d3dx::k_default, d3dx::k_default, 0, &info, nullptr,
            &texture);
        if (d3d9::succeeded(hr)) {
            log_record(log_resource()) << " Loaded. " << info.m_width << " x " << info.m_height << " x "
                                       << info.m_depth << " @ " << format_name(info.m_format) << "("
                                       << static_cast<std::uint32_t>(info.m_image_file_format) << ")\n";
            return texture;
        }
    }
    // Reached for a file that did not open and for one that did not decode, so the log line below
    // stands for both. Making the pattern can throw, and then load throws too.
    d3d9::texture* fallback = err_texture();
    log_record(log_resource()) << " Not found. Returning err_texture\n";
    // This reference is the caller's. Without it the caller's release would free the pattern while
    // m_err_texture still points to it.
    fallback->add_ref();
    return fallback;
}

void texture_loader::on_lost_device()
{
    // Gives up only the loader's own reference; holders of an earlier fallback keep the texture
    // alive through theirs.
    if (m_err_texture) {
        m_err_texture->release();
        m_err_texture = nullptr;
    }
}

d3d9::texture* texture_loader::err_texture()
{
    if (m_err_texture)
        return m_err_texture;
    // The holder releases the texture if a step below throws.
    com_ptr<d3d9::texture> texture;
    d3d9::hresult hr = m_device->device()->create_texture(k_err_texture_edge, k_err_texture_edge, 1, 0,
                                                         d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed,
                                                         texture.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to create texture");
    com_ptr<d3d9::surface> surface;
    hr = texture->get_surface_level(0, surface.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to obtain surface level");
    fill_err_texture(surface.get());
    // Stored only once it is filled, so after a throw the member is still null and the next
    // fallback starts afresh. detach hands the reference over to the member.
    m_err_texture = texture.detach();
    return m_err_texture;
}

cube_texture_loader::cube_texture_loader(dx9_device& device, std::wstring folder, std::wstring_view suffix_list)
    : texture_loader_base(device, std::move(folder), suffix_list)
{
    m_device->add_resource(this);
}

cube_texture_loader::~cube_texture_loader()
{
    // The same order as in texture_loader: off the device's list first, then the release.
    m_device->remove_resource(this);
    on_lost_device();
}

d3d9::cube_texture* cube_texture_loader::load(const std::wstring& name, std::int32_t)
{
    const std::wstring path = resolve_path(name);
    log_record(log_resource()) << "Loading cube texture `" << path << "'...\n";
    if (read_stream_ptr stream = open_stream(path, false); stream && stream->is_open()) {
        const std::span<const std::uint8_t> bytes = stream->data();
        d3dx::image_info info;
        d3d9::cube_texture* cube = nullptr;
        // Takes one edge length where the 2-D call takes width and height, since cube faces are
        // square.
        const d3d9::hresult hr = d3dx::create_cube_texture_from_file_in_memory_ex(
            m_device->device(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0,
            d3d9::format::k_unknown, d3d9::pool::k_managed, d3dx::k_default, d3dx::k_default, 0, &info, nullptr,
            &cube);
        if (d3d9::succeeded(hr)) {
            log_record(log_resource()) << " Loaded. " << info.m_width << " x " << info.m_height << " x "
                                       << info.m_depth << " / " << info.m_mip_levels << " mips @ "
                                       << static_cast<std::uint32_t>(info.m_format) << "("
                                       << static_cast<std::uint32_t>(info.m_image_file_format) << ")\n";
            return cube;
        }
    }
    d3d9::cube_texture* fallback = err_texture();
    log_record(log_resource()) << " Not found. Returning err_texture\n";
    // As for 2-D textures, one reference for the caller beside the loader's own.
    fallback->add_ref();
    return fallback;
}

void cube_texture_loader::on_lost_device()
{
    if (m_err_texture) {
        m_err_texture->release();
        m_err_texture = nullptr;
    }
}

d3d9::cube_texture* cube_texture_loader::err_texture()
{
    if (m_err_texture)
        return m_err_texture;
    com_ptr<d3d9::cube_texture> cube;
    d3d9::hresult hr = m_device->device()->create_cube_texture(k_err_texture_edge, 1, 0, d3d9::format::k_a8r8g8b8,
                                                              d3d9::pool::k_managed, cube.put());
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Failed to create cube texture");
    // Direct3D numbers the cube faces 0 to 5, so the index casts straight to a face. Each face's
    // surface is unlocked and released before the next is fetched.
    for (std::uint32_t face = 0; face < 6; ++face) {
        com_ptr<d3d9::surface> surface;
        hr = cube->get_cube_map_surface(static_cast<d3d9::cube_face>(face), 0, surface.put());
        if (d3d9::failed(hr))
            throw_d3d_error(hr, L"Failed to get cube surface");
        fill_err_texture(surface.get());
    }
    // Kept only when all six faces are filled.
    m_err_texture = cube.detach();
    return m_err_texture;
}

}  // namespace vask
