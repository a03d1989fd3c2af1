/*
 * Defines the numbers and plain records that callers and a Direct3D 9 device exchange: result
 * codes, formats, flags, states, vertex layouts, caps and descriptions. Each enumerator has an
 * explicit value, so adding one can't shift the others. Records start from set defaults, mostly
 * zero, and any window handle or locked pointer inside them is borrowed, not owned. Small
 * constexpr helpers pack and unpack FourCC, FVF, shader version and colour codes; most of them
 * expect arguments already in range.
 */
#pragma once

// Values and records of the Direct3D 9 interface. Every constant keeps the value the
// code prints, stores or compares (HRESULTs, format codes, flags), so logs and data
// read the same as they would on Windows.

#include <array>
#include <cstdint>
#include <string>

#include "platform/win32/handles.h"

namespace d3d9 {

// An HRESULT: negative values are failures.
using hresult = std::int32_t;

// Tests the sign alone. Codes with the top bit set turn negative in the cast: 0x88760868 becomes
// -2005530520.
constexpr bool failed(hresult hr) { return hr < 0; }
// True for every code that isn't negative, so k_s_false and k_ok_no_autogen pass too; a comparison
// with k_ok is stricter.
constexpr bool succeeded(hresult hr) { return hr >= 0; }

constexpr hresult k_ok = 0;
constexpr hresult k_s_false = 1;
// A literal this large doesn't fit a signed 32-bit integer, so it is written unsigned and cast,
// which keeps the bit pattern.
constexpr hresult k_e_notimpl = static_cast<hresult>(0x80004001u);
constexpr hresult k_e_nointerface = static_cast<hresult>(0x80004002u);
constexpr hresult k_e_pointer = static_cast<hresult>(0x80004003u);
constexpr hresult k_e_fail = static_cast<hresult>(0x80004005u);
constexpr hresult k_e_outofmemory = static_cast<hresult>(0x8007000Eu);
constexpr hresult k_e_invalidarg = static_cast<hresult>(0x80070057u);

constexpr hresult k_err_wrong_texture_format = static_cast<hresult>(0x88760818u);
constexpr hresult k_err_unsupported_color_operation = static_cast<hresult>(0x88760819u);
constexpr hresult k_err_unsupported_color_arg = static_cast<hresult>(0x8876081Au);
constexpr hresult k_err_unsupported_alpha_operation = static_cast<hresult>(0x8876081Bu);
constexpr hresult k_err_unsupported_alpha_arg = static_cast<hresult>(0x8876081Cu);
constexpr hresult k_err_too_many_operations = static_cast<hresult>(0x8876081Du);
constexpr hresult k_err_conflicting_texture_filter = static_cast<hresult>(0x8876081Eu);
constexpr hresult k_err_unsupported_factor_value = static_cast<hresult>(0x8876081Fu);
constexpr hresult k_err_conflicting_render_state = static_cast<hresult>(0x88760821u);
constexpr hresult k_err_unsupported_texture_filter = static_cast<hresult>(0x88760822u);
constexpr hresult k_err_conflicting_texture_palette = static_cast<hresult>(0x88760826u);
constexpr hresult k_err_driver_internal_error = static_cast<hresult>(0x88760827u);
constexpr hresult k_err_out_of_video_memory = static_cast<hresult>(0x8876017Cu);
constexpr hresult k_err_was_still_drawing = static_cast<hresult>(0x8876021Cu);
constexpr hresult k_err_not_found = static_cast<hresult>(0x88760866u);
constexpr hresult k_err_more_data = static_cast<hresult>(0x88760867u);
// The device is lost and can't be reset yet. The program keeps polling test_cooperative_level
// until it gives k_err_device_not_reset.
constexpr hresult k_err_device_lost = static_cast<hresult>(0x88760868u);
// The device is still unusable, but a reset may now be tried.
constexpr hresult k_err_device_not_reset = static_cast<hresult>(0x88760869u);
constexpr hresult k_err_not_available = static_cast<hresult>(0x8876086Au);
constexpr hresult k_err_invalid_device = static_cast<hresult>(0x8876086Bu);
constexpr hresult k_err_invalid_call = static_cast<hresult>(0x8876086Cu);
constexpr hresult k_err_driver_invalid_call = static_cast<hresult>(0x8876086Du);
// The top bit is clear, so this is a success: the texture was made, but without automatic mipmap
// generation.
constexpr hresult k_ok_no_autogen = static_cast<hresult>(0x0876086Fu);

// Format codes: the D3DFORMAT values. FourCC formats carry their four characters.
constexpr std::uint32_t make_fourcc(char a, char b, char c, char d)
{
    // The first character takes the lowest byte, so the code reads as its text in little-endian
    // memory: D, X, T, 1 gives 0x31545844. Going through unsigned char stops a character above
    // 0x7F from sign-extending over the other bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Packed names list channels from the high bits to the low ones, so k_a8r8g8b8 lies in
// little-endian memory as B, G, R, A. An X marks bits that carry nothing. FourCC values are far
// above the small numbers, so the two kinds can't collide.
enum class format : std::uint32_t {
    // As a windowed back-buffer format this means the format of the display.
    k_unknown = 0,
    k_r8g8b8 = 20,
    k_a8r8g8b8 = 21,
    k_x8r8g8b8 = 22,
    k_r5g6b5 = 23,
    k_x1r5g5b5 = 24,
    k_a1r5g5b5 = 25,
    k_a4r4g4b4 = 26,
    k_r3g3b2 = 27,
    k_a8 = 28,
    k_a8r3g3b2 = 29,
    k_x4r4g4b4 = 30,
    k_a2b10g10r10 = 31,
    k_a8b8g8r8 = 32,
    k_x8b8g8r8 = 33,
    k_g16r16 = 34,
    k_a2r10g10b10 = 35,
    k_a16b16g16r16 = 36,
    k_a8p8 = 40,
    k_p8 = 41,
    k_l8 = 50,
    k_a8l8 = 51,
    k_a4l4 = 52,
    k_v8u8 = 60,
    k_l6v5u5 = 61,
    k_x8l8v8u8 = 62,
    k_q8w8v8u8 = 63,
    k_v16u16 = 64,
    k_a2w10v10u10 = 67,
    k_uyvy = make_fourcc('U', 'Y', 'V', 'Y'),
    k_r8g8_b8g8 = make_fourcc('R', 'G', 'B', 'G'),
    k_yuy2 = make_fourcc('Y', 'U', 'Y', '2'),
    k_g8r8_g8b8 = make_fourcc('G', 'R', 'G', 'B'),
    // The DXT formats store blocks of 4x4 pixels, 8 bytes a block for DXT1 and 16 for the others,
    // so size and pitch count blocks, not pixels: a 64x64 DXT1 level takes 16 * 16 * 8 = 2048
    // bytes.
    k_dxt1 = make_fourcc('D', 'X', 'T', '1'),
    // Laid out as DXT3, with colour already multiplied by alpha; k_dxt4 stands to k_dxt5 in the
    // same way.
    k_dxt2 = make_fourcc('D', 'X', 'T', '2'),
    k_dxt3 = make_fourcc('D', 'X', 'T', '3'),
    k_dxt4 = make_fourcc('D', 'X', 'T', '4'),
    k_dxt5 = make_fourcc('D', 'X', 'T', '5'),
    k_d16_lockable = 70,
    k_d32 = 71,
    k_d15s1 = 73,
    // 24 bits of depth and 8 of stencil in one 32-bit value; k_d24x8 leaves those 8 unused, so it
    // can't serve stencil work.
    k_d24s8 = 75,
    k_d24x8 = 77,
    k_d24x4s4 = 79,
    k_d16 = 80,
    k_l16 = 81,
    k_d32f_lockable = 82,
    k_d24fs8 = 83,
    k_d32_lockable = 84,
    k_s8_lockable = 85,
    // This and the two index formats describe buffer contents, not pixels.
    k_vertex_data = 100,
    k_index16 = 101,
    k_index32 = 102,
    k_q16w16v16u16 = 110,
    k_multi2_argb8 = make_fourcc('M', 'E', 'T', '1'),
    k_r16f = 111,
    k_g16r16f = 112,
    k_a16b16g16r16f = 113,
    k_r32f = 114,
    k_g32r32f = 115,
    k_a32b32g32r32f = 116,
    k_cxv8u8 = 117,
    k_a1 = 118,
    k_a2b10g10r10_xr_bias = 119,
    k_binary_buffer = 199,
};

enum class device_type : std::uint32_t { k_hal = 1, k_ref = 2, k_sw = 3, k_nullref = 4 };

// The pool decides what a reset demands: default-pool resources must be released before it, while
// those of the other pools survive.
enum class pool : std::uint32_t { k_default = 0, k_managed = 1, k_system_mem = 2, k_scratch = 3 };

enum class resource_type : std::uint32_t {
    k_surface = 1,
    k_volume = 2,
    k_texture = 3,
    k_volume_texture = 4,
    k_cube_texture = 5,
    k_vertex_buffer = 6,
    k_index_buffer = 7,
};

// Values from 2 up are sample counts and reach this type by a cast, without a named enumerator.
enum class multisample_type : std::uint32_t { k_none = 0, k_nonmaskable = 1 };

// No effect has the value 0, so a zeroed present_parameters doesn't name a valid one.
enum class swap_effect : std::uint32_t { k_discard = 1, k_flip = 2, k_copy = 3 };

enum class back_buffer_type : std::uint32_t { k_mono = 0, k_left = 1, k_right = 2 };

// Faces come in pairs by axis, positive first, so the value divided by 2 gives the axis:
// k_negative_y is 3, and 3 / 2 = 1.
enum class cube_face : std::uint32_t {
    k_positive_x = 0,
    k_negative_x = 1,
    k_positive_y = 2,
    k_negative_y = 3,
    k_positive_z = 4,
    k_negative_z = 5,
};

// Lists spend separate vertices on each primitive, while strips and fans share them: 4 triangles
// take 12 vertices as a list but 6 as a strip or fan.
enum class primitive_type : std::uint32_t {
    k_point_list = 1,
    k_line_list = 2,
    k_line_strip = 3,
    k_triangle_list = 4,
    k_triangle_strip = 5,
    k_triangle_fan = 6,
};

// D3DCREATE behaviour flags.
constexpr std::uint32_t k_create_fpu_preserve = 0x2;
constexpr std::uint32_t k_create_multithreaded = 0x4;
constexpr std::uint32_t k_create_pure_device = 0x10;
// A device is created with exactly one of the software, hardware and mixed processing flags; the
// pure-device flag goes with hardware processing.
constexpr std::uint32_t k_create_software_vertex_processing = 0x20;
constexpr std::uint32_t k_create_hardware_vertex_processing = 0x40;
constexpr std::uint32_t k_create_mixed_vertex_processing = 0x80;
constexpr std::uint32_t k_create_disable_driver_management = 0x100;
constexpr std::uint32_t k_create_adapter_group_device = 0x200;
constexpr std::uint32_t k_create_disable_driver_management_ex = 0x400;
constexpr std::uint32_t k_create_no_window_changes = 0x800;

// D3DUSAGE flags.
constexpr std::uint32_t k_usage_render_target = 0x1;
constexpr std::uint32_t k_usage_depth_stencil = 0x2;
constexpr std::uint32_t k_usage_write_only = 0x8;
constexpr std::uint32_t k_usage_software_processing = 0x10;
constexpr std::uint32_t k_usage_dont_clip = 0x20;
constexpr std::uint32_t k_usage_points = 0x40;
constexpr std::uint32_t k_usage_dynamic = 0x200;
constexpr std::uint32_t k_usage_autogen_mipmap = 0x400;

// D3DLOCK flags.
constexpr std::uint32_t k_lock_read_only = 0x10;
constexpr std::uint32_t k_lock_no_sys_lock = 0x800;
// The caller promises not to touch data that earlier draws still use, so the lock needn't wait for
// them. Breaking the promise corrupts those draws.
constexpr std::uint32_t k_lock_no_overwrite = 0x1000;
// Gives up the whole old contents, so the driver can hand out fresh memory. Whatever the caller
// doesn't write afterwards is undefined.
constexpr std::uint32_t k_lock_discard = 0x2000;
// Makes a lock that would block return k_err_was_still_drawing instead.
constexpr std::uint32_t k_lock_do_not_wait = 0x4000;
constexpr std::uint32_t k_lock_no_dirty_update = 0x8000;

// D3DCLEAR flags.
constexpr std::uint32_t k_clear_target = 0x1;
constexpr std::uint32_t k_clear_zbuffer = 0x2;
constexpr std::uint32_t k_clear_stencil = 0x4;

// D3DDEVCAPS bits read by the device set-up.
constexpr std::uint32_t k_devcaps_hw_transform_and_light = 0x10000;
constexpr std::uint32_t k_devcaps_pure_device = 0x100000;

// D3DPRESENT_INTERVAL values.
constexpr std::uint32_t k_present_interval_default = 0;
constexpr std::uint32_t k_present_interval_one = 1;
// Presents without waiting for the vertical retrace. The value is the top bit, so it needs an
// unsigned type.
constexpr std::uint32_t k_present_interval_immediate = 0x80000000u;

// D3DFVF codes.
constexpr std::uint32_t k_fvf_xyz = 0x2;
// The position codes are values of one field and not separate flags: k_fvf_xyzb1 is 0x6 and
// contains the bits of both k_fvf_xyz and this code. Mask with k_fvf_position_mask and compare for
// equality; a plain & test would confuse them.
constexpr std::uint32_t k_fvf_xyzrhw = 0x4;
constexpr std::uint32_t k_fvf_xyzb1 = 0x6;
constexpr std::uint32_t k_fvf_xyzb2 = 0x8;
constexpr std::uint32_t k_fvf_xyzb3 = 0xA;
constexpr std::uint32_t k_fvf_xyzb4 = 0xC;
constexpr std::uint32_t k_fvf_xyzb5 = 0xE;
constexpr std::uint32_t k_fvf_xyzw = 0x4002;
// Bits 1 to 3, plus the 0x4000 that tells k_fvf_xyzw from k_fvf_xyz.
constexpr std::uint32_t k_fvf_position_mask = 0x400E;
constexpr std::uint32_t k_fvf_normal = 0x10;
constexpr std::uint32_t k_fvf_psize = 0x20;
constexpr std::uint32_t k_fvf_diffuse = 0x40;
constexpr std::uint32_t k_fvf_specular = 0x80;
constexpr std::uint32_t k_fvf_texcount_mask = 0xF00;
constexpr std::uint32_t k_fvf_texcount_shift = 8;
// The last blending value holds four packed byte indices instead of a float.
constexpr std::uint32_t k_fvf_lastbeta_ubyte4 = 0x1000;
constexpr std::uint32_t k_fvf_lastbeta_d3dcolor = 0x8000;
// The count occupies bits 8 to 11, so fvf_tex(2) is 0x200, and position, normal and one coordinate
// set together make 0x2 + 0x10 + 0x100 = 0x112.
constexpr std::uint32_t fvf_tex(std::uint32_t count) { return count << k_fvf_texcount_shift; }
// Size of coordinate set `set`: the D3DFVF_TEXCOORDSIZEn codes (0: 2 floats, 1: 3, 2: 4, 3: 1).
constexpr std::uint32_t fvf_texcoord_size1(std::uint32_t set) { return 3u << (set * 2 + 16); }
// Two floats have the code 0 and add no bits; the set number is taken only so that calls look like
// those of the other sizes.
constexpr std::uint32_t fvf_texcoord_size2(std::uint32_t) { return 0; }
// Each set has two bits, starting at bit 16: three floats in set 1 give 1 << 18 = 0x40000.
constexpr std::uint32_t fvf_texcoord_size3(std::uint32_t set) { return 1u << (set * 2 + 16); }
// Sets run from 0 to 7. For set 7 the shift is 30 and the code reaches bit 31, which is why the
// arithmetic is unsigned.
constexpr std::uint32_t fvf_texcoord_size4(std::uint32_t set) { return 2u << (set * 2 + 16); }

// Vertex declarations.
enum class decl_type : std::uint8_t {
    // Components the data lacks are filled in for the shader: y and z as 0, w as 1.
    k_float1 = 0,
    k_float2 = 1,
    k_float3 = 2,
    k_float4 = 3,
    k_d3dcolor = 4,
    // Reaches the shader as whole numbers from 0 to 255, which suits bone indices; k_ubyte4n is
    // scaled to 0 to 1 instead.
    k_ubyte4 = 5,
    k_short2 = 6,
    k_short4 = 7,
    k_ubyte4n = 8,
    k_short2n = 9,
    k_short4n = 10,
    k_ushort2n = 11,
    k_ushort4n = 12,
    k_udec3 = 13,
    k_dec3n = 14,
    k_float16_2 = 15,
    k_float16_4 = 16,
    k_unused = 17,
};

enum class decl_method : std::uint8_t { k_default = 0 };

enum class decl_usage : std::uint8_t {
    k_position = 0,
    k_blend_weight = 1,
    k_blend_indices = 2,
    k_normal = 3,
    k_psize = 4,
    k_texcoord = 5,
    k_tangent = 6,
    k_binormal = 7,
    k_tess_factor = 8,
    // A position already in screen space, which skips vertex processing as k_fvf_xyzrhw does.
    k_position_t = 9,
    k_color = 10,
    k_fog = 11,
    k_depth = 12,
    k_sample = 13,
};

// One entry of a vertex declaration: which stream a value is in, at what byte of the vertex, how
// it is stored and what it means. The usage index tells entries of the same usage apart, such as
// two texture coordinate sets.
struct vertex_element {
    std::uint16_t m_stream = 0;
    std::uint16_t m_offset = 0;
    decl_type m_type = decl_type::k_float3;
    decl_method m_method = decl_method::k_default;
    decl_usage m_usage = decl_usage::k_position;
    std::uint8_t m_usage_index = 0;
};

// The D3DDECL_END element that closes every declaration.
constexpr vertex_element k_decl_end{0xFF, 0, decl_type::k_unused, decl_method::k_default, decl_usage::k_position, 0};
// The stream number alone decides, as no real stream is numbered 0xFF. A loop over a declaration
// must stop here, since the array carries no length.
constexpr bool is_decl_end(const vertex_element& e) { return e.m_stream == 0xFF; }

// Transform states: D3DTS values; world matrix n is 256 + n.
enum class transform_state : std::uint32_t {
    k_view = 2,
    k_projection = 3,
    k_texture0 = 16,
    k_world = 256,
};
constexpr transform_state world_matrix(std::uint32_t index)
{
    // Most results have no named enumerator, which is allowed because the enum has a fixed
    // underlying type: index 0 is k_world and index 3 is 259.
    return static_cast<transform_state>(256 + index);
}
constexpr transform_state texture_matrix(std::uint32_t stage)
{
    // Stage 0 is k_texture0 and stage 7 is 23.
    return static_cast<transform_state>(16 + stage);
}

// Render states: D3DRS values (the states the engine and its effects use).
enum class render_state : std::uint32_t {
    k_z_enable = 7,
    k_fill_mode = 8,
    k_shade_mode = 9,
    k_z_write_enable = 14,
    k_alpha_test_enable = 15,
    k_last_pixel = 16,
    k_src_blend = 19,
    k_dest_blend = 20,
    // The value names the winding that is thrown away, not the one kept.
    k_cull_mode = 22,
    k_z_func = 23,
    k_alpha_ref = 24,
    k_alpha_func = 25,
    k_dither_enable = 26,
    k_alpha_blend_enable = 27,
    k_fog_enable = 28,
    k_specular_enable = 29,
    k_fog_color = 34,
    k_fog_table_mode = 35,
    // The fog start, end and density, the point size and both depth biases are floats passed as
    // their bit pattern in the 32-bit value: 1.0f goes in as 0x3F800000, not as 1.
    k_fog_start = 36,
    k_fog_end = 37,
    k_fog_density = 38,
    k_stencil_enable = 52,
    k_stencil_fail = 53,
    k_stencil_zfail = 54,
    k_stencil_pass = 55,
    k_stencil_func = 56,
    k_stencil_ref = 57,
    k_stencil_mask = 58,
    k_stencil_write_mask = 59,
    k_texture_factor = 60,
    k_clipping = 136,
    k_lighting = 137,
    k_ambient = 139,
    k_color_vertex = 141,
    k_normalize_normals = 143,
    k_vertex_blend = 151,
    k_point_size = 154,
    k_point_sprite_enable = 156,
    k_multisample_antialias = 161,
    k_multisample_mask = 162,
    k_indexed_vertex_blend_enable = 167,
    // A mask with one bit a channel: red 1, green 2, blue 4, alpha 8, so 15 writes them all and 7
    // keeps the stored alpha.
    k_color_write_enable = 168,
    k_blend_op = 171,
    k_scissor_test_enable = 174,
    k_slope_scale_depth_bias = 175,
    k_blend_factor = 193,
    k_depth_bias = 195,
    // While this is off, alpha is blended with the colour factors and operation, and the three
    // states below have no effect.
    k_separate_alpha_blend_enable = 206,
    k_src_blend_alpha = 207,
    k_dest_blend_alpha = 208,
    k_blend_op_alpha = 209,
};
// Larger than the highest state above, 209, so an array of this size can be indexed directly by a
// state's value.
constexpr std::uint32_t k_render_state_count = 256;

// Values of the render states above.
enum class cull : std::uint32_t { k_none = 1, k_cw = 2, k_ccw = 3 };
enum class fill_mode : std::uint32_t { k_point = 1, k_wireframe = 2, k_solid = 3 };
// Factors for the source and destination colours before blend_op joins them. Ordinary transparency
// takes k_src_alpha and k_inv_src_alpha: an alpha of 0.25 gives 0.25 of the source plus 0.75 of
// the destination.
enum class blend : std::uint32_t {
    k_zero = 1,
    k_one = 2,
    k_src_color = 3,
    k_inv_src_color = 4,
    k_src_alpha = 5,
    k_inv_src_alpha = 6,
    k_dest_alpha = 7,
    k_inv_dest_alpha = 8,
    k_dest_color = 9,
    k_inv_dest_color = 10,
    k_src_alpha_sat = 11,
    k_blend_factor = 14,
    k_inv_blend_factor = 15,
};
// k_subtract takes the destination from the source, and k_rev_subtract the other way round. k_min
// and k_max ignore the blend factors.
enum class blend_op : std::uint32_t { k_add = 1, k_subtract = 2, k_rev_subtract = 3, k_min = 4, k_max = 5 };
// The incoming value stands on the left and the stored or reference value on the right. Each value
// is 1 plus a mask of less (1), equal (2) and greater (4), so k_less_equal is 1 + 3 = 4.
enum class cmp_func : std::uint32_t {
    k_never = 1,
    k_less = 2,
    k_equal = 3,
    k_less_equal = 4,
    k_greater = 5,
    k_not_equal = 6,
    k_greater_equal = 7,
    k_always = 8,
};
// The _sat forms stop at the ends of the stencil range; the plain ones wrap, so in 8 bits k_incr
// turns 255 into 0.
enum class stencil_op : std::uint32_t {
    k_keep = 1,
    k_zero = 2,
    k_replace = 3,
    k_incr_sat = 4,
    k_decr_sat = 5,
    k_invert = 6,
    k_incr = 7,
    k_decr = 8,
};

// Right and bottom lie just outside the area, so the width is right less left, and equal edges
// mean an empty rectangle.
struct rect {
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
};

// Row-vector 4x4 matrix as D3DMATRIX: m[row][column], row-major, m[3] holding the
// translation; zero by default. It is also the D3DX matrix (d3dx::matrix).
struct matrix {
    float m[4][4] = {};
    // Gives all zeros, which collapses every point to the origin; start from identity() when a
    // neutral transform is wanted.
    constexpr matrix() = default;
    constexpr matrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                     float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}}
    {
    }
    static constexpr matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    // Indices count from 0 and are not checked. The x, y and z translation is at (3, 0), (3, 1)
    // and (3, 2).
    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }
    // Compares floats exactly: a matrix holding a NaN differs from itself, while 0 and -0 count as
    // equal.
    friend bool operator==(const matrix&, const matrix&) = default;
};

struct display_mode {
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_refresh_rate = 0;
    format m_format = format::k_unknown;
    friend bool operator==(const display_mode&, const display_mode&) = default;
};

// The focus and device windows are the window service's windows.
using window_handle = win32::hwnd;

struct present_parameters {
    // In a window, a width or height of 0 takes the size of the client area.
    std::uint32_t m_back_buffer_width = 0;
    std::uint32_t m_back_buffer_height = 0;
    format m_back_buffer_format = format::k_unknown;
    std::uint32_t m_back_buffer_count = 0;
    multisample_type m_multi_sample_type = multisample_type::k_none;
    std::uint32_t m_multi_sample_quality = 0;
    // Zero is no valid swap effect, so the caller has to choose one.
    swap_effect m_swap_effect = static_cast<swap_effect>(0);
    window_handle m_device_window = nullptr;
    bool m_windowed = false;
    bool m_enable_auto_depth_stencil = false;
    // Has a meaning only when m_enable_auto_depth_stencil is set.
    format m_auto_depth_stencil_format = format::k_unknown;
    std::uint32_t m_flags = 0;
    // For full-screen modes; a windowed swap chain leaves it at 0.
    std::uint32_t m_full_screen_refresh_rate_in_hz = 0;
    std::uint32_t m_presentation_interval = 0;
    friend bool operator==(const present_parameters&, const present_parameters&) = default;
};

struct viewport {
    std::uint32_t m_x = 0;
    std::uint32_t m_y = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    float m_min_z = 0.0f;
    float m_max_z = 1.0f;
    friend bool operator==(const viewport&, const viewport&) = default;
};

// The D3DCAPS9 fields this program and its layer read.
struct caps {
    device_type m_device_type = device_type::k_hal;
    std::uint32_t m_adapter_ordinal = 0;
    std::uint32_t m_caps = 0;
    std::uint32_t m_caps2 = 0;
    // A mask of k_present_interval bits, to be tested with &.
    std::uint32_t m_presentation_intervals = 0;
    std::uint32_t m_dev_caps = 0;
    std::uint32_t m_texture_caps = 0;
    std::uint32_t m_max_texture_width = 0;
    std::uint32_t m_max_texture_height = 0;
    std::uint32_t m_max_texture_blend_stages = 0;
    std::uint32_t m_max_simultaneous_textures = 0;
    std::uint32_t m_max_vertex_blend_matrices = 0;
    // The highest index and not a count: 255 allows 256 matrices.
    std::uint32_t m_max_vertex_blend_matrix_index = 0;
    float m_max_point_size = 0.0f;
    std::uint32_t m_max_primitive_count = 0;
    // A value of 0xFFFF or less tells that 32-bit indices are not supported.
    std::uint32_t m_max_vertex_index = 0;
    std::uint32_t m_max_streams = 0;
    std::uint32_t m_max_stream_stride = 0;
    // Shader versions as 0xFFFEmmnn (vertex) and 0xFFFFmmnn (pixel).
    std::uint32_t m_vertex_shader_version = 0;
    std::uint32_t m_max_vertex_shader_const = 0;
    std::uint32_t m_pixel_shader_version = 0;
    std::uint32_t m_num_simultaneous_rts = 0;
};

constexpr std::uint32_t vertex_shader_version(std::uint32_t major, std::uint32_t minor)
{
    // The upper half marks a vertex shader and the lower holds the version: 3.0 gives 0xFFFE0300.
    // Versions of one kind compare correctly with <, as major is above minor; minor must stay
    // below 256.
    return 0xFFFE0000u | major << 8 | minor;
}
constexpr std::uint32_t pixel_shader_version(std::uint32_t major, std::uint32_t minor)
{
    // The pixel tag differs from the vertex one, so 3.0 is 0xFFFF0300, and the two kinds must not
    // be compared with each other.
    return 0xFFFF0000u | major << 8 | minor;
}
// The mask drops the tag, so this works for vertex and pixel versions alike.
constexpr std::uint32_t shader_version_major(std::uint32_t v) { return (v >> 8) & 0xFF; }
constexpr std::uint32_t shader_version_minor(std::uint32_t v) { return v & 0xFF; }

struct adapter_identifier {
    std::string m_driver;
    std::string m_description;
    std::string m_device_name;
    // Four 16-bit parts in one number, the most significant first.
    std::int64_t m_driver_version = 0;
    std::uint32_t m_vendor_id = 0;
    std::uint32_t m_device_id = 0;
    std::uint32_t m_sub_sys_id = 0;
    std::uint32_t m_revision = 0;
    std::uint32_t m_whql_level = 0;
};

struct locked_rect {
    // Bytes from one row to the next, which may exceed the width times the pixel size, so step by
    // this value and not by the width. For DXT formats a row is a row of blocks.
    std::int32_t m_pitch = 0;
    // Borrowed memory, to be used only between the lock and its unlock.
    void* m_bits = nullptr;
};

struct surface_desc {
    format m_format = format::k_unknown;
    resource_type m_type = resource_type::k_surface;
    std::uint32_t m_usage = 0;
    pool m_pool = pool::k_default;
    multisample_type m_multi_sample_type = multisample_type::k_none;
    std::uint32_t m_multi_sample_quality = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

struct vertex_buffer_desc {
    format m_format = format::k_vertex_data;
    resource_type m_type = resource_type::k_vertex_buffer;
    std::uint32_t m_usage = 0;
    pool m_pool = pool::k_default;
    std::uint32_t m_size = 0;
    // Stays 0 for a buffer whose layout comes from a vertex declaration.
    std::uint32_t m_fvf = 0;
};

struct index_buffer_desc {
    format m_format = format::k_index16;
    resource_type m_type = resource_type::k_index_buffer;
    std::uint32_t m_usage = 0;
    pool m_pool = pool::k_default;
    // In bytes, so the number of indices is this divided by 2 for k_index16 or by 4 for k_index32.
    std::uint32_t m_size = 0;
};

// D3DCOLOR: ARGB packed in 32 bits.
using color = std::uint32_t;
constexpr color color_argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Each channel is cut to its low 8 bits, so a large one can't spill into its neighbour, but it
    // wraps and doesn't saturate: 256 counts as 0. Arguments 255, 255, 128, 0 give 0xFFFF8000.
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// D3DCOLORVALUE and D3DMATERIAL9.
struct color_value {
    // Channels run r, g, b, a with 1.0 as full intensity, unlike the packed color, which has alpha
    // on top.
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const color_value&, const color_value&) = default;
};

struct material {
    color_value m_diffuse;
    color_value m_ambient;
    color_value m_specular;
    color_value m_emissive;
    // The sharpness of the specular highlight: a higher exponent gives a smaller spot.
    float m_power = 0;
    friend bool operator==(const material&, const material&) = default;
};

}  // namespace d3d9
