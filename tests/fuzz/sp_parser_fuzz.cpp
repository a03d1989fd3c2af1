// Parses arbitrary bytes as a property file, then copies and reads the tree.

#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Asks for each member as an int, a string, a colour and a rectangle whatever it holds, so the
// readers also meet values of the wrong type. Nested composites get a reader and a section name,
// but their own members are not read.
void read_all(const vask::props::composite& c, std::wostream& report)
{
    vask::props::reader r(c, &report);
    for (const auto& [name, member] : c) {
        int i = 0;
        std::wstring s;
        std::array<float, 4> colour{};
        std::array<int, 4> rect{};
        r.read_int(name, i, 0).read_wstring(name, s, L"").read_color(name, colour, {}).read_rect(name, rect, {});
        if (const vask::props::composite* inner = member.composite_value()) {
            vask::props::reader nested = vask::props::reader::reader_nested(*inner, r);
            nested.push_section(name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vask::props::composite root;
    std::wstring errors;
    try {
        // The result is ignored, so whatever a failed parse left in the tree is copied and read
        // too.
        vask::props::append_from_range(data, data + size, root, errors, L"fuzz.sp");
    } catch (const std::runtime_error&) {
        return 0;
    }
    const vask::props::composite copy(root);
    std::wostringstream report;
    read_all(copy, report);
    return 0;
}
