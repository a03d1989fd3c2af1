#pragma once

// The handle and parameter types shared by the window, message and kernel-object
// services, with the word-packing helpers the message parameters use.

#include <cstdint>

namespace win32 {

struct hwnd_tag;
using hwnd = hwnd_tag*;  // a window
struct hinstance_tag;
using hinstance = hinstance_tag*;  // a module
struct hicon_tag;
using hicon = hicon_tag*;
using hcursor = hicon;  // cursors are icons, as on Windows
struct handle_tag;
using handle = handle_tag*;  // a kernel object (event)

// Message parameters and results are pointer-sized.
using wparam = std::uintptr_t;
using lparam = std::intptr_t;
using lresult = std::intptr_t;

using atom = std::uint16_t;
using hresult = std::int32_t;

struct rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

constexpr bool succeeded(hresult hr) { return hr >= 0; }
constexpr bool failed(hresult hr) { return hr < 0; }

constexpr std::uint16_t loword(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t hiword(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }

constexpr lparam make_lparam(std::uint16_t low, std::uint16_t high)
{
    return static_cast<lparam>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

constexpr wparam make_wparam(std::uint16_t low, std::uint16_t high)
{
    return static_cast<wparam>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

// Signed client coordinates of mouse messages (a position left of or above the
// client area is negative).
constexpr int get_x_lparam(lparam l) { return static_cast<std::int16_t>(loword(static_cast<std::uintptr_t>(l))); }
constexpr int get_y_lparam(lparam l) { return static_cast<std::int16_t>(hiword(static_cast<std::uintptr_t>(l))); }

}  // namespace win32
