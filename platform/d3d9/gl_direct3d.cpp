#include "platform/d3d9/gl_backend.h"

namespace d3d9::gl {

direct3d* create_direct3d()
{
    return nullptr;
}

}  // namespace d3d9::gl
