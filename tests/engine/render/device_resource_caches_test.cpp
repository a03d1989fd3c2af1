/*
 * Tests how the texture and effect caches follow a device through loss and reset. A fake loader
 * makes fake objects, and both write their calls into one journal, so a test can compare the exact
 * order of loads, releases and notices. Textures are released on loss and loaded again on reset,
 * while effects stay alive and are only told. The caches react to the device without being called
 * by the test, and the failure cases call the hooks directly to catch what they throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_log.h"
#include "engine/core/string_convert.h"
#include "engine/render/device_resource_caches.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

using testing::channel_log;
using testing::null_device_fixture;

// Reference-counted stand-ins that note every call in one shared journal.
struct journal {
    std::vector<std::string> m_calls;
};

struct fake_object {
    fake_object(journal& j, std::string name) : m_journal(&j), m_name(std::move(name)) {}
    // Keeps no count: the first release deletes the object, so a cache must release each one
    // exactly once.
    std::uint32_t release()
    {
        m_journal->m_calls.push_back("release " + m_name);
        delete this;
        return 0;
    }
    d3d9::hresult on_lost_device()
    {
        m_journal->m_calls.push_back("lost " + m_name);
        return m_fail ? d3d9::k_e_fail : d3d9::k_ok;
    }
    d3d9::hresult on_reset_device()
    {
        m_journal->m_calls.push_back("reset " + m_name);
        return m_fail ? d3d9::k_e_fail : d3d9::k_ok;
    }

    journal* m_journal;
    std::string m_name;
    bool m_fail = false;
};

// Makes a new object on each load and passes its reference to the caller. A name equal to m_refuse
// gives null, and one equal to m_failing gives an object whose device hooks return an error.
struct fake_loader : resource_loader<fake_object> {
    explicit fake_loader(journal& j) : m_journal(&j) {}
    fake_object* load(const std::wstring& name, std::int32_t parameter) override
    {
        const std::string key = narrow(name) + "|" + std::to_string(parameter);
        // Noted before the refusal, so a failed load shows in the journal too.
        m_journal->m_calls.push_back("load " + key);
        if (name == m_refuse)
            return nullptr;
        auto* made = new fake_object(*m_journal, key);
        made->m_fail = name == m_failing;
        return made;
    }
    journal* m_journal;
    std::wstring m_refuse;
    std::wstring m_failing;
};

class device_resource_caches_test : public null_device_fixture {
protected:
    // The keys go in out of order on purpose: walks follow the parameter first and then the name,
    // which gives c|-1, a|0, b|0, a|1. The journal is cleared so that these first loads do not
    // count in the tests.
    void fill(resource_cache<fake_object>& cache)
    {
        cache.get(L"b", 0);
        cache.get(L"a", 1);
        cache.get(L"a", 0);
        cache.get(L"c", -1);
        m_journal.m_calls.clear();
    }

    // Must stay above m_loader, which takes its address, and both outlive the caches that the
    // tests create locally.
    journal m_journal;
    fake_loader m_loader{m_journal};
};

using strings = std::vector<std::string>;

TEST_F(device_resource_caches_test, textures_are_dropped_on_loss_and_read_again_in_key_order_under_the_same_entries)
{
    dx9_device& device = make_device();
    auto cache = std::make_unique<texture_cache<fake_object>>(device, m_loader);
    fill(*cache);
    // Holders of an entry keep its address across a reset, so the reload has to fill the same
    // entries instead of making new ones.
    std::vector<resource_entry<fake_object>*> before;
    for (auto& [key, entry] : cache->entries())
        before.push_back(&entry);

    device.lose_resources();
    EXPECT_EQ(m_journal.m_calls, (strings{"release c|-1", "release a|0", "release b|0", "release a|1"}));
    for (auto& [key, entry] : cache->entries())
        EXPECT_EQ(entry.m_object, nullptr);
    // A second loss before any reset finds every entry already dropped.
    m_journal.m_calls.clear();
    cache->on_lost_device();
    EXPECT_TRUE(m_journal.m_calls.empty());

    device.reset_device();
    EXPECT_EQ(m_journal.m_calls, (strings{"load c|-1", "load a|0", "load b|0", "load a|1"}));
    std::size_t i = 0;
    for (auto& [key, entry] : cache->entries()) {
        EXPECT_EQ(&entry, before[i++]);
        ASSERT_NE(entry.m_object, nullptr);
        EXPECT_EQ(entry.m_object->m_name, narrow(key.m_name) + "|" + std::to_string(key.m_parameter));
    }

    m_journal.m_calls.clear();
    cache.reset();
    EXPECT_EQ(m_journal.m_calls, (strings{"release c|-1", "release a|0", "release b|0", "release a|1"}))
        << "leaving a working device drops the textures once";
    device.lose_resources();
    // Still the four releases from the cache's destruction: this loss reached no cache.
    EXPECT_EQ(m_journal.m_calls.size(), 4u) << "the cache has left the registry";
}

TEST_F(device_resource_caches_test, a_texture_that_cannot_be_read_again_fails_the_reset_and_leaves_the_rest_null)
{
    dx9_device& device = make_device();
    texture_cache<fake_object> cache(device, m_loader);
    fill(cache);
    cache.on_lost_device();
    // Refuses a|0 and a|1. The walk loads c|-1, then stops at a|0 with an exception, so b|0 is not
    // tried although it could be loaded.
    m_loader.m_refuse = L"a";
    channel_log log({"resource"});
    try {
        cache.on_reset_device();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to load resource: a|0");
    }
    EXPECT_EQ(log.lines(), (strings{"resource: Failed to load resource: a|0\n"}));
    strings state;
    for (auto& [key, entry] : cache.entries())
        state.push_back(entry.m_object ? entry.m_object->m_name : "null");
    EXPECT_EQ(state, (strings{"c|-1", "null", "null", "null"}));
}

TEST_F(device_resource_caches_test, effects_are_told_in_key_order_and_the_first_failure_stops_the_walk)
{
    dx9_device& device = make_device();
    auto cache = std::make_unique<effect_cache<fake_object>>(device, m_loader);
    fill(*cache);

    device.lose_resources();
    EXPECT_EQ(m_journal.m_calls, (strings{"lost c|-1", "lost a|0", "lost b|0", "lost a|1"}));
    m_journal.m_calls.clear();
    device.reset_device();
    EXPECT_EQ(m_journal.m_calls, (strings{"reset c|-1", "reset a|0", "reset b|0", "reset a|1"}));
    for (auto& [key, entry] : cache->entries())
        EXPECT_NE(entry.m_object, nullptr) << "effects keep their objects";

    // The key d|0 sorts between b|0 and a|1, so it is the fourth of five. Both hooks therefore
    // make four calls and leave a|1 untold.
    m_loader.m_failing = L"d";
    cache->get(L"d", 0);
    m_journal.m_calls.clear();
    channel_log log({"error"});
    // Both hooks go through the same checks by member pointer; they differ in the text they log.
    const struct {
        void (device_resource::*m_hook)();
        const char* m_text;
    } cases[] = {{&device_resource::on_lost_device, "Effect::OnLostDevice failed"},
                 {&device_resource::on_reset_device, "Effect::OnResetDevice failed"}};
    for (const auto& c : cases) {
        m_journal.m_calls.clear();
        log.clear();
        EXPECT_THROW((cache.get()->*c.m_hook)(), std::runtime_error);
        ASSERT_EQ(m_journal.m_calls.size(), 4u) << c.m_text;
        EXPECT_EQ(m_journal.m_calls.back().substr(m_journal.m_calls.back().find(' ')), " d|0");
        ASSERT_EQ(log.lines().size(), 1u);
        // Searching backwards from position 0 can match only there, so this tests the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(log.lines().front().rfind(std::string("error: ") + c.m_text, 0), 0u) << log.lines().front();
    }

    m_journal.m_calls.clear();
    // The destructor runs the loss walk first, which makes 4 calls and fails at d|0, and then
    // releases 5 objects. The exception must not leave the destructor, since that would end the
    // program.
    cache.reset();
    EXPECT_EQ(m_journal.m_calls.back(), "release a|1") << "every effect is released with the cache";
    EXPECT_EQ(m_journal.m_calls.size(), 9u) << "the failed loss at leaving is swallowed; all five are released";
}

}  // namespace
}  // namespace vask
