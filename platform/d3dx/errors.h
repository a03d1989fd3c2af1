/*
 * Gives D3DX's own failure codes as typed constants, written as unsigned values and cast because
 * their top bit, the HRESULT failure bit, is set.
 */
#pragma once

// The HRESULTs of D3DX itself (D3DXERR_*); the Direct3D ones are in platform/d3d9/types.h.

#include "platform/d3d9/types.h"

namespace d3dx {

// The values run consecutively up to 0x88760B5C; callers may compare them with D3DX's numbers, so
// they must not be renumbered.
constexpr d3d9::hresult k_err_cannot_modify_index_buffer = static_cast<d3d9::hresult>(0x88760B54u);
constexpr d3d9::hresult k_err_invalid_mesh = static_cast<d3d9::hresult>(0x88760B55u);
constexpr d3d9::hresult k_err_cannot_attr_sort = static_cast<d3d9::hresult>(0x88760B56u);
constexpr d3d9::hresult k_err_skinning_not_supported = static_cast<d3d9::hresult>(0x88760B57u);
constexpr d3d9::hresult k_err_too_many_influences = static_cast<d3d9::hresult>(0x88760B58u);
constexpr d3d9::hresult k_err_invalid_data = static_cast<d3d9::hresult>(0x88760B59u);
constexpr d3d9::hresult k_err_loaded_mesh_has_no_data = static_cast<d3d9::hresult>(0x88760B5Au);
constexpr d3d9::hresult k_err_duplicate_named_fragment = static_cast<d3d9::hresult>(0x88760B5Bu);
constexpr d3d9::hresult k_err_cannot_remove_last_item = static_cast<d3d9::hresult>(0x88760B5Cu);

}  // namespace d3dx
