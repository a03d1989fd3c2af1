#pragma once

// Caches of file-backed resources, one per kind. A cache answers a request from
// memory when it holds the object and otherwise has its loader build it; entries
// are never evicted and never move, so callers keep entry pointers as handles and
// read the object through them at every use (a texture cache swaps objects under
// its entries around a device reset).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vask {

// Builds the object of one kind for a name and a per-kind parameter; the caller owns
// the result (one reference for reference-counted objects). Null: nothing to return.
template <class T>
class resource_loader {
public:
    virtual ~resource_loader() = default;
    virtual T* load(const std::wstring& name, std::int32_t parameter) = 0;
};

// Ordered by parameter (signed), then by name per 16-bit unit, so names that differ
// only in letter case are two keys.
struct resource_key {
    std::int32_t m_parameter = 0;
    std::wstring m_name;

    friend bool operator<(const resource_key& a, const resource_key& b)
    {
        if (a.m_parameter != b.m_parameter)
            return a.m_parameter < b.m_parameter;
        return a.m_name < b.m_name;
    }
};

template <class T>
struct resource_entry {
    resource_key m_key;
    T* m_object = nullptr;  // null only between a texture cache's device loss and its reset
};

// Set once preloading has ended; every later miss is logged as a warning.
bool preload_finished();
void set_preload_finished(bool finished);

namespace detail {
void log_late_load(std::wstring_view name);
// Logs "Failed to load resource: NAME|PARAMETER" on "resource" and throws it.
[[noreturn]] void throw_load_failure(std::wstring_view name, std::int32_t parameter);
}  // namespace detail

// A plain cache: objects are released by their owner (the resource manager), which
// walks `entries()` in key order at destruction.
template <class T>
class resource_cache {
public:
    using entry = resource_entry<T>;
    using map_type = std::map<resource_key, entry>;

    // The loader is not owned.
    explicit resource_cache(resource_loader<T>& loader) : m_loader(&loader) {}
    virtual ~resource_cache() = default;
    resource_cache(const resource_cache&) = delete;
    resource_cache& operator=(const resource_cache&) = delete;

    // Never null: a loader that returns null throws the load-failure error and
    // inserts nothing; a loader that throws passes through unchanged.
    virtual entry* get(const std::wstring& name, std::int32_t parameter)
    {
        resource_key key{parameter, name};
        auto found = m_entries.find(key);
        if (found != m_entries.end())
            return &found->second;
        if (preload_finished())
            detail::log_late_load(name);
        T* object = m_loader->load(name, parameter);
        if (!object)
            detail::throw_load_failure(name, parameter);
        auto inserted = m_entries.emplace(key, entry{key, object});
        return &inserted.first->second;
    }

    map_type& entries() { return m_entries; }
    const map_type& entries() const { return m_entries; }
    resource_loader<T>& loader() { return *m_loader; }

private:
    resource_loader<T>* m_loader;
    map_type m_entries;
};

// A cache of plain objects that it owns: each is deleted, in key order, when the cache
// goes (sounds, whose destructors stop them and end their threads first).
template <class T>
class deleting_cache final : public resource_cache<T> {
public:
    using resource_cache<T>::resource_cache;
    ~deleting_cache() override
    {
        for (auto& [key, entry] : this->entries()) {
            delete entry.m_object;
            entry.m_object = nullptr;
        }
    }
};

}  // namespace vask
