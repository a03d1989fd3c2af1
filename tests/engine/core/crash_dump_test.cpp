/*
 * Checks how crash dumps are named and that real faults leave exactly one complete dump. The
 * parameterised fixture removes old dumps and maps a protected page, a forked child installs the
 * filter and faults, and the parent then finds the dump beside the program and reads it back. The
 * time in the file name must lie between two clock readings taken around the crash. The last test
 * follows a thread's alternate signal stack from before its installation to after its removal.
 */
#include "engine/core/crash_dump.h"

#include "engine/core/thread_signal_stack.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct name_case {
    dbghelp::system_time m_time;
    const wchar_t* m_expected;
};

TEST(crash_dump_name, formats_the_utc_time_with_two_digits_each)
{
    // The third and the last value of the time never show in the name: {2007, 3, 6, 17, 18, 50,
    // 56, 0} gives 07_03_17-18_50-56, without the 6, and the 999 of the second row leaves no
    // trace.
    const name_case cases[] = {
        {{2007, 3, 6, 17, 18, 50, 56, 0}, L"/games/quillent-crash-07_03_17-18_50-56.dmp"},
        {{2000, 1, 6, 1, 0, 0, 0, 999}, L"/games/quillent-crash-00_01_01-00_00-00.dmp"},
        {{2099, 12, 4, 31, 23, 59, 59, 0}, L"/games/quillent-crash-99_12_31-23_59-59.dmp"},
    };
    for (const auto& c : cases) {
        wchar_t out[vask::k_crash_dump_name_size];
        ASSERT_TRUE(vask::format_crash_dump_name(L"/games/", L"quillent", c.m_time, out));
        EXPECT_EQ(std::wstring(out), c.m_expected);
    }
}

TEST(crash_dump_name, prefix_is_read_up_to_its_full_size)
{
    // The only terminator is the last unit, so reading up to it would put nine letters too many
    // into the name.
    std::vector<wchar_t> prefix(vask::k_crash_dump_prefix_size + 10, L'p');  // no terminator within the size
    prefix.back() = L'\0';
    wchar_t out[vask::k_crash_dump_name_size];
    ASSERT_TRUE(vask::format_crash_dump_name(L"", prefix.data(), {2007, 3, 6, 17, 18, 50, 56, 0}, out));
    EXPECT_EQ(std::wstring(out), std::wstring(vask::k_crash_dump_prefix_size, L'p') + L"-crash-07_03_17-18_50-56.dmp");
}

TEST(crash_dump_name, a_name_that_does_not_fit_is_refused)
{
    // 486 + 1 + 28 units and the terminator fill the buffer exactly.
    const std::wstring fits(486, L'f');
    const std::wstring too_long(487, L'f');
    wchar_t out[vask::k_crash_dump_name_size];
    EXPECT_TRUE(vask::format_crash_dump_name(fits.c_str(), L"q", {2007, 3, 6, 17, 18, 50, 56, 0}, out));
    EXPECT_EQ(std::wstring(out).size(), vask::k_crash_dump_name_size - 1);
    // One more unit leaves no room for the terminator; the name must then be refused, not
    // shortened.
    EXPECT_FALSE(vask::format_crash_dump_name(too_long.c_str(), L"q", {2007, 3, 6, 17, 18, 50, 56, 0}, out));
}

// Resolved through the running executable, so the result does not depend on the directory the
// tests are started from.
fs::path program_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::vector<fs::path> dumps_with_prefix(const std::string& prefix)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(program_folder())) {
        // With position 0, rfind can match only at the start of the name. Including "-crash-"
        // keeps a prefix from catching the dumps of a longer prefix that begins the same way.
        if (entry.path().filename().string().rfind(prefix + "-crash-", 0) == 0)
            found.push_back(entry.path());
    }
    return found;
}

std::time_t time_of_dump_name(const std::smatch& m)
{
    std::tm t{};
    // tm_year counts from 1900 and the name holds only two digits, so "07" gives 107, which is
    // 2007.
    t.tm_year = 100 + std::stoi(m[1]);
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    // The name holds UTC, so timegm is needed; mktime would read the fields as local time and
    // shift the result by the zone's offset.
    return timegm(&t);
}

struct fault_case {
    // Dumps are found and deleted by this prefix, so every case needs one of its own.
    const char* m_prefix;
    int m_signal;
    const char* m_signal_line;
    // Runs in the child and is expected not to return; only write_to_page uses the page.
    void (*m_fault)(void* page);
};

// The volatile access keeps the compiler from dropping a store whose value is never read.
void write_to_page(void* page) { *static_cast<volatile int*>(page) = 1; }
// Deep enough to run off any thread stack; the handler then runs on its own stack.
volatile bool g_recurse = true;
int overflow_stack(int depth)
{
    // Being volatile, the flag has to be read on each call, so the compiler cannot assume that the
    // recursion never ends.
    if (!g_recurse)
        return depth;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    // Adding frame[0] after the call keeps this from being a tail call, which could be turned into
    // a loop that uses no further stack.
    return overflow_stack(depth + 1) + frame[0];
}
void overflow(void*) { overflow_stack(0); }
// Another thread than the one that installed the filter, as the mouse reader is.
void overflow_on_an_engine_thread(void*)
{
    std::thread([] {
        // An alternate signal stack belongs to one thread, so this thread has to install its own
        // before it overflows; the handler could not run on the exhausted stack.
        const vask::thread_signal_stack signal_stack;
        overflow_stack(0);
    }).join();
}
void call_abort(void*) { std::abort(); }
void raise_bus(void*) { std::raise(SIGBUS); }
void raise_fpe(void*) { std::raise(SIGFPE); }
void raise_ill(void*) { std::raise(SIGILL); }

class crash_dump_writer : public testing::TestWithParam<fault_case> {
protected:
    void SetUp() override
    {
        // The fast style forks without starting the program anew, so the child keeps this
        // fixture's state.
        GTEST_FLAG_SET(death_test_style, "fast");
        // A dump left by an earlier run would break the check for exactly one file.
        for (const auto& old : dumps_with_prefix(GetParam().m_prefix))
            fs::remove(old);
        // Inherited by the child, so the faulting address is known here.
        m_page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(m_page, MAP_FAILED);
    }
    void TearDown() override
    {
        munmap(m_page, 4096);
        for (const auto& dump : dumps_with_prefix(GetParam().m_prefix))
            fs::remove(dump);
    }

    void* m_page = nullptr;
};

[[noreturn]] void crash(const fault_case& c, void* page)
{
    const std::wstring prefix(c.m_prefix, c.m_prefix + std::char_traits<char>::length(c.m_prefix));
    prefix.copy(vask::crash_dump_prefix, vask::k_crash_dump_prefix_size - 1);
    dbghelp::set_unhandled_exception_filter(vask::write_crash_dump);
    c.m_fault(page);
    // Reached only if the fault did not end the process; the normal exit then fails the check for
    // the signal.
    std::_Exit(0);
}

TEST_P(crash_dump_writer, fault_leaves_a_dump_and_the_process_dies_by_the_signal)
{
    const fault_case& c = GetParam();
    const std::time_t before = std::time(nullptr);
    // The empty pattern accepts whatever the child prints on stderr.
    EXPECT_EXIT(crash(c, m_page), testing::KilledBySignal(c.m_signal), "");
    const std::time_t after = std::time(nullptr);

    const auto dumps = dumps_with_prefix(c.m_prefix);
    ASSERT_EQ(dumps.size(), 1u);
    const std::string file = dumps[0].filename().string();
    const std::regex pattern(std::string(c.m_prefix) + R"(-crash-(\d\d)_(\d\d)_(\d\d)-(\d\d)_(\d\d)-(\d\d)\.dmp)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(file, m, pattern)) << file;
    const std::time_t stamped = time_of_dump_name(m);
    // All three times are whole seconds, so a crash within a single second gives equal values and
    // the bounds must be inclusive.
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);

    std::ifstream in(dumps[0]);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_EQ(dump.rfind("crash dump 1\nprocess: ", 0), 0u) << dump;
    EXPECT_NE(dump.find(std::string("\nsignal: ") + c.m_signal_line + "\n"), std::string::npos) << dump;
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\nthread: [1-9][0-9]*\n)"))) << dump;
    // Wants at least one line of backtrace and "end" as the very last line, so a dump that was cut
    // short fails.
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\nbacktrace:\n(.+\n)+end\n$)"))) << dump;
    // Only here is the faulting address known in advance, since the child writes to the first byte
    // of the page.
    if (c.m_fault == write_to_page) {
        char address[32];
        std::snprintf(address, sizeof address, "\naddress: 0x%016llx\n",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_page)));
        EXPECT_NE(dump.find(address), std::string::npos) << dump;
    }
}

void PrintTo(const fault_case& c, std::ostream* os) { *os << c.m_prefix; }

INSTANTIATE_TEST_SUITE_P(crash_dump, crash_dump_writer,
                         testing::Values(fault_case{"crash_test_segv", SIGSEGV, "11 SIGSEGV", write_to_page},
                                         fault_case{"crash_test_stack", SIGSEGV, "11 SIGSEGV", overflow},
                                         fault_case{"crash_test_thread_stack", SIGSEGV, "11 SIGSEGV",
                                                    overflow_on_an_engine_thread},
                                         fault_case{"crash_test_abrt", SIGABRT, "6 SIGABRT", call_abort},
                                         fault_case{"crash_test_bus", SIGBUS, "7 SIGBUS", raise_bus},
                                         fault_case{"crash_test_fpe", SIGFPE, "8 SIGFPE", raise_fpe},
                                         fault_case{"crash_test_ill", SIGILL, "4 SIGILL", raise_ill}));

stack_t current_signal_stack()
{
    stack_t current{};
    // With no new stack given, the call only reports the current one and changes nothing.
    sigaltstack(nullptr, &current);
    return current;
}

TEST(thread_signal_stack, a_thread_has_its_own_while_it_lives_then_the_previous_one_again)
{
    // A new thread is used because the signal stack is a per-thread setting, so the main thread's
    // own is left alone.
    std::thread([] {
        const stack_t before = current_signal_stack();
        {
            const vask::thread_signal_stack signal_stack;
            ASSERT_TRUE(signal_stack.installed());
            const stack_t during = current_signal_stack();
            EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
            EXPECT_EQ(during.ss_size, vask::k_thread_signal_stack_size);
            EXPECT_NE(during.ss_sp, before.ss_sp);
        }
        const stack_t after = current_signal_stack();
        EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
        // The address and size mean something only if a stack was enabled before, so they are
        // compared only in that case.
        if ((before.ss_flags & SS_DISABLE) == 0) {
            EXPECT_EQ(after.ss_sp, before.ss_sp);
            EXPECT_EQ(after.ss_size, before.ss_size);
        }
    }).join();
}

}  // namespace
