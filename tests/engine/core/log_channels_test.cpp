/*
 * Checks the log channels, the functions that route them to files, consoles and the debugger, and
 * the console object itself. Tests that change every channel run as a function in a child process,
 * which reports through its exit code and stderr. The fixture tests stay in this process and
 * compare what the null console back-end has recorded, where colours appear as ANSI sequences.
 * Records are mostly written through temporaries, so each is finished by the end of its statement
 * and its effect can be checked on the next line.
 */
#include "engine/core/log_channels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vask::log_channel;
using vask::log_manager;
using vask::log_record;
using vask::log_winconsole;

log_channel channel(const std::string& name) { return log_channel(log_manager::instance().get_logger(name)); }

// Builds the expected colour sequence with the back-end's own function, so the tests do not spell
// out escape codes.
std::string colour(std::uint16_t attributes) { return win32::ansi_colour_sequence(attributes); }

// A gtest expectation that fails in the child does not alter the child's exit code, so the bodies
// return their result and print the reason here.
bool check(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "failed: %s\n", what);
    return ok;
}

// The set-up functions change every channel of the process, so their tests run in
// a new process.
void run_in_new_process(bool (*body)(), const char* stderr_pattern = "")
{
    // The threadsafe style starts the program anew for the child instead of continuing from a
    // fork, so nothing that earlier tests did to the channels carries over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without running exit handlers or static destructors, so the code
    // reflects the body alone.
    EXPECT_EXIT(std::_Exit(body() ? 0 : 1), testing::ExitedWithCode(0), stderr_pattern);
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The consoles here are on the null back-end; each test uses channel names of its own.
class console : public testing::Test {
protected:
    void SetUp() override { vask::flush_log_cache(); }
    void TearDown() override
    {
        // These switches belong to the back-end, not to the test, so one left on by a test that
        // stopped at an ASSERT would reach the next test.
        win32::null_console::script_alloc_failure(false);
        win32::null_console::script_invalid_std_handle(false);
    }
};

TEST(log_channels, accessors_give_one_handle_per_channel)
{
    struct row {
        const log_channel& (*accessor)();
        const char* name;
    };
    const row rows[] = {
        {vask::log_resource, "resource"}, {vask::log_warning, "warning"}, {vask::log_error, "error"},
        {vask::log_debug, "debug"},       {vask::log_gfx, "gfx"},         {vask::log_sound, "sound"},
        {vask::log_game, "game"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.accessor().name(), r.name);
        // Two calls must give the same address, which proves a reference to one lasting handle and
        // not a new object per call.
        EXPECT_EQ(&r.accessor(), &r.accessor());
        EXPECT_EQ(r.accessor().get(), log_manager::instance().get_logger(r.name));
    }
}

TEST(log_channels_process, without_any_switch_no_channel_writes)
{
    run_in_new_process([] {
        vask::add_time_prefix();
        // Converted to 32 unsigned bits, -1 is 4294967295, the highest possible level, so the
        // silence checked below does not come from a low level.
        vask::set_log_level("*", static_cast<std::uint32_t>(-1));
        // Shared with the appender, which stays registered after this function has returned and so
        // needs a counter that lives as long as it does.
        auto seen = std::make_shared<int>(0);
        log_manager::instance().add_appender("*", [seen](const std::string&, const std::string&) { ++*seen; }, "",
                                             100);
        bool ok = true;
        for (auto accessor : {vask::log_resource, vask::log_warning, vask::log_error, vask::log_debug, vask::log_gfx,
                              vask::log_sound, vask::log_game}) {
            log_record record(accessor());
            // A record on a channel that is off tests false, and the text streamed into it
            // afterwards must not reach the appender.
            ok &= check(!record, "no text built");
            record << "text\n";
        }
        return check(*seen == 0, "nothing written") && check(!log_manager::instance().caching(), "not caching");
    });
}

TEST(log_channels_process, logging_on_writes_time_and_channel_to_file_console_and_debugger)
{
    // The pattern given as the last argument is matched against the child's stderr, where the
    // debugger output is expected. It is anchored at both ends, so a message from check would fail
    // the test too.
    run_in_new_process(
        [] {
            ::setenv("QUILLENT_DEBUG_OUTPUT", "1", 1);
            // The process id in the name keeps test runs at the same time from sharing a file.
            const auto path = std::filesystem::temp_directory_path() /
                              ("quillent-" + std::to_string(::getpid()) + "-channels.log");
            {
                // The whole file is matched against one line later, so this old text would fail
                // the test if it were kept.
                std::ofstream(path) << "previous run\n";
            }
            vask::add_time_prefix();
            vask::set_log_level("*", static_cast<std::uint32_t>(-1));
            vask::add_log_file(path.string());
            vask::enable_all_logs();
            auto* debug_console = new log_winconsole(L"Quillent [debug console]");
            vask::add_console_log("sound", *debug_console, 9);
            vask::add_console_log("error", *debug_console, 12);

            log_record(vask::log_sound()) << "text\n";
            const std::string file = read_file(path);
            // Read while the console still exists, because the object is deleted on the next line.
            const std::string shown = win32::null_console::output();
            delete debug_console;
            std::filesystem::remove(path);

            const std::regex line("[0-9]{2}:[0-9]{2}:[0-9]{2} \\[sound\\] text\n");
            bool ok = check(std::regex_match(file, line), "file line");
            // Attribute 9 is blue (1) plus intensity (8); 7 is the colour that was set before the
            // write.
            ok &= check(shown.starts_with(colour(9)) && shown.ends_with(colour(7)), "bright blue, then restored");
            // Cuts both colour sequences off by their lengths, so what is left can be matched
            // against the same pattern as the file.
            ok &= check(std::regex_match(shown.substr(colour(9).size(), shown.size() - colour(9).size() -
                                                                             colour(7).size()),
                                         line),
                        "console line");
            return ok;
        },
        "^[0-9]{2}:[0-9]{2}:[0-9]{2} \\[sound\\] text\n$");
}

// A log file asked for only once the window has pumped its first events still
// starts with the records made before; without the request nothing is written and
// every channel is off again.
TEST(log_channels_process, backlog_opened_late_starts_the_file_with_the_kept_records)
{
    run_in_new_process([] {
        const auto path =
            std::filesystem::temp_directory_path() / ("quillent-" + std::to_string(::getpid()) + "-backlog.log");
        {
            std::ofstream(path) << "previous run\n";
        }
        vask::add_time_prefix();
        vask::set_log_level("*", static_cast<std::uint32_t>(-1));
        {
            // Has to exist before the first record is made, since it is what keeps the records
            // until a file is opened or they are dropped.
            vask::log_backlog backlog;
            log_record(vask::log_debug()) << "first\n";
            log_record(vask::log_game()) << "second\n";
            backlog.open_file(path.string());
        }
        // Written after the backlog object is gone, to show that the file goes on receiving
        // records without it.
        log_record(vask::log_sound()) << "third\n";
        const std::string file = read_file(path);
        std::filesystem::remove(path);
        const std::regex lines("[0-9:]{8} \\[debug\\] first\n[0-9:]{8} \\[game\\] second\n"
                               "[0-9:]{8} \\[sound\\] third\n");
        return check(std::regex_match(file, lines), "kept records, then the later one, in a fresh file");
    });
    // Needs a second process, because the first part leaves its channels on.
    run_in_new_process([] {
        const auto path =
            std::filesystem::temp_directory_path() / ("quillent-" + std::to_string(::getpid()) + "-dropped.log");
        vask::add_time_prefix();
        vask::set_log_level("*", static_cast<std::uint32_t>(-1));
        auto seen = std::make_shared<int>(0);
        log_manager::instance().add_appender("*", [seen](const std::string&, const std::string&) { ++*seen; }, "",
                                             100);
        {
            vask::log_backlog backlog;
            log_record(vask::log_debug()) << "kept for nothing\n";
            backlog.drop();
        }
        // Taken before the next record, so the two checks can be told apart: the count must be 1
        // here and still be 1 after "after" was written.
        const int while_kept = *seen;
        log_record(vask::log_error()) << "after\n";
        return check(while_kept == 1, "recorded while kept") && check(*seen == 1, "channels off after the drop") &&
               check(!std::filesystem::exists(path), "no file");
    });
}

TEST(log_channels_process, accessor_after_exit_gives_the_released_handle)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the channel exists, so it runs after the channel's release.
            std::atexit([] {
                const log_channel& game = vask::log_game();
                log_record record(game);
                record << "late\n";
                // The code 7 differs from the 0 given to std::exit, so the test also fails if this
                // handler never runs.
                std::_Exit(game.released() && !game.enabled(1000) && !record ? 7 : 8);
            });
            vask::log_game();
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}

TEST_F(console, writes_in_the_channel_colour_and_restores_the_previous_one)
{
    log_winconsole debug_console(L"Quillent [debug console]");
    ASSERT_TRUE(debug_console.has_console());
    EXPECT_EQ(win32::null_console::title(), L"Quillent [debug console]");

    const win32::console_handle out = win32::get_std_handle(win32::k_std_output_handle);
    // Differs from the default 7, so restoring it shows that the console reads the current colour
    // back and does not reset to a fixed one.
    const std::uint16_t previous = win32::k_foreground_red | win32::k_foreground_green |
                                   win32::k_foreground_intensity | win32::k_background_blue;
    ASSERT_TRUE(win32::set_console_text_attribute(out, previous));
    // Taken after the colour change, so the comparison below covers only what the record adds.
    const std::string before = win32::null_console::output();

    vask::add_console_log("lct.colour", debug_console, 9);
    // Bytes are widened one by one, so UTF-8 input shows as its Latin-1 reading.
    log_record(channel("lct.colour")) << "caf\xC3\xA9\n";

    // The bytes C3 and A9 become the units U+00C3 and U+00A9, and each of these takes two bytes in
    // the recorded UTF-8: C3 83 and C2 A9.
    EXPECT_EQ(win32::null_console::output(), before + colour(9) + "caf\xC3\x83\xC2\xA9\n" + colour(previous));
    win32::console_screen_buffer_info info;
    ASSERT_TRUE(win32::get_console_screen_buffer_info(out, &info));
    EXPECT_EQ(info.m_attributes, previous);
}

TEST_F(console, a_console_that_was_not_created_swallows_writes)
{
    struct row {
        const char* name;
        bool fail_alloc;
        bool invalid_handle;
    };
    // The first row fails the allocation itself; the second lets it pass but hands out an unusable
    // output handle.
    const row rows[] = {{"lct.no_console", true, false}, {"lct.invalid_handle", false, true}};
    for (const row& r : rows) {
        win32::null_console::script_alloc_failure(r.fail_alloc);
        win32::null_console::script_invalid_std_handle(r.invalid_handle);
        const std::string before = win32::null_console::output();
        {
            log_winconsole failed(L"title");
            EXPECT_FALSE(failed.has_console()) << r.name;
            vask::add_console_log(r.name, failed, 12);
            log_record(channel(r.name)) << "swallowed\n";
            // Bypasses the channel, so the object's own write is tested as well as the appender.
            failed.write(12, L"direct", 6);
            // A failed allocation leaves the earlier output as it was. With an invalid handle the
            // recorded output is expected to be empty, as it is for a newly created console.
            EXPECT_EQ(win32::null_console::output(), r.invalid_handle ? "" : before) << r.name;
        }
        // Both failures have to be off before the next console is created, or that one would fail
        // too.
        win32::null_console::script_alloc_failure(false);
        win32::null_console::script_invalid_std_handle(false);
        // The console is free again afterwards.
        log_winconsole next(nullptr);
        EXPECT_TRUE(next.has_console()) << r.name;
    }
}

// Only a console this object allocated is freed: a failed one going away must not
// take the working console with it.
TEST_F(console, a_console_that_failed_to_allocate_leaves_another_alone)
{
    log_winconsole working(nullptr);
    ASSERT_TRUE(working.has_console());
    win32::null_console::script_alloc_failure(true);
    {
        log_winconsole failed(nullptr);
        EXPECT_FALSE(failed.has_console());
    }
    win32::null_console::script_alloc_failure(false);
    const std::string before = win32::null_console::output();
    // If the destruction of the failed console had freed the shared one, this text would not
    // appear in the output.
    working.write(7, L"still here", 10);
    EXPECT_NE(win32::null_console::output().find("still here"), std::string::npos);
    EXPECT_GT(win32::null_console::output().size(), before.size());
}

TEST_F(console, a_destroyed_console_gets_no_more_records)
{
    auto* debug_console = new log_winconsole(L"title");
    vask::add_console_log("lct.detach", *debug_console, 12);
    // A second appender on the same channel and console, so the destructor has to detach more than
    // one.
    vask::add_console_log("lct.detach", *debug_console, 6);
    log_record(channel("lct.detach")) << "shown\n";
    const std::string shown = win32::null_console::output();
    // The appender added last writes first: colour 6 comes before colour 12, and each write
    // restores 7 before the next begins.
    EXPECT_EQ(shown, colour(6) + "shown\n" + colour(7) + colour(12) + "shown\n" + colour(7));
    delete debug_console;

    // The late record finds no appender; under the sanitizer a use of the destroyed
    // console would fail the test.
    log_record(channel("lct.detach")) << "late\n";
    EXPECT_EQ(win32::null_console::output(), shown);

    // Records for the old name must not find their way to a later console either, so its output
    // stays empty.
    log_winconsole replacement(nullptr);
    log_record(channel("lct.detach")) << "late\n";
    EXPECT_EQ(win32::null_console::output(), "");
}

TEST_F(console, concurrent_writes_keep_colour_text_and_restore_together)
{
    log_winconsole debug_console(nullptr);
    constexpr int k_threads = 4;
    constexpr int k_writes = 200;
    // Every thread has its own colour and its own text, so each piece of output can be traced to
    // one writer.
    const std::uint16_t attributes[k_threads] = {3, 6, 9, 12};
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t)
        threads.emplace_back([&debug_console, &attributes, t] {
            const std::wstring text = L"thread " + std::to_wstring(t) + L"\n";
            for (int i = 0; i < k_writes; ++i)
                debug_console.write(attributes[t], text.data(), text.size());
        });
    // The output is complete, and no longer changing, only after all writers have been joined.
    for (std::thread& t : threads)
        t.join();

    std::string output = win32::null_console::output();
    int units = 0;
    while (!output.empty()) {
        bool matched = false;
        for (int t = 0; t < k_threads && !matched; ++t) {
            // One undisturbed write is the thread's colour, its text and the restored colour 7; a
            // write from another thread in between would break this sequence.
            const std::string unit = colour(attributes[t]) + "thread " + std::to_string(t) + "\n" + colour(7);
            if (output.starts_with(unit)) {
                output.erase(0, unit.size());
                matched = true;
            }
        }
        // Leaving the test here also ends the loop, which would otherwise go on forever because
        // nothing more is erased.
        ASSERT_TRUE(matched) << "mixed output at: " << output.substr(0, 40);
        ++units;
    }
    // Intact units alone would not reveal lost writes, so the total must be 4 * 200 = 800.
    EXPECT_EQ(units, k_threads * k_writes);
}

}  // namespace
