#pragma once

// What the two benches measured against a hand-written OpenGL loop share: the plain
// loop's program, and the timing of both loops the same way.

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/render/bench/offscreen_bench.h"

namespace bench {

inline GLuint compile_shader(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        fail(std::string("plain shader: ") + log);
    }
    return shader;
}

inline GLuint link_program(const char* vertex, const char* fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile_shader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile_shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    return program;
}

// Milliseconds a frame, each frame presented and waited for; the best of the rounds,
// since the machine is shared and the other loads only ever add time.
template <class Frame>
double frame_ms(d3d9::device* device, Frame frame, int warm_up_frames, int frames, int rounds)
{
    for (int i = 0; i < warm_up_frames; ++i) {
        frame();
        device->present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    }
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            frame();
            device->present(nullptr, nullptr, nullptr, nullptr);
            glFinish();
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / frames);
    }
    return best;
}

}  // namespace bench
