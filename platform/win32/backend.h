#pragma once

// Which implementation every platform service uses. The choice is made once, at
// start-up or by a test, before the first service object is created.
namespace win32 {

enum class backend {
    k_null,  // no window, GPU or sound card; state kept in memory, scriptable by tests
    k_real,  // SDL2 window and events, OpenGL 3.3 core, SDL audio
};

void select_backend(backend b);
backend current_backend();

}  // namespace win32
