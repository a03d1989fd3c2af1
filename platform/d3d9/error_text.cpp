/*
 * Turns an HRESULT into fixed text by searching one constant table that holds the code, the
 * symbolic name and the description side by side. Both public functions go through the same
 * search, so a code has either both texts or neither, and an unlisted code falls back to a fixed
 * string. The result is therefore a valid string for any input, and it points to static storage,
 * which the caller must not free. Nothing here changes at run time, so calls need no set-up and no
 * particular order.
 */
#include "platform/d3d9/error_text.h"

#include <array>

namespace d3d9 {

namespace {

// One row of the table. Both texts must be non-null, because the lookups return them without a
// check.
struct error_entry {
    // Kept as unsigned bits, the form in which the codes are usually written. The top bit marks a
    // failure: 0x8876086C has it, while S_FALSE and D3DOK_NOAUTOGEN (0x0876086F) do not and are
    // successes.
    std::uint32_t m_code;
    const char* m_name;
    const char* m_description;
};

// The array's size is deduced from its rows, so a new code needs only a new row. Rows need not be
// sorted, but a code should appear once, since the first match wins and a second row would not be
// reached.
constexpr std::array k_errors{
    error_entry{0x00000000u, "S_OK", "The call succeeded."},
    error_entry{0x00000001u, "S_FALSE", "The call succeeded with a false result."},
    error_entry{0x80004001u, "E_NOTIMPL", "The function is not implemented."},
    error_entry{0x80004002u, "E_NOINTERFACE", "The interface is not supported."},
    error_entry{0x80004003u, "E_POINTER", "An invalid pointer was passed."},
    error_entry{0x80004005u, "E_FAIL", "An undetermined error occurred."},
    error_entry{0x8007000Eu, "E_OUTOFMEMORY", "There is not enough memory to complete the call."},
    error_entry{0x80070057u, "E_INVALIDARG", "An invalid parameter was passed."},
    error_entry{0x88760818u, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    error_entry{0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION",
                "The device does not support a specified texture-blending operation for color values."},
    error_entry{0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG",
                "The device does not support a specified texture-blending argument for color values."},
    error_entry{0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION",
                "The device does not support a specified texture-blending operation for the alpha channel."},
    error_entry{0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG",
                "The device does not support a specified texture-blending argument for the alpha channel."},
    error_entry{0x8876081Du, "D3DERR_TOOMANYOPERATIONS",
                "The application is requesting more texture-filtering operations than the device supports."},
    error_entry{0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER",
                "The current texture filters cannot be used together."},
    error_entry{0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE", "The device does not support the specified texture factor value."},
    error_entry{0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE", "The currently set render states cannot be used together."},
    error_entry{0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the specified texture filter."},
    error_entry{0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The current textures cannot be used simultaneously."},
    error_entry{0x88760827u, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    error_entry{0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "Direct3D does not have enough display memory to perform the operation."},
    error_entry{0x8876021Cu, "D3DERR_WASSTILLDRAWING",
                "The previous blit operation that is transferring information to or from this surface is incomplete."},
    error_entry{0x88760866u, "D3DERR_NOTFOUND", "The requested item was not found."},
    error_entry{0x88760867u, "D3DERR_MOREDATA", "There is more data available than the specified buffer size can hold."},
    error_entry{0x88760868u, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    error_entry{0x88760869u, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    error_entry{0x8876086Au, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    error_entry{0x8876086Bu, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    error_entry{0x8876086Cu, "D3DERR_INVALIDCALL", "Invalid call."},
    error_entry{0x8876086Du, "D3DERR_DRIVERINVALIDCALL", "The driver refused the call."},
    error_entry{0x0876086Fu, "D3DOK_NOAUTOGEN",
                "The call succeeded but mipmaps will not be generated automatically for this format."},
    error_entry{0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    error_entry{0x88760B55u, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    error_entry{0x88760B56u, "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimization technique."},
    error_entry{0x88760B57u, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    error_entry{0x88760B58u, "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    error_entry{0x88760B59u, "D3DXERR_INVALIDDATA", "The data is invalid."},
    error_entry{0x88760B5Au, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    error_entry{0x88760B5Bu, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    error_entry{0x88760B5Cu, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be deleted."},
    error_entry{0x88760385u, "D3DXFERR_BADVALUE", "A value in the file is not of its template's type."},
    error_entry{0x8876038Cu, "D3DXFERR_BADFILETYPE", "The file is not a text .x file."},
    error_entry{0x8876038Du, "D3DXFERR_BADFILEVERSION", "The file version is not supported."},
    error_entry{0x8876038Eu, "D3DXFERR_BADFILEFLOATSIZE", "The file's float size is not supported."},
    error_entry{0x8876038Fu, "D3DXFERR_BADFILE", "The file is damaged."},
    error_entry{0x88760390u, "D3DXFERR_PARSEERROR", "The file could not be parsed."},
    error_entry{0x88760391u, "D3DXFERR_BADARRAYSIZE", "An array is larger than the data that follows."},
    error_entry{0x88760392u, "D3DXFERR_BADDATAREFERENCE", "A reference names no object of the file."},
};

// Returns a pointer into the table, or null for an unlisted code; the two callers turn null into
// their fallback text. The scan is linear, which suits error reporting rather than a call made for
// each draw.
const error_entry* find(hresult hr)
{
    for (const error_entry& e : k_errors) {
        // The cast makes both sides unsigned, so a failure code compares by its bits even where
        // hresult is a signed type and the value is negative.
        if (e.m_code == static_cast<std::uint32_t>(hr))
            return &e;
    }
    return nullptr;
}

}  // namespace

const char* error_name(hresult hr)
{
    const error_entry* e = find(hr);
    // Success codes are listed too, so 0 gives "S_OK" and not the fallback.
    return e ? e->m_name : "Unknown";
}

const char* error_description(hresult hr)
{
    const error_entry* e = find(hr);
    // The fallback is a full sentence like the descriptions in the table, so it can be put into a
    // message in the same way.
    return e ? e->m_description : "Unknown error.";
}

}  // namespace d3d9
