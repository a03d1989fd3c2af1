/*
 * Checks that a cache asks its loader once per key, keeps its entries in order, and reports late
 * or failed loads. A counting loader stands behind the cache and records each request that gets
 * through, while a capture object listens on one log channel. The preload flag is process-wide and
 * decides whether a miss is a warning, so the fixture resets it around each test.
 */
#include "engine/core/resource_cache.h"

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vask::log_manager;

// Owns the strings it hands out. They sit behind unique_ptr, so the raw pointers stay valid when
// m_made grows.
struct counting_loader : vask::resource_loader<std::wstring> {
    std::vector<std::wstring> m_calls;
    std::vector<std::unique_ptr<std::wstring>> m_made;
    bool m_fail = false;

    std::wstring* load(const std::wstring& name, std::int32_t parameter) override
    {
        // Recorded before the failure switch is looked at, so failed loads count as well.
        m_calls.push_back(name + L"|" + std::to_wstring(parameter));
        if (m_fail)
            return nullptr;
        m_made.push_back(std::make_unique<std::wstring>(name));
        return m_made.back().get();
    }
};

// Collects what reaches one channel while it lives.
struct channel_capture {
    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();
    vask::log_rule_id m_rule;

    explicit channel_capture(const std::string& channel)
    {
        vask::flush_log_cache();
        // The appender shares the list rather than pointing into this object.
        auto lines = m_lines;
        m_rule = log_manager::instance().add_appender(
            channel, [lines](const std::string&, const std::string& text) { lines->push_back(text); }, "capture", 0);
    }
    ~channel_capture() { log_manager::instance().remove_rule(m_rule); }
};

struct resource_cache_test : ::testing::Test {
    void SetUp() override { vask::set_preload_finished(false); }
    void TearDown() override { vask::set_preload_finished(false); }
    // Declared before the cache that refers to it, so it is built first and destroyed last.
    counting_loader m_loader;
    vask::resource_cache<std::wstring> m_cache{m_loader};
};

TEST_F(resource_cache_test, keys_are_parameter_then_case_sensitive_name_and_load_once)
{
    auto* a = m_cache.get(L"bat", 0);
    EXPECT_EQ(m_cache.get(L"bat", 0), a);
    auto* b = m_cache.get(L"bat", 1);
    auto* c = m_cache.get(L"Bat", 0);
    auto* d = m_cache.get(L"alpha", -1);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // Five requests give four loads, since the second "bat", 0 is a hit.
    EXPECT_EQ(m_loader.m_calls, (std::vector<std::wstring>{L"bat|0", L"bat|1", L"Bat|0", L"alpha|-1"}));

    std::vector<std::wstring> order;
    for (auto& [key, entry] : m_cache.entries())
        order.push_back(std::to_wstring(key.m_parameter) + L":" + *entry.m_object);
    // The parameter sorts first, as a signed number, so -1 leads. Within 0, "Bat" precedes "bat"
    // because 'B' is 66 and 'b' is 98.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"-1:alpha", L"0:Bat", L"0:bat", L"1:bat"}));
    EXPECT_EQ(d->m_key.m_name, L"alpha");
}

TEST_F(resource_cache_test, a_miss_after_preloading_is_a_warning)
{
    channel_capture warnings("warning");
    m_cache.get(L"early", 0);
    EXPECT_TRUE(warnings.m_lines->empty());
    vask::set_preload_finished(true);
    m_cache.get(L"early", 0);
    EXPECT_TRUE(warnings.m_lines->empty()) << "a hit is not a load";
    m_cache.get(L"late", 0);
    ASSERT_EQ(warnings.m_lines->size(), 1u);
    EXPECT_EQ(warnings.m_lines->front(), "Loading resource (!)late\n");
}

// A failure must leave no entry behind, or the second request would find a null object instead of
// loading again.
TEST_F(resource_cache_test, a_null_load_logs_and_throws_and_inserts_nothing)
{
    channel_capture resources("resource");
    m_loader.m_fail = true;
    try {
        m_cache.get(L"bat/simple_bat", 2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to load resource: bat/simple_bat|2");
    }
    ASSERT_EQ(resources.m_lines->size(), 1u);
    EXPECT_EQ(resources.m_lines->front(), "Failed to load resource: bat/simple_bat|2\n");
    EXPECT_TRUE(m_cache.entries().empty());
    m_loader.m_fail = false;
    EXPECT_NE(m_cache.get(L"bat/simple_bat", 2)->m_object, nullptr) << "a later request loads again";
}

}  // namespace
