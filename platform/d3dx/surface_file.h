#pragma once

// Saving a surface to an image file (D3DXSaveSurfaceToFileW). Only PNG is written.

#include <string>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/texture.h"

namespace d3dx {

// Writes the surface, or the source_rect part of it (null: all), to the file, which
// is replaced when it exists. A surface that cannot be locked (a render target, the
// back buffer) is first copied to system memory through its device. Surfaces of
// the formats A8R8G8B8 (alpha kept) and X8R8G8B8 (opaque) are saved; any other
// format, file format or a palette gives k_err_invalid_call, a file that cannot be
// written k_e_fail.
hresult save_surface_to_file(const std::wstring& path, image_file_format format, d3d9::surface* surface,
                             const palette_entry* palette, const d3d9::rect* source_rect);

}  // namespace d3dx
