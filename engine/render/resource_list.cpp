/*
 * Reads a text list of resources into entries and later fetches them one at a time through the
 * resource manager's caches. load opens the file and hands its text to parse, whose Boost.Spirit
 * Classic grammar fires actions that fill one shared entry and push a copy of it into m_entries.
 * Repeated calls add to the same vector. preload_entry then takes an index and picks the cache by
 * the entry's letter.
 */
#include "engine/render/resource_list.h"

#include <boost/spirit/include/classic.hpp>

#include "engine/core/log_channels.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/resource_manager.h"

namespace vask {

namespace {

namespace sp = boost::spirit::classic;

using iterator = const char*;
using rule = sp::rule<sp::scanner<iterator>>;

}  // namespace

bool resource_list::parse(std::span<const std::uint8_t> text)
{
    // The entry under construction; every complete line starts a fresh one.
    resource_list_entry current;
    std::uint32_t digits = 0;

    const auto reset = [&current](iterator, iterator) { current = resource_list_entry{}; };
    const auto set_id = [&current](char id) { current.m_id = static_cast<unsigned char>(id); };
    const auto set_path = [&current](iterator first, iterator last) {
        current.m_path = widen(std::string_view(first, static_cast<std::size_t>(last - first)));
    };
    const auto set_number = [&current, &digits](iterator, iterator) { current.m_number = digits; };
    const auto append = [this, &current](iterator, iterator) { m_entries.push_back(current); };

    const sp::chset<char> white(" \t\n\v\f\r");
    const sp::chset<char> blank(" \t");
    const sp::chset<char> line_end_char("\r\n");
    // At least one digit, with no upper count; a value that does not fit 32 bits fails the match
    // instead of wrapping.
    const sp::uint_parser<std::uint32_t, 16, 1, -1> hex32;

    // The pair is tried first: taking a lone \r would leave a \n, which neither a comment nor an
    // entry can start with.
    rule line_end = sp::str_p("\r\n") | sp::ch_p('\n') | sp::ch_p('\r');
    rule comment = ((sp::ch_p('-') | sp::ch_p('#')) >> *(sp::anychar_p - line_end_char) >> line_end)[reset];
    // Only the whole sequence ends a path: each of its characters alone may appear.
    rule path = (+((sp::anychar_p - white) - sp::str_p("\\/<>:*\"|")))[set_path];
    // Set only when every piece matches; otherwise the number stays 0.
    rule number = (sp::str_p("0x") >> hex32[sp::assign_a(digits)] >> +white)[set_number];
    // The text "m box.x 0x10" and a line end give the letter m, the path box.x and the number 16.
    // append has to run before reset, or a blank entry would be stored.
    rule entry = (sp::chset<char>("mkfsetcp")[set_id] >> +blank >> path >> (+white | sp::end_p) >>
                  !number)[append][reset];
    rule list = *(comment | entry);

    const auto* first = reinterpret_cast<iterator>(text.data());
    // The list itself matches any prefix, even an empty one, so full is what tells whether the end
    // was reached; an empty text counts as a list.
    return sp::parse(first, first + text.size(), list).full;
}

void resource_list::load(const std::wstring& path)
{
    read_stream_ptr stream = open_stream(path, false);
    if (!stream || !stream->is_open()) {
        log_record(log_error()) << "Failed to open resource_list: " << narrow(path) << '\n';
        return;
    }
    text_stream text(stream->name(), stream->data());
    stream.reset();
    if (!parse(text.data()))
        log_record(log_error()) << "Failed to parse resource_list\n";
}

void resource_list::preload_entry(resource_manager& manager, std::size_t index) const
{
    const resource_list_entry& entry = m_entries.at(index);
    // Values from 0x80000000 up turn negative: 0xffffffff reaches the cache as -1.
    const auto parameter = static_cast<std::int32_t>(entry.m_number);
    // A kind whose cache has not been filled in is as unknown as a foreign id.
    const auto load = [&](auto& cache) {
        if (!cache)
            throw_runtime_error(L"Unknown resource-list id");
        cache->get(entry.m_path, parameter);
    };
    // The grammar also accepts e and p, which have no case here and throw.
    switch (entry.m_id) {
    case 'c': load(manager.m_cube_texture_cache); break;
    case 'f': load(manager.m_effect_cache); break;
    case 'k': load(manager.m_skin_mesh_cache); break;
    case 'm': load(manager.m_mesh_cache); break;
    case 's': load(manager.m_static_sound_cache); break;
    case 't': load(manager.m_texture_cache); break;
    default: throw_runtime_error(L"Unknown resource-list id");
    }
}

}  // namespace vask
