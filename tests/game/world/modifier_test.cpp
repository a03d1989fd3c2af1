/*
 * Checks which calls the modifier list functions make on the modifiers they hold, and in what
 * order. Two recording doubles append one line per call to a journal owned by the fixture, and the
 * tests compare that journal as a whole, so a missing, extra or reordered call fails. Times are
 * given in seconds and end each line. The last test leaves the list aside and follows the
 * countdown of timed_modifier directly.
 */
#include "game/world/modifier.h"

#include "engine/render/camera.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using world_test::seconds;

// Writes every call into a shared journal as "name.op(args)".
class recording_modifier : public modifier {
public:
    // finished() returns the fixed finishes value, so a double made with true counts as finished
    // from the outset, whatever time it is given.
    recording_modifier(std::string name, std::vector<std::string>& journal, int flags, std::uint32_t group,
                       std::uint32_t replaces, bool finishes = false)
        : m_name(std::move(name)), m_journal(&journal), m_flags(flags), m_group(group), m_replaces(replaces),
          m_finishes(finishes)
    {
    }
    void start(vask::time_stamp t) override { log("start", t); }
    void activate(vask::time_stamp t, bool on, modifier* other) override
    {
        // The cast gives null both for a null other and for a modifier of another class, so the
        // journal shows "none" in either case.
        const auto* o = dynamic_cast<recording_modifier*>(other);
        log(std::string("activate") + (on ? "+" : "-") + (o ? o->m_name : "none"), t);
    }
    void on_button(vask::time_stamp t, bool pressed) override { log(pressed ? "press" : "release", t); }
    void update(const vask::camera_matrices&, vask::time_stamp t) override { log("update", t); }
    void draw(const vask::camera_matrices&) override {}
    bool finished() const override { return m_finishes; }
    int flags() const override { return m_flags; }
    std::uint32_t group() const override { return m_group; }
    std::uint32_t replaces() const override { return m_replaces; }

    std::string m_name;
    std::vector<std::string>* m_journal;
    int m_flags;
    std::uint32_t m_group;
    std::uint32_t m_replaces;
    bool m_finishes;

private:
    void log(const std::string& op, vask::time_stamp t)
    {
        std::ostringstream s;
        // Default stream formatting drops trailing zeros: 2 s prints as "2" and 2.5 s as "2.5",
        // which is what the expected strings rely on.
        s << m_name << '.' << op << '@' << vask::to_seconds(t);
        m_journal->push_back(s.str());
    }
};

class recording_instant : public instant_modifier {
public:
    explicit recording_instant(std::vector<std::string>& journal) : m_journal(&journal) {}
    void activate(vask::time_stamp t, bool on, modifier* other) override
    {
        std::ostringstream s;
        s << "instant.activate" << (on ? '+' : '-') << (other ? "other" : "none") << '@' << vask::to_seconds(t);
        m_journal->push_back(s.str());
    }
    std::vector<std::string>* m_journal;
};

class modifier_protocol : public ::testing::Test {
protected:
    // The double keeps a pointer to the fixture's journal, so modifiers from one test interleave
    // their lines in call order.
    std::shared_ptr<recording_modifier> make(const std::string& name, int flags, std::uint32_t group,
                                             std::uint32_t replaces, bool finishes = false)
    {
        return std::make_shared<recording_modifier>(name, m_journal, flags, group, replaces, finishes);
    }

    vask::camera_matrices m_frame{};
    modifier_list m_active;
    // Destroyed before m_active, whose modifiers still point to it. The doubles must therefore
    // write nothing from a destructor.
    std::vector<std::string> m_journal;
};

using journal = std::vector<std::string>;

TEST_F(modifier_protocol, an_instant_modifier_is_applied_at_pick_up_and_dropped_on_the_next_pass)
{
    auto m = std::make_shared<recording_instant>(m_journal);
    pick_up_modifier(m_active, m, m_frame, seconds(2));
    EXPECT_EQ(m_journal, journal({"instant.activate+none@2"}));
    EXPECT_EQ(m_active.size(), 1u);
    // The pass switches the instant modifier off with no other modifier, then drops it from the
    // list; the local m keeps it alive for the checks below.
    update_modifiers(m_active, m_frame, seconds(2.5));
    EXPECT_EQ(m_journal, journal({"instant.activate+none@2", "instant.activate-none@2.5"}));
    EXPECT_TRUE(m_active.empty());
    EXPECT_EQ(m->flags(), 3);
    EXPECT_EQ(m->group(), 0u);
}

TEST_F(modifier_protocol, pick_up_starts_activates_when_asked_updates_and_appends)
{
    pick_up_modifier(m_active, make("a", modifier::k_activate_at_pick_up, 1, 0), m_frame, seconds(1));
    // With flags 0 there is no activate line: b goes straight from start to update.
    pick_up_modifier(m_active, make("b", 0, 2, 0), m_frame, seconds(2));
    EXPECT_EQ(m_journal, journal({"a.start@1", "a.activate+none@1", "a.update@1", "b.start@2", "b.update@2"}));
    ASSERT_EQ(m_active.size(), 2u);
}

TEST_F(modifier_protocol, replacement_hands_over_only_the_last_removed_of_the_same_group)
{
    const world_test::log_capture logs({"game"});
    // The newcomer's mask 0x30000 is 0x10000 | 0x20000, so it meets the first and third groups;
    // 0x4 & 0x30000 is 0 and that modifier stays.
    pick_up_modifier(m_active, make("other_group", 2, 0x10000, 0), m_frame, seconds(1));
    pick_up_modifier(m_active, make("untouched", 2, 0x4, 0), m_frame, seconds(1));
    pick_up_modifier(m_active, make("same_group", 2, 0x20000, 0), m_frame, seconds(1));
    m_journal.clear();
    auto weapon = make("new", 2, 0x20000, 0x30000);
    pick_up_modifier(m_active, weapon, m_frame, seconds(3));
    // Both removals come before the newcomer's start. Only same_group shares group 0x20000 with
    // it, so these two are passed to each other, while other_group is switched off with none.
    EXPECT_EQ(m_journal, journal({"other_group.activate-none@3", "same_group.activate-new@3", "new.start@3",
                                  "new.activate+same_group@3", "new.update@3"}));
    EXPECT_EQ(logs.text(), "game: bonus-effect: 0x10000 removed\ngame: bonus-effect: 0x20000 removed\n");
    // Three held, two removed and one appended leaves two, the newcomer last.
    ASSERT_EQ(m_active.size(), 2u);
    EXPECT_EQ(m_active.back(), weapon);
}

TEST_F(modifier_protocol, a_replaces_mask_that_meets_no_group_removes_nothing)
{
    pick_up_modifier(m_active, make("a", 2, 0x1, 0), m_frame, seconds(1));
    m_journal.clear();
    // Sharing group 0x1 is not enough to replace: the mask decides, and 0x6 & 0x1 is 0.
    pick_up_modifier(m_active, make("b", 2, 0x1, 0x6), m_frame, seconds(2));
    EXPECT_EQ(m_journal, journal({"b.start@2", "b.activate+none@2", "b.update@2"}));
    EXPECT_EQ(m_active.size(), 2u);
}

TEST_F(modifier_protocol, buttons_reach_only_modifiers_that_take_them_and_are_not_finished)
{
    // Pushed straight into the list, so no pick-up calls reach the journal. Flags 3 differ from 2
    // by the lowest bit, and that keeps the buttons away from "deaf".
    m_active.push_back(make("takes", 2, 0, 0));
    m_active.push_back(make("deaf", 3, 0, 0));
    m_active.push_back(make("done", 2, 0, 0, true));
    route_button(m_active, seconds(4), true);
    route_button(m_active, seconds(5), false);
    EXPECT_EQ(m_journal, journal({"takes.press@4", "takes.release@5"}));
}

TEST_F(modifier_protocol, finished_modifiers_are_switched_off_and_clear_switches_off_the_rest)
{
    m_active.push_back(make("runs", 2, 0, 0));
    m_active.push_back(make("ends", 2, 0, 0, true));
    update_modifiers(m_active, m_frame, seconds(1));
    // A finished modifier still gets its update in this pass before it is switched off and
    // removed.
    EXPECT_EQ(m_journal, journal({"runs.update@1", "ends.update@1", "ends.activate-none@1"}));
    m_journal.clear();
    clear_modifiers(m_active, seconds(2));
    EXPECT_EQ(m_journal, journal({"runs.activate-none@2"}));
    EXPECT_TRUE(m_active.empty());
}

// Answers activate, group and replaces trivially, so the test exercises the timing and flags of
// timed_modifier itself.
class plain_timed : public timed_modifier {
public:
    using timed_modifier::timed_modifier;
    void activate(vask::time_stamp, bool, modifier*) override {}
    std::uint32_t group() const override { return 0; }
    std::uint32_t replaces() const override { return 0; }
};

TEST(timed_modifier, runs_for_its_duration_and_never_reports_negative_time_left)
{
    plain_timed m(2.5f);
    const vask::camera_matrices frame{};
    m.start(seconds(10));
    EXPECT_EQ(m.flags(), 2);
    EXPECT_FLOAT_EQ(m.remaining(), 2.5f);
    m.update(frame, seconds(12));
    EXPECT_FALSE(m.finished());
    EXPECT_FLOAT_EQ(m.remaining(), 0.5f);
    // Started at 10 with 2.5 s to run, it is finished exactly at 12.5, not only after it. At 14
    // the plain difference would be -1.5, and remaining() gives 0.
    m.update(frame, seconds(12.5));
    EXPECT_TRUE(m.finished());
    m.update(frame, seconds(14));
    EXPECT_FLOAT_EQ(m.remaining(), 0.0f);
}

}  // namespace
