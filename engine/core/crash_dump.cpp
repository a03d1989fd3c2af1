/*
 * Builds a dump file name from a folder, a prefix and the UTC time, then writes a minidump of the
 * faulting process there. write_crash_dump is the entry: it reads the clock, gets the folder from
 * dump_folder, joins the parts with format_crash_dump_name and creates the file. The names are
 * built in fixed stack buffers, because the heap may be damaged while a fault is being handled. A
 * step that fails ends the attempt and passes the fault on.
 */
#include "engine/core/crash_dump.h"

#include "platform/dbghelp/minidump.h"

namespace vask {

wchar_t crash_dump_prefix[k_crash_dump_prefix_size] = {};

namespace {

constexpr std::uint32_t k_module_path_size = 260;

// Appends text (at most limit units) to out at n, leaving room for a terminator.
bool append(std::span<wchar_t> out, std::size_t& n, const wchar_t* text, std::size_t limit = ~std::size_t{0})
{
    // The limit is tested before text[i] is read, so a prefix that fills its whole array without a
    // terminator is not read past its end.
    for (std::size_t i = 0; i < limit && text[i] != L'\0'; ++i) {
        if (n + 1 >= out.size())
            return false;
        out[n++] = text[i];
    }
    return true;
}

void two_digits(wchar_t* out, unsigned value)
{
    out[0] = static_cast<wchar_t>(L'0' + value / 10 % 10);
    out[1] = static_cast<wchar_t>(L'0' + value % 10);
}

// The program's folder with its trailing separator, else the temporary folder.
bool dump_folder(wchar_t (&folder)[k_module_path_size])
{
    const std::uint32_t n = dbghelp::get_module_file_name(folder, k_module_path_size);
    std::uint32_t cut = 0;
    // cut ends up one past the last separator, so cutting there keeps the separator; a path of
    // length 0 leaves cut at 0 and selects the temporary folder.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (folder[i] == L'/' || folder[i] == L'\\')
            cut = i + 1;
    }
    if (cut != 0) {
        folder[cut] = L'\0';
        return true;
    }
    return dbghelp::get_temp_path(k_module_path_size, folder) != 0;
}

}  // namespace

bool format_crash_dump_name(const wchar_t* folder, const wchar_t* prefix, const dbghelp::system_time& time,
                            std::span<wchar_t> out)
{
    wchar_t suffix[] = L"-crash-yy_mm_dd-hh_mi-ss.dmp";
    // The offsets point at the letters to be replaced: yy starts at 7 and mm at 10. The year 2024
    // gives 24.
    two_digits(suffix + 7, time.m_year % 100u);
    two_digits(suffix + 10, time.m_month);
    two_digits(suffix + 13, time.m_day);
    two_digits(suffix + 16, time.m_hour);
    two_digits(suffix + 19, time.m_minute);
    two_digits(suffix + 22, time.m_second);

    std::size_t n = 0;
    if (out.empty() || !append(out, n, folder) || !append(out, n, prefix, k_crash_dump_prefix_size) ||
        !append(out, n, suffix))
        return false;
    out[n] = L'\0';
    return true;
}

long write_crash_dump(const dbghelp::exception_pointers* pointers)
{
    dbghelp::system_time now{};
    dbghelp::get_system_time(now);

    wchar_t folder[k_module_path_size];
    if (!dump_folder(folder))
        return dbghelp::k_exception_continue_search;
    wchar_t name[k_crash_dump_name_size];
    if (!format_crash_dump_name(folder, crash_dump_prefix, now, name))
        return dbghelp::k_exception_continue_search;

    const dbghelp::handle file = dbghelp::create_file(name, dbghelp::k_generic_write, dbghelp::k_file_share_write,
                                                      dbghelp::k_create_always, dbghelp::k_file_attribute_normal);
    if (file == dbghelp::k_invalid_handle_value)
        return dbghelp::k_exception_continue_search;

    const dbghelp::minidump_exception_information info{dbghelp::get_current_thread_id(), pointers, false};
    const bool written = dbghelp::mini_dump_write_dump(dbghelp::get_current_process_id(), file,
                                                       dbghelp::minidump_type::k_mini_dump_normal, &info);
    dbghelp::close_handle(file);
    return written ? dbghelp::k_exception_execute_handler : dbghelp::k_exception_continue_search;
}

}  // namespace vask
