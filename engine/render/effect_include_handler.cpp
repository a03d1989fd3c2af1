/*
 * Serves the bytes of include files to the effect compiler and remembers, under the address of
 * those bytes, the stream that owns them and the folder they came from. The compiler hands that
 * address back as the parent of a nested include and again on close, so one map serves both
 * lookups.
 */
#include "engine/render/effect_include_handler.h"

#include "engine/core/open_stream.h"
#include "engine/core/paths.h"
#include "engine/core/string_convert.h"

namespace vask {

// A file with no bytes still needs a key of its own in the open map.
namespace {
const std::uint8_t k_empty_file = 0;
}

effect_include_handler::effect_include_handler(std::wstring system_folder)
    : m_system_folder(std::move(system_folder))
{
}

d3dx::hresult effect_include_handler::open(d3dx::include_type type, const char* file_name, const void* parent_data,
                                           const void** data, std::uint32_t* bytes)
{
    if (!file_name || !data || !bytes)
        return d3d9::k_e_invalidarg;
    std::wstring directory;
    if (type == d3dx::include_type::k_system) {
        directory = m_system_folder;
    } else {
        // An unknown parent leaves the directory empty, meaning the root. If the root includes
        // "lib/a.fxh", its record holds "lib/", and "b.fxh" included from there opens "lib/b.fxh".
        const auto parent = m_open.find(parent_data);
        if (parent != m_open.end())
            directory = parent->second.m_directory;
    }
    const std::wstring name = widen(file_name);
    read_stream_ptr stream = open_stream(directory + name, false);
    if (!stream)
        return d3d9::k_err_not_found;
    open_include record;
    record.m_directory = directory + directory_of(name);
    const std::span<const std::uint8_t> contents = stream->data();
    record.m_begin = contents.empty() ? &k_empty_file : contents.data();
    record.m_end = record.m_begin + contents.size();
    // The record keeps the stream, so the bytes handed out stay valid until close.
    record.m_stream = std::move(stream);
    // An empty file opened twice would share the key: the later record replaces it.
    const void* key = record.m_begin;
    *data = key;
    *bytes = static_cast<std::uint32_t>(record.m_end - record.m_begin);
    m_open.insert_or_assign(key, std::move(record));
    return d3d9::k_ok;
}

d3dx::hresult effect_include_handler::close(const void* data)
{
    m_open.erase(data);
    return d3d9::k_ok;
}

}  // namespace vask
