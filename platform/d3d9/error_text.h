#pragma once

// The DirectX error texts: the name and a description of an HRESULT, both from one
// table. An HRESULT outside the table gives "Unknown" and "Unknown error.".

#include "platform/d3d9/types.h"

namespace d3d9 {

// "D3DERR_DEVICELOST" for 0x88760868 (DXGetErrorString9).
const char* error_name(hresult hr);
// What the failure means (DXGetErrorDescription9).
const char* error_description(hresult hr);

}  // namespace d3d9
