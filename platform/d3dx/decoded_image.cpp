/*
 * Picks a decoder from the first bytes of the data and runs it in full or for the header only.
 * Both public readers go through read, so they choose the same decoder for the same bytes.
 */
#include "platform/d3dx/detail/decoded_image.h"

#include "platform/d3d9/format_info.h"
#include "platform/d3dx/detail/dds_file.h"
#include "platform/d3dx/detail/stb_file.h"
#include "platform/d3dx/errors.h"

namespace d3dx {

namespace {

hresult read(const std::uint8_t* data, std::size_t size, bool header_only, decoded_image& out)
{
    if (!data || size == 0)
        return k_err_invalid_data;
    if (is_dds(data, size))
        return read_dds(data, size, header_only, out);
    // TGA has no signature: whatever is neither DDS nor PNG is tried as TGA.
    return read_stb_image(data, size, is_png(data, size), header_only, out);
}

}  // namespace

std::uint64_t level_bytes(d3d9::format f, std::uint32_t width, std::uint32_t height)
{
    const d3d9::format_layout layout = d3d9::layout_of(f);
    // Partial blocks count as whole ones: 5 x 3 pixels take 2 x 1 blocks. Widening to 64 bits
    // comes before the sums and products so they do not wrap.
    if (layout.m_block_compressed)
        return (static_cast<std::uint64_t>(width) + 3) / 4 * ((static_cast<std::uint64_t>(height) + 3) / 4) *
               layout.m_bytes;
    return static_cast<std::uint64_t>(width) * height * layout.m_bytes;
}

hresult read_image_info(const std::uint8_t* data, std::size_t size, image_info& out)
{
    decoded_image image;
    const hresult hr = read(data, size, true, image);
    // A failed read leaves the caller's out unchanged.
    if (d3d9::succeeded(hr))
        out = image.m_info;
    return hr;
}

hresult decode_image(const std::uint8_t* data, std::size_t size, decoded_image& out)
{
    return read(data, size, false, out);
}

}  // namespace d3dx
