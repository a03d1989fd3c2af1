/*
 * Draws meshes or screen quads with plain OpenGL calls into an offscreen texture and reads the
 * result back as 32-bit pixels. Both loops share helpers that compile and link the program, upload
 * texture levels and build the target. Their constructors create the GL objects and look up the
 * uniforms, each draw sets the state it depends on anew, and the destructors delete the objects.
 * Meshes and materials must be added before a draw names them by index, while quads are refilled
 * by a callback for every batch. All of it acts on the current context, so one must be current
 * from construction to destruction.
 */
#include "platform/d3d9/bench/plain_gl_reference.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace plain_gl {

namespace {

// Returns the shader's name, or throws with up to 1023 characters of the compile log, so a caller
// only ever gets a shader that compiled.
GLuint compile_shader(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("plain shader: ") + log);
    }
    return shader;
}

// Binds no attribute locations, so the vertex source has to place its inputs itself at the
// locations 0, 1 and 2 that the vertex arrays below use.
GLuint link_program(const char* vertex, const char* fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile_shader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile_shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    return program;
}

void upload_level(GLint level, const texture_level& t)
{
    // GL counts the row length in pixels and the pitch is in bytes, 4 to a pixel: a pitch of 1024
    // gives 256, even where the level is only 200 wide.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, t.m_pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, t.m_width, t.m_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, t.m_bits);
    // Unpack state belongs to the context, so a row length left behind would skew later uploads
    // that expect tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// A colour texture the size of the back buffer on a framebuffer of its own.
void make_target(int width, int height, GLuint& target, GLuint& colour)
{
    glGenFramebuffers(1, &target);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The framebuffer stays bound on return: mesh_loop attaches its depth buffer to it, and
    // check_target examines whichever one is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
}

// Kept apart from make_target so that it runs once every attachment is in place.
void check_target()
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("plain target incomplete");
}

void clear_colour(std::uint32_t argb)
{
    // Takes one byte out of the colour and scales it to 0..1: for 0xFF804000 the shifts 16, 8, 0
    // and 24 give red 0.502, green 0.251, blue 0 and alpha 1.
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
}

// The device's upper-left clip origin is context state, so the target's first row is
// the picture's top as well.
std::vector<std::uint32_t> read_target(GLuint target, int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    // BGRA bytes read as little-endian words are A8R8G8B8. Rows of 4-byte pixels meet GL's default
    // pack alignment of 4 without padding, so they fill the vector exactly.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

}  // namespace

void finish() { glFinish(); }

mesh_loop::mesh_loop(int width, int height, const char* vertex_source, const char* fragment_source)
    : m_width(width), m_height(height), m_program(link_program(vertex_source, fragment_source))
{
    glGenRenderbuffers(1, &m_depth);
    make_target(width, height, m_target, m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    // Goes to the framebuffer that make_target left bound. One buffer serves both depth and
    // stencil, matching its packed format.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    check_target();
    // A uniform the program doesn't use gives -1, and GL silently ignores values set at that
    // location.
    m_world_at = glGetUniformLocation(m_program, "matrix_world");
    m_view_at = glGetUniformLocation(m_program, "matrix_view");
    m_projection_at = glGetUniformLocation(m_program, "matrix_projection");
    m_tint_at = glGetUniformLocation(m_program, "tint");
    m_pos_fixup_at = glGetUniformLocation(m_program, "pos_fixup");
}

mesh_loop::~mesh_loop()
{
    glDeleteFramebuffers(1, &m_target);
    glDeleteTextures(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depth);
    for (const material& m : m_materials)
        glDeleteTextures(1, &m.m_texture);
    for (const mesh& m : m_meshes) {
        glDeleteBuffers(2, m.m_buffers);
        glDeleteVertexArrays(1, &m.m_array);
    }
    glDeleteProgram(m_program);
}

// The vertex array records the attribute layout and the index buffer, so draw only has to bind the
// array. The buffers are filled here, and the caller's memory isn't needed afterwards.
int mesh_loop::add_mesh(const void* vertices, std::size_t vertex_bytes, const std::uint16_t* indices,
                        int index_count)
{
    // 12 bytes of position, 12 of normal and 8 of texture coordinates, which puts the attributes
    // at offsets 0, 12 and 24.
    constexpr GLsizei k_stride = 32;
    mesh m{};
    m.m_index_count = index_count;
    glGenVertexArrays(1, &m.m_array);
    glGenBuffers(2, m.m_buffers);
    glBindVertexArray(m.m_array);
    glBindBuffer(GL_ARRAY_BUFFER, m.m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_bytes), vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_count) * 2, indices, GL_STATIC_DRAW);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, k_stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, k_stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, k_stride, reinterpret_cast<void*>(24));
    m_meshes.push_back(m);
    return static_cast<int>(m_meshes.size()) - 1;
}

int mesh_loop::add_material(std::span<const texture_level> levels, const std::array<float, 4>& tint)
{
    material m{0, tint};
    glGenTextures(1, &m.m_texture);
    glBindTexture(GL_TEXTURE_2D, m.m_texture);
    for (std::size_t level = 0; level < levels.size(); ++level)
        upload_level(static_cast<GLint>(level), levels[level]);
    // This filter needs a complete mip chain down to 1x1, since the maximum level keeps its
    // default: a 256x256 texture takes 9 levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_materials.push_back(m);
    return static_cast<int>(m_materials.size()) - 1;
}

void mesh_loop::draw(std::uint32_t clear, const float* view, const float* projection,
                     const std::array<float, 2>& pos_fixup, std::span<const item> items) const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_target);
    glViewport(0, 0, m_width, m_height);
    // Scissor and the write masks limit glClear too, so they are set before it, not just before
    // the draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // With depth cleared to 1.0, fragments on the far plane still pass, and of two at equal depth
    // the later one wins.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    clear_colour(clear);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(m_program);
    // A sampler object left on unit 0 would override the filters set on the texture itself.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    glUniformMatrix4fv(m_view_at, 1, GL_FALSE, view);
    glUniformMatrix4fv(m_projection_at, 1, GL_FALSE, projection);
    glUniform2f(m_pos_fixup_at, pos_fixup[0], pos_fixup[1]);
    // Matches no index add_material returns, so the first item always binds. Materials 0, 0, 1, 0
    // bind three times.
    int bound = -1;
    for (const item& i : items) {
        if (i.m_material != bound) {
            const material& m = m_materials[static_cast<std::size_t>(i.m_material)];
            glBindTexture(GL_TEXTURE_2D, m.m_texture);
            glUniform4fv(m_tint_at, 1, m.m_tint.data());
            bound = i.m_material;
        }
        // Item indices aren't range-checked; they must be ones that add_mesh and add_material
        // returned.
        const mesh& m = m_meshes[static_cast<std::size_t>(i.m_mesh)];
        glUniformMatrix4fv(m_world_at, 1, GL_FALSE, i.m_world);
        glBindVertexArray(m.m_array);
        glDrawElements(GL_TRIANGLES, m.m_index_count, GL_UNSIGNED_SHORT, nullptr);
    }
}

std::vector<std::uint32_t> mesh_loop::read_pixels() const
{
    glFinish();
    return read_target(m_target, m_width, m_height);
}

quad_loop::quad_loop(int width, int height, const char* vertex_source, const char* fragment_source,
                     int buffer_quads, const texture_level& texture)
    : m_width(width), m_height(height), m_buffer_quads(buffer_quads),
      m_program(link_program(vertex_source, fragment_source)),
      m_vertices(static_cast<std::size_t>(buffer_quads) * 4 * k_vertex_bytes)
{
    constexpr GLsizei k_stride = k_vertex_bytes;
    glGenVertexArrays(1, &m_array);
    glGenBuffers(2, m_buffers);
    glBindVertexArray(m_array);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size()), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, k_stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, k_stride, reinterpret_cast<void*>(8));
    // The size GL_BGRA makes the shader see red, green, blue and alpha in order from B8G8R8A8
    // bytes; GL accepts it here only with normalisation on.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, k_stride, reinterpret_cast<void*>(16));
    std::vector<std::uint16_t> indices;
    for (int q = 0; q < buffer_quads; ++q) {
        // Two triangles share the diagonal v to v+2: quad 1 gets 4, 5, 6 and 4, 6, 7. Indices have
        // 16 bits, so buffer_quads may be at most 16384, whose last vertex is 65535.
        const auto v = static_cast<std::uint16_t>(4 * q);
        indices.insert(indices.end(), {v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2), v,
                                       static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3)});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);

    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    upload_level(0, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    make_target(width, height, m_target, m_colour);
    check_target();
    m_screen_at = glGetUniformLocation(m_program, "screen_params");
    m_fixup_at = glGetUniformLocation(m_program, "pixel_fixup");
    m_sampler_at = glGetUniformLocation(m_program, "s_tex0");
}

quad_loop::~quad_loop()
{
    glDeleteFramebuffers(1, &m_target);
    glDeleteTextures(1, &m_colour);
    glDeleteTextures(1, &m_texture);
    glDeleteBuffers(2, m_buffers);
    glDeleteVertexArrays(1, &m_array);
    glDeleteProgram(m_program);
}

void quad_loop::draw(std::uint32_t clear, const std::array<float, 4>& screen_params,
                     const std::array<float, 2>& pixel_fixup, int quads, const fill_function& fill) const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_target);
    glViewport(0, 0, m_width, m_height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    clear_colour(clear);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(m_program);
    glUniform4fv(m_screen_at, 1, screen_params.data());
    glUniform2f(m_fixup_at, pixel_fixup[0], pixel_fixup[1]);
    glUniform1i(m_sampler_at, 0);
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glBindVertexArray(m_array);
    // The vertex array doesn't hold this binding, and the uploads in the loop go to whatever
    // buffer is bound here.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    // With 2500 quads and room for 1000, the batches start at 0, 1000 and 2000 and hold 1000, 1000
    // and 500. The buffer size must be above zero for the loop to advance; with no quads the frame
    // is just the clear.
    for (int first = 0; first < quads; first += m_buffer_quads) {
        const int count = std::min(quads - first, m_buffer_quads);
        // The memory is reused from batch to batch, so fill has to write all count * 80 bytes, or
        // vertices of an earlier batch are drawn again.
        fill(first, count, m_vertices.data());
        // Orphaned, so that the draw before keeps its own copy.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size()), nullptr, GL_STREAM_DRAW);
        // Uploads only the filled part. Each batch starts at vertex 0 of the buffer, so the same
        // static indices fit them all.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * 4 * k_vertex_bytes, m_vertices.data());
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint32_t> quad_loop::read_pixels() const { return read_target(m_target, m_width, m_height); }

}  // namespace plain_gl
