#pragma once

// The rules' scratch arrays have a fixed capacity: entries past it are dropped, so a
// level with more bricks or balls than the rules were made for never grows them.

#include <array>
#include <cstddef>

template <class T, std::size_t N>
class fixed_array {
public:
    static constexpr std::size_t k_capacity = N;

    // False (and nothing stored) when the array is full.
    bool push_back(const T& value)
    {
        if (m_size == N)
            return false;
        m_items[m_size++] = value;
        return true;
    }
    void clear() { m_size = 0; }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool full() const { return m_size == N; }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    T* begin() { return m_items.data(); }
    T* end() { return m_items.data() + m_size; }
    const T* begin() const { return m_items.data(); }
    const T* end() const { return m_items.data() + m_size; }

private:
    std::array<T, N> m_items{};
    std::size_t m_size = 0;
};
