/*
 * Creates the Direct3D object of the back-end currently selected, real or null, and returns null
 * when the SDK version does not match.
 */
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"

namespace d3d9 {

direct3d* direct3d_create9(std::uint32_t sdk_version)
{
    if (sdk_version != k_sdk_version)
        return nullptr;
    if (win32::current_backend() == win32::backend::k_real)
        return gl::create_direct3d();
    return null::create_direct3d();
}

}  // namespace d3d9
