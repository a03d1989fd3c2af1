/*
 * Exercises the process-wide log manager through its public calls: named loggers, pattern rules,
 * message modifiers, appenders, the start-up cache and shutdown. A message goes in through
 * log_write, a log_record or a logger's own write, is checked against the threshold, passes the
 * modifiers and then reaches the appenders, where a capture stores it for comparison. Since the
 * manager outlives each test, fixture tests work in this process with private logger names, while
 * those that depend on caching, exit handling or a rule for every logger run their body in a child
 * process and report back through its exit code.
 */
#include "engine/core/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vask::log_channel;
using vask::log_manager;
using vask::log_record;

// Collects what reaches an appender.
struct capture {
    // Shared rather than held by value: the manager keeps appenders beyond the end of a test, so
    // the vector must be able to outlive this object.
    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();

    vask::log_appender_fn appender() const
    {
        // The lambda gets its own reference to the vector instead of capturing this, so a call
        // made after the capture is gone still writes to live memory.
        auto lines = m_lines;
        return [lines](const std::string&, const std::string& message) { lines->push_back(message); };
    }
    const std::vector<std::string>& lines() const { return *m_lines; }
};

log_channel channel(const std::string& name) { return log_channel(log_manager::instance().get_logger(name)); }

// The manager is one per process; these tests share it, so each uses logger names
// of its own and patterns that match only those. Caching ends for good with the
// first flush; the tests that need it on, or that change every logger, run in a new
// process.
class logging : public testing::Test {
protected:
    // Without this a write could sit in the cache, and a test that looks at its capture right
    // after writing would find nothing.
    void SetUp() override { vask::flush_log_cache(); }
};

// Prints why a check in a new process failed; the test shows the child's output.
bool check(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "failed: %s\n", what);
    return ok;
}

// Takes a plain function pointer, so only lambdas without captures fit: the body runs in another
// process and has to build all its state itself. Tests that call this use TEST, not the fixture,
// because the child repeats the test from its start and SetUp would end caching before the body
// began.
void run_in_new_process(bool (*body)())
{
    // The threadsafe style starts the test program afresh for the child. A mere fork would inherit
    // this process's manager, with its rules and its caching already ended.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit skips exit handlers and static destructors, so the manager's handler cannot add output
    // or flush anything after the body has given its verdict.
    EXPECT_EXIT(std::_Exit(body() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// Takes calendar values and converts them to the offsets of std::tm: the year counts from 1900 and
// the month from 0, so March 2007 is stored as 107 and 2. Weekday and day of the year stay zero.
std::tm fixed_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string read_file(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as written, so comparisons are byte for byte. A file that cannot
    // be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path temp_path(const std::string& name)
{
    // The process id keeps test programs that run at the same time from using each other's files.
    return std::filesystem::temp_directory_path() / ("quillent-" + std::to_string(::getpid()) + "-" + name);
}

TEST(log_name_matches, patterns)
{
    struct row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A match must cover the whole name, and a star stands for any run of characters, none
    // included. The rows with repeated text catch a greedy matcher: "*ab" must skip the first "ab"
    // of "abab", and "ab*ab" must refuse "aba", because the two fixed parts need four characters
    // and may not share the "b".
    const row rows[] = {
        {"gfx", "gfx", true},       {"gfx", "game", false},    {"gfx", "gfxx", false},
        {"gfx", "xgfx", false},     {"g*", "game", true},      {"g*", "gfx", true},
        {"g*", "sound", false},     {"*und", "sound", true},   {"*und", "undo", false},
        {"*", "sound", true},       {"", "error", true},       {"**", "debug", true},
        {"", "", true},             {"a*c", "abc", true},      {"a*c", "abcd", false},
        {"a*b*c", "aXbYc", true},   {"a*b*c", "acb", false},   {"*b*", "abc", true},
        {"*b*", "ac", false},       {"a*a", "a", false},       {"a*a", "aa", true},
        {"*ab", "abab", true},      {"ab*ab", "abab", true},   {"ab*ab", "aba", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(vask::log_name_matches(r.pattern, r.name), r.matches) << r.pattern << " / " << r.name;
}

TEST_F(logging, get_logger_returns_the_same_logger_for_a_name)
{
    auto a = log_manager::instance().get_logger("lt.same");
    EXPECT_EQ(a, log_manager::instance().get_logger("lt.same"));
    EXPECT_NE(a, log_manager::instance().get_logger("lt.same2"));
    EXPECT_EQ(a->name(), "lt.same");
    // 1000 is the threshold of a logger that no level rule matches. It holds here because the
    // rules for "*" are set in child processes only.
    EXPECT_EQ(a->threshold(), 1000u);
}

TEST_F(logging, rules_reach_existing_and_later_loggers_by_pattern)
{
    capture seen;
    log_channel before = channel("lt.rules.before");
    log_channel other = channel("lt.other.rules");
    // Added between the creation of two matching loggers: the rule must be applied to "before" at
    // once and remembered for "after", which does not exist yet.
    log_manager::instance().add_appender("lt.rules.*", seen.appender(), "", 100);
    log_channel after = channel("lt.rules.after");

    vask::log_write(before, "one", 1000);
    vask::log_write(other, "two", 1000);
    vask::log_write(after, "three", 1000);
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{"one", "three"}));
}

// Level rules are kept in the order they were set, and the last one whose pattern matches decides,
// however specific an earlier one was. The steps build on each other, so their order matters.
TEST_F(logging, thresholds_follow_the_last_matching_level_rule)
{
    log_channel x = channel("lt.level.x");
    vask::set_log_level("lt.level.*", 2000);
    EXPECT_FALSE(x.enabled(1000));
    EXPECT_TRUE(x.enabled(2000));

    vask::set_log_level("lt.level.x", 3000);
    // Created after both rules: the newer one names only x, so y falls back to the older pattern
    // and gets 2000, while x has 3000.
    log_channel y = channel("lt.level.y");
    EXPECT_EQ(x.get()->threshold(), 3000u);
    EXPECT_EQ(y.get()->threshold(), 2000u);

    // Minus one becomes the largest 32-bit value, which silences a logger: even level 0x7FFFFFFF
    // stays below it. It also replaces the exact rule for x, being the later match.
    vask::set_log_level("lt.level.*", static_cast<std::uint32_t>(-1));
    EXPECT_FALSE(x.enabled(1000));
    EXPECT_FALSE(y.enabled(0x7FFFFFFF));
    EXPECT_FALSE(channel("lt.level.z").enabled(1000));

    capture seen;
    log_manager::instance().add_appender("lt.level.*", seen.appender(), "", 100);
    vask::log_write(x, "silenced", 1000);
    // A record on a silenced channel converts to false, so callers can test it before doing costly
    // work.
    EXPECT_FALSE(log_record(x));
    EXPECT_TRUE(seen.lines().empty());

    vask::set_log_level("lt.level.*", 1000);
    EXPECT_TRUE(x.enabled(1000));
    EXPECT_TRUE(y.enabled(1000));
}

TEST(logging_process, star_level_minus_one_silences_every_logger_until_reenabled)
{
    run_in_new_process([] {
        vask::flush_log_cache();
        log_channel early = channel("early");
        // This pattern would silence the loggers of every other test too, hence the child process.
        // One logger exists before the rule and one is made after it, to cover both ways a rule
        // arrives.
        vask::set_log_level("*", static_cast<std::uint32_t>(-1));
        log_channel late = channel("late");
        bool ok = check(!early.enabled(1000) && !late.enabled(1000), "silenced");
        vask::set_log_level("*", 1000);
        ok &= check(early.enabled(1000) && late.enabled(1000), "re-enabled");
        // A new logger meets both stored rules for "*", and the later one, 1000, has to win.
        ok &= check(channel("later").enabled(1000), "later logger enabled");
        return ok;
    });
}

TEST_F(logging, entries_run_by_ascending_order_and_equal_orders_newest_first)
{
    auto target = log_manager::instance().get_logger("lt.order");
    std::vector<std::string> calls;
    // Each entry records its tag when it runs, so the one list shows the order across modifiers
    // and appenders alike.
    auto appender = [&calls](std::string tag) {
        return [&calls, tag](const std::string&, const std::string& message) { calls.push_back(tag + ":" + message); };
    };
    auto modifier = [&calls](std::string tag) {
        return [&calls, tag](const std::string&, std::string& message) {
            calls.push_back(tag);
            message += tag;
        };
    };
    target->add_appender({appender("a100"), "", 100});
    target->add_appender({appender("a50"), "", 50});
    target->add_appender({appender("b100"), "", 100});
    target->add_appender({appender("a200"), "", 200});
    // Modifiers are added after the appenders and out of order on purpose: they still run first,
    // by their own numbers. The text grows from "x" to "xm1", "xm1n2" and "xm1n2m2", n2 going
    // before m2 because it is the newer of the two with order 2.
    target->add_modifier({modifier("m2"), "", 2});
    target->add_modifier({modifier("m1"), "", 1});
    target->add_modifier({modifier("n2"), "", 2});

    const std::string message = "x";
    target->write(message, 1000);
    EXPECT_EQ(calls, (std::vector<std::string>{"m1", "n2", "m2", "a50:xm1n2m2", "b100:xm1n2m2", "a100:xm1n2m2",
                                               "a200:xm1n2m2"}));
    // The modifiers work on a copy, so the caller's string keeps its text.
    EXPECT_EQ(message, "x");
}

TEST_F(logging, write_below_threshold_runs_nothing)
{
    auto target = log_manager::instance().get_logger("lt.below");
    capture seen;
    target->add_appender({seen.appender(), "", 100});
    // The threshold is inclusive: with 1001 set, a message at 1001 passes and one at 1000 is
    // dropped.
    target->set_threshold(1001);
    target->write("no", 1000);
    target->write("yes", 1001);
    EXPECT_EQ(seen.lines(), std::vector<std::string>{"yes"});
}

TEST_F(logging, a_throwing_or_empty_entry_sends_the_message_to_standard_output)
{
    struct row {
        const char* logger;
        // Calling an empty std::function throws std::bad_function_call, so both rows are failures
        // by exception, one thrown by the entry and one by the wrapper.
        vask::log_appender_fn failing;
    };
    const row rows[] = {
        {"lt.fallback.throw", [](const std::string&, const std::string&) { throw std::runtime_error("x"); }},
        {"lt.fallback.empty", vask::log_appender_fn()},
    };
    for (const row& r : rows) {
        auto target = log_manager::instance().get_logger(r.logger);
        capture later;
        // Tells the two forms of the text apart: the appenders would see a channel prefix, whereas
        // the fallback has to print what the caller passed in, without it.
        target->add_modifier({vask::logging::prepend_channel_name, "", 100});
        target->add_appender({r.failing, "", 1});
        target->add_appender({later.appender(), "", 2});

        testing::internal::CaptureStdout();
        vask::log_write(log_channel(target), "lost message\n", 1000);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "lost message\n") << r.logger;
        // The failure ends the whole write. The appender with order 2 comes after the failing one
        // with order 1 and is not reached, so the message appears once, on standard output.
        EXPECT_TRUE(later.lines().empty()) << r.logger;
    }
}

TEST_F(logging, released_handle_is_disabled_and_writes_nothing)
{
    capture seen;
    log_manager::instance().add_appender("lt.released", seen.appender(), "", 100);
    log_channel handle = channel("lt.released");
    EXPECT_EQ(handle.name(), "lt.released");
    // From here the handle has no logger: its name is empty and no level is enabled. Both ways of
    // writing, direct and through a record, must accept such a handle and do nothing.
    handle.release();

    EXPECT_TRUE(handle.released());
    EXPECT_FALSE(handle.enabled(1000));
    EXPECT_EQ(handle.name(), "");
    vask::log_write(handle, "dropped", 1000);
    log_record(handle) << "dropped";
    EXPECT_TRUE(seen.lines().empty());
}

// Counts how often it is formatted, which shows whether a record evaluated its text at all. The
// count sits behind a pointer because the stream operator receives the probe as const.
struct probe {
    int* m_count;
};
std::ostream& operator<<(std::ostream& out, const probe& p)
{
    ++*p.m_count;
    return out << "probe";
}

TEST_F(logging, record_builds_its_text_only_when_enabled_and_writes_at_its_end)
{
    capture seen;
    log_manager::instance().add_appender("lt.record.*", seen.appender(), "", 100);
    log_channel on = channel("lt.record.on");
    log_channel off = channel("lt.record.off");
    // Set on the logger itself, not by a rule, so the appender pattern still covers both channels
    // and only this one is disabled.
    off.get()->set_threshold(2000);

    int built = 0;
    {
        // The inner block sets the end of the record's life. Nothing reaches the appender while it
        // is open; its destructor hands over the finished line in one piece.
        log_record record(on);
        // Wide characters are cut to their low byte: 0x0141 becomes 0x41, "A", and 0x0142 becomes
        // 0x42, "B", which gives the "wAB" expected below.
        record << "value " << 42 << ' ' << probe{&built} << ' ' << std::wstring(L"w\x0141") << L'\x0142' << '\n';
        EXPECT_TRUE(seen.lines().empty());
    }
    log_record(off) << probe{&built} << '\n';
    // One count from the enabled record and none from the disabled one: the operand is passed in,
    // but never turned into text.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(seen.lines(), std::vector<std::string>{"value 42 probe wAB\n"});
}

TEST_F(logging, channel_and_time_prefixes_build_the_record_format)
{
    auto target = log_manager::instance().get_logger("debug.lt");
    capture seen;
    // Order 101 runs after the channel prefix at 100, and as each puts its text in front, the time
    // ends up leftmost: "[debug.lt] abc" first, then "12:34:56 [debug.lt] abc". The fixed clock
    // makes the result predictable.
    target->add_modifier({vask::logging::prepend_time("$hh:$mm:$ss ", [] { return fixed_time(2007, 3, 5, 12, 34, 56); }),
                          "", 101});
    target->add_modifier({vask::logging::prepend_channel_name, "", 100});
    target->add_appender({seen.appender(), "", 100});
    log_record(log_channel(target)) << "abc\n";
    EXPECT_EQ(seen.lines(), std::vector<std::string>{"12:34:56 [debug.lt] abc\n"});
}

TEST(prepend_time, formats_placeholders_and_copies_other_text)
{
    struct row {
        const char* format;
        const char* prefix;
    };
    // Each placeholder is replaced once, so the second "$ss" stays as text. A format with "$yyyy"
    // leaves "$yy" alone, even where that comes first. Percent signs are copied unchanged, and
    // numbers are padded to two digits, as in 9 to "09".
    const row rows[] = {
        {"$dd.$MM.$yyyy $hh:$mm", "05.03.2007 09:07"},
        {"$hh:$mm:$ss ", "09:07:04 "},
        {"$yy", "07"},
        {"$yy/$yyyy", "$yy/2007"},
        {"$ss$ss", "04$ss"},
        {"100% $hh%s", "100% 09%s"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const row& r : rows) {
        vask::logging::prepend_time functor(r.format, [] { return fixed_time(2007, 3, 5, 9, 7, 4); });
        std::string message = "msg";
        functor("any", message);
        EXPECT_EQ(message, std::string(r.prefix) + "msg") << r.format;
    }
}

TEST(prepend_time, reads_the_clock_at_every_call)
{
    int second = 0;
    // The clock moves on one second per reading, so "00" then "01" proves exactly one reading per
    // call. A time taken at construction would shift or repeat these values.
    vask::logging::prepend_time functor("$ss|", [&second] { return fixed_time(2000, 1, 1, 0, 0, second++); });
    std::string a = "a", b = "b";
    functor("", a);
    functor("", b);
    EXPECT_EQ(a, "00|a");
    EXPECT_EQ(b, "01|b");
}

TEST(write_to_file, first_write_through_any_copy_empties_the_file_later_ones_append)
{
    const auto path = temp_path("write_to_file.log");
    {
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the appender opens the file.
        std::ofstream(path) << "old content\n";
    }
    vask::logging::write_to_file first(path.string());
    vask::logging::write_to_file copy = first;
    // The copy makes the first write and empties the file. The original must then append, which
    // shows that copies share one record of whether the file was already emptied.
    copy("", "one\n");
    EXPECT_EQ(read_file(path), "one\n");
    first("", "two\n");
    copy("", "three\n");
    EXPECT_EQ(read_file(path), "one\ntwo\nthree\n");

    // Built anew rather than copied, so it starts with its own state and empties the file again.
    vask::logging::write_to_file fresh(path.string());
    fresh("", "new\n");
    EXPECT_EQ(read_file(path), "new\n");
    std::filesystem::remove(path);
}

TEST(write_to_file, a_failed_first_open_still_ends_truncation)
{
    const auto folder = temp_path("missing-folder");
    const auto path = folder / "log.txt";
    // Leftovers of an earlier run would let the first open succeed, and the failure under test
    // would not occur.
    std::filesystem::remove_all(folder);
    vask::logging::write_to_file functor(path.string());
    functor("", "lost\n");

    std::filesystem::create_directory(folder);
    {
        std::ofstream(path) << "kept\n";
    }
    // The failed attempt counted as the first write, so this one appends. Emptying the file now
    // would destroy content that appeared in the meantime.
    functor("", "appended\n");
    EXPECT_EQ(read_file(path), "kept\nappended\n");
    std::filesystem::remove_all(folder);
}

// A pipe at the path would hang the program in its first log record; a file that
// cannot be written would lose the log without a word.
TEST(write_to_file, what_is_no_regular_file_is_refused_at_once_and_said_once)
{
    const auto fifo = temp_path("write_to_file.fifo");
    const auto folder = temp_path("write_to_file.folder");
    // mkfifo fails if its path already exists, so remains of an aborted run go first.
    std::filesystem::remove_all(fifo);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    for (const auto& path : {fifo, folder}) {
        vask::logging::write_to_file functor(path.string());
        // Copies also share the note that the complaint was made: three writes through two objects
        // give a single line on standard error. The copy is const to show that writing needs no
        // mutable functor.
        const vask::logging::write_to_file copy = functor;
        testing::internal::CaptureStderr();
        functor("", "one\n");
        copy("", "two\n");
        functor("", "three\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "the log file '" + path.string() + "' cannot be written\n");
    }
    // Refusing the path must leave it as it was; the pipe is neither deleted nor replaced by a
    // file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove_all(fifo);
    std::filesystem::remove_all(folder);
}

// An appender that throws while the cache is flushed must neither end the flush nor
// lose the message: it goes to standard output.
TEST(logging_process, a_throwing_appender_during_the_cache_flush_goes_to_standard_output)
{
    run_in_new_process([] {
        capture seen;
        log_manager::instance().add_appender(
            "lt.flush.throws", [](const std::string&, const std::string&) { throw std::runtime_error("full"); }, "",
            100);
        log_manager::instance().add_appender("lt.flush.fine", seen.appender(), "", 100);
        vask::log_write(channel("lt.flush.throws"), "thrown away\n", 1000);
        vask::log_write(channel("lt.flush.fine"), "kept\n", 1000);
        // Shows that neither message has been delivered yet, so the exception can only come up
        // inside the flush below.
        bool ok = check(log_manager::instance().caching(), "both cached");
        testing::internal::CaptureStdout();
        vask::flush_log_cache();
        const std::string out = testing::internal::GetCapturedStdout();
        ok &= check(out == "thrown away\n", "the thrown message on standard output");
        ok &= check(seen.lines() == std::vector<std::string>{"kept\n"}, "the other logger still written");
        return ok;
    });
}

TEST(logging_process, cache_of_257_messages_flushes_all_in_order_and_ends_caching)
{
    run_in_new_process([] {
        capture seen;
        log_manager::instance().add_appender("cached", seen.appender(), "", 100);
        log_channel cached = channel("cached");
        // The cache holds 256 messages. These fill it exactly, and nothing may be delivered yet.
        for (int i = 0; i < 256; ++i)
            vask::log_write(cached, std::to_string(i), 1000);
        bool ok = check(seen.lines().empty() && log_manager::instance().caching(), "256 stay cached");
        // The message that no longer fits triggers the flush and is itself delivered last, as
        // number 257. Caching is over from then on.
        vask::log_write(cached, "256", 1000);
        ok &= check(!log_manager::instance().caching(), "caching ended");
        ok &= check(seen.lines().size() == 257, "257 written");
        // The test of ok in the loop condition prevents reading past the end when fewer lines than
        // expected arrived.
        for (int i = 0; ok && i < 257; ++i)
            ok &= check(seen.lines()[static_cast<std::size_t>(i)] == std::to_string(i), "in order");
        vask::log_write(cached, "direct", 1000);
        ok &= check(seen.lines().size() == 258 && seen.lines().back() == "direct", "written directly after");
        return ok;
    });
}

TEST(logging_process, flush_writes_cached_messages_with_the_rules_in_force_then)
{
    run_in_new_process([] {
        // Created and first written to before "flush.a", so that output sorted by logger name
        // differs from both creation order and writing order.
        log_channel b = channel("flush.b");
        log_channel a = channel("flush.a");
        log_channel quiet = channel("flush.quiet");
        quiet.get()->set_threshold(2000);
        vask::log_write(b, "b1", 1000);
        vask::log_write(a, "a1", 1000);
        // At level 1000 this is below the threshold of 2000 and is turned away on writing.
        // Lowering the threshold to 0 before the flush cannot bring it back.
        vask::log_write(quiet, "never cached", 1000);
        vask::log_write(b, "b2", 1000);
        vask::log_write(a, "a-high", 5000);

        // Added after caching: the cached messages still reach them.
        capture seen;
        log_manager::instance().add_appender("flush.*", seen.appender(), "", 100);
        log_manager::instance().add_modifier("flush.*", vask::logging::prepend_channel_name, "", 100);
        quiet.get()->set_threshold(0);
        // The threshold is checked a second time when flushing: "a1" entered the cache at level
        // 1000 but now fails against 3000, while "a-high" at 5000 passes.
        a.get()->set_threshold(3000);
        vask::flush_log_cache();
        return check(seen.lines() == std::vector<std::string>{"[flush.a] a-high", "[flush.b] b1", "[flush.b] b2"},
                     "loggers by name, messages in order, threshold at flush time");
    });
}

// The exit handler runs at exit; a message logged after it is dropped.
std::shared_ptr<std::vector<std::string>> g_exit_lines;
// Exit handlers take no arguments, so the handler finds its data in globals. The channel is
// allocated and not deleted, which keeps it usable while the process is ending.
log_channel* g_exit_channel = nullptr;

void log_after_exit_handler()
{
    vask::log_write(*g_exit_channel, "after exit", 1000);
    const bool ok = check(log_manager::is_shut_down(), "shut down") &&
                    check(*g_exit_lines == std::vector<std::string>{"cached before exit"},
                          "cache flushed at exit, later message dropped");
    // Ends the process from within the handler with a code of its own. The test expects 7, not the
    // 0 given to std::exit, so it also fails if this handler never ran.
    std::_Exit(ok ? 7 : 8);
}

TEST(logging_process, exit_handler_flushes_the_cache_then_drops_every_later_message)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Does not use run_in_new_process, which leaves through _Exit and would skip the very handlers
    // under test. Handlers run in reverse order of registration, which is why the first one
    // registered sees the manager already shut down.
    EXPECT_EXIT(
        {
            // Registered before the manager exists, so it runs after the manager's handler.
            std::atexit(log_after_exit_handler);
            capture seen;
            g_exit_lines = seen.m_lines;
            log_manager::instance().add_appender("exit", seen.appender(), "", 100);
            g_exit_channel = new log_channel(channel("exit"));
            vask::log_write(*g_exit_channel, "cached before exit", 1000);
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}

TEST(logging_process, shut_down_stops_logging_and_flushing)
{
    run_in_new_process([] {
        capture seen;
        log_manager::instance().add_appender("down", seen.appender(), "", 100);
        log_channel down = channel("down");
        vask::log_write(down, "cached", 1000);
        // Delivers what is cached and then closes the manager for good: a later write, flush or
        // record adds nothing.
        log_manager::instance().shut_down();
        vask::log_write(down, "late", 1000);
        vask::flush_log_cache();
        log_record(down) << "late record";
        return check(seen.lines() == std::vector<std::string>{"cached"}, "only the cached message");
    });
}

TEST_F(logging, concurrent_writers_are_serialised)
{
    auto target = log_manager::instance().get_logger("lt.threads");
    // Neither entry is safe for concurrent use by itself.
    auto lines = std::make_shared<std::vector<std::string>>();
    target->add_modifier({vask::logging::prepend_channel_name, "", 100});
    target->add_appender({[lines](const std::string&, const std::string& m) { lines->push_back(m); }, "", 100});
    const log_channel handle(target);

    constexpr int k_threads = 4;
    constexpr int k_messages = 500;
    std::vector<std::thread> threads;
    // Each thread gets its number by value, since the loop variable changes while the threads run;
    // the one const handle is shared by reference.
    for (int t = 0; t < k_threads; ++t)
        threads.emplace_back([&handle, t] {
            for (int i = 0; i < k_messages; ++i)
                log_record(handle) << "thread " << t << " message " << i << '\n';
        });
    // All writers must have finished before the lines are read, because the vector has no lock of
    // its own.
    for (std::thread& t : threads)
        t.join();

    ASSERT_EQ(lines->size(), static_cast<std::size_t>(k_threads * k_messages));
    // Holds the next message number expected from each thread. Lines of different threads may mix
    // freely, but those of one thread must keep their order.
    std::vector<int> next(k_threads, 0);
    for (const std::string& line : *lines) {
        int t = -1, i = -1;
        // Both numbers have to parse behind an intact prefix, so a line damaged by overlapping
        // writers stops the test before its thread number is used as an index.
        ASSERT_EQ(std::sscanf(line.c_str(), "[lt.threads] thread %d message %d\n", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < k_threads);
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++);
    }
}

}  // namespace
