/*
 * These tests pin down the value tree that the parser fills and the reader reads. A value holds
 * one kind at a time and owns what it holds, so copies are deep and assigning from a part of
 * itself has to work. A composite maps names to values, one per name, in sorted order. The later
 * tests cover the free functions that convert values to numbers, colours and vectors or look up
 * composites by path, above all what they leave in their outputs on failure.
 */
#include "engine/core/props_tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace vask::props;

value int_value(int v)
{
    value out;
    out.set_int(v);
    return out;
}

value float_value(float v)
{
    value out;
    out.set_float(v);
    return out;
}

value text_value(const wchar_t* v)
{
    value out;
    out.set_wstring(v);
    return out;
}

value array_of(std::initializer_list<value> elements)
{
    array a;
    for (const value& e : elements)
        a.push_back(e);
    // The result is used after the local array is gone, so it relies on the value holding elements
    // of its own.
    value out;
    out.set_array(a);
    return out;
}

TEST(props_tree, composite_over_array_frees_the_array)
{
    composite c;
    c.set(L"m", array_of({int_value(1), text_value(L"x")}));
    composite inner;
    inner.set(L"k", int_value(2));
    value v;
    v.set_composite(inner);
    const auto it = c.set(L"m", v);
    EXPECT_EQ(c.size(), 1u);
    ASSERT_EQ(it->second.kind(), k_composite);
    // Asking for a kind the value does not hold gives null. The iterator returned by set leads to
    // the replaced member.
    EXPECT_EQ(it->second.array_value(), nullptr);
    EXPECT_EQ(find_child(*it->second.composite_value(), L"k")->second.int_value(), 2);
}

TEST(props_tree, set_keeps_one_member_per_name_in_unit_order)
{
    composite c;
    c.set(L"b", int_value(1));
    c.set(L"b", float_value(2.5f));
    c.set(L"a", int_value(3));
    c.set(L"B", int_value(4));
    ASSERT_EQ(c.size(), 3u);
    std::wstring order;
    for (const auto& [name, v] : c)
        order += name;
    // Capitals sort first because the order goes by code unit, B being 66 and a being 97. This
    // also keeps b and B apart as two names.
    EXPECT_EQ(order, L"Bab");
    EXPECT_EQ(find_child(c, L"b")->second.float_value(), 2.5f);
    EXPECT_EQ(find_child(c, L"c"), c.end());
}

TEST(props_tree, copies_are_deep)
{
    composite inner;
    inner.set(L"s", text_value(L"one"));
    value original;
    original.set_composite(inner);
    value copy = original;
    // Changes the original after the copy was made; a shared sub-tree would show "two" in the
    // copy.
    original.composite_value()->set(L"s", text_value(L"two"));
    EXPECT_STREQ(find_child(*copy.composite_value(), L"s")->second.wstring_value(), L"one");

    value narrow;
    narrow.set_string("bytes");
    const value narrow_copy(narrow);
    EXPECT_STREQ(narrow_copy.string_value(), "bytes");
    EXPECT_NE(narrow_copy.string_value(), narrow.string_value());
}

TEST(props_tree, assignment_from_its_own_sub_tree)
{
    composite leaf;
    leaf.set(L"c", int_value(1));
    composite middle;
    value leaf_value;
    leaf_value.set_composite(leaf);
    middle.set(L"b", leaf_value);
    value v;
    v.set_composite(middle);

    // The right side lies inside the tree that the left side is about to drop, so it must be
    // copied before the old content is freed. Afterwards v is the former b, with c as its direct
    // member.
    v = find_child(*v.composite_value(), L"b")->second;
    ASSERT_EQ(v.kind(), k_composite);
    EXPECT_EQ(find_child(*v.composite_value(), L"c")->second.int_value(), 1);

    // The same hazard through the setters: the argument is the very content being replaced.
    v.set_composite(*v.composite_value());
    EXPECT_EQ(find_child(*v.composite_value(), L"c")->second.int_value(), 1);

    value a = array_of({array_of({int_value(7)})});
    // Takes [7] out of [[7]], so element 0 is then the number itself.
    a = (*a.array_value())[0];
    EXPECT_EQ((*a.array_value())[0].int_value(), 7);
    a.set_wstring(L"t");
    a.set_wstring(a.wstring_value());
    EXPECT_STREQ(a.wstring_value(), L"t");
}

TEST(props_tree, clear_gives_none)
{
    value v = array_of({int_value(1)});
    v.clear();
    EXPECT_EQ(v.kind(), k_none);
    EXPECT_EQ(value().kind(), k_none);
}

TEST(props_tree, number_conversions)
{
    struct row {
        value v;
        bool ok;
        int as_int;
    };
    // Floats truncate toward zero, so -2.9 gives -2. 3e9 is above the largest int, 2147483647, and
    // NaN has no int value; both give INT_MIN, where a plain cast would be undefined. A refused
    // value leaves the output at its preset 99.
    const row rows[] = {
        {int_value(5), true, 5},
        {float_value(2.9f), true, 2},
        {float_value(-2.9f), true, -2},
        {float_value(3e9f), true, INT_MIN},
        {float_value(std::numeric_limits<float>::quiet_NaN()), true, INT_MIN},
        {text_value(L"5"), false, 99},
        {value(), false, 99},
    };
    for (const row& r : rows) {
        int out = 99;
        EXPECT_EQ(value_to_int(r.v, out), r.ok);
        EXPECT_EQ(out, r.as_int);
    }

    float f = 0;
    EXPECT_TRUE(value_to_float(int_value(3), f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(value_to_float(text_value(L"3"), f));
    std::wstring s;
    EXPECT_TRUE(value_to_wstring(text_value(L"abc"), s));
    EXPECT_EQ(s, L"abc");
    value narrow;
    narrow.set_string("abc");
    // A narrow string is a kind of its own and is not widened.
    EXPECT_FALSE(value_to_wstring(narrow, s));
}

TEST(props_tree, colours)
{
    struct row {
        value v;
        bool ok;
        std::array<float, 4> rgba;
    };
    // An int is taken as packed bytes, alpha highest, then red, green and blue: 0x80FF0000 gives
    // red 1 and alpha 128/255. Array elements are used as they are, in red, green, blue, alpha
    // order, so an int 1 there means 1 and not 1/255. A single float is no colour, and the output
    // keeps its nines.
    const row rows[] = {
        {int_value(-1), true, {1, 1, 1, 1}},
        {int_value(static_cast<int>(0xFF000000u)), true, {0, 0, 0, 1}},
        {int_value(static_cast<int>(0x80FF0000u)), true, {1, 0, 0, 128.0f / 255.0f}},
        {array_of({float_value(0.25f), int_value(1), float_value(0.5f), int_value(0)}), true, {0.25f, 1, 0.5f, 0}},
        {text_value(L"red"), false, {9, 9, 9, 9}},
        {float_value(1.0f), false, {9, 9, 9, 9}},
    };
    for (const row& r : rows) {
        std::array<float, 4> out = {9, 9, 9, 9};
        EXPECT_EQ(value_to_color(r.v, out), r.ok);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], r.rgba[i]);
    }
}

TEST(props_tree, vectors_from_ranges)
{
    const value two = array_of({int_value(1), float_value(2.5f)});
    // Components are written one by one until an element is missing or unsuitable. With two
    // elements x and y are already changed when the call fails, and z keeps its 9, so a caller
    // must not take the outputs as untouched after false.
    float x = 0, y = 0, z = 9;
    EXPECT_FALSE(get_vec3(x, y, z, two.array_value()->begin(), two.array_value()->end()));
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.5f);
    EXPECT_EQ(z, 9.0f);

    const value four = array_of({int_value(1), int_value(2), int_value(3), int_value(4)});
    EXPECT_TRUE(get_vec3(x, y, z, four.array_value()->begin(), four.array_value()->end()));
    EXPECT_EQ(z, 3.0f);

    // The same for a wrong kind: 7.8 is stored as 7, then the text stops the call and j stays 5.
    const value mixed = array_of({float_value(7.8f), text_value(L"n")});
    int i = 0, j = 5;
    EXPECT_FALSE(get_int2(i, j, mixed.array_value()->begin(), mixed.array_value()->end()));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 5);

    std::array<float, 4> v4{};
    EXPECT_TRUE(value_to_vec4(four, v4));
    EXPECT_EQ(v4[3], 4.0f);
    EXPECT_FALSE(value_to_vec4(int_value(1), v4));
}

TEST(props_tree, find_composite_paths)
{
    composite b;
    b.set(L"x", int_value(1));
    value b_value;
    b_value.set_composite(b);
    composite a;
    a.set(L"b", b_value);
    a.set(L"n", int_value(2));
    value a_value;
    a_value.set_composite(a);
    composite root;
    root.set(L"a", a_value);
    root.set(L"i", int_value(3));

    // Empty path parts are skipped, so a path of nothing but slashes, or an empty one, gives the
    // root itself. A number on the way or at the end gives null, as does an unknown name.
    const composite* ab = find_composite(root, L"a/b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(find_child(*ab, L"x")->second.int_value(), 1);
    EXPECT_EQ(find_composite(root, L"a//b/"), ab);
    EXPECT_EQ(find_composite(root, L"/"), &root);
    EXPECT_EQ(find_composite(root, L""), &root);
    EXPECT_EQ(find_composite(root, L"i/b"), nullptr);
    EXPECT_EQ(find_composite(root, L"a/n"), nullptr);
    EXPECT_EQ(find_composite(root, L"a/c"), nullptr);
    // Composites count as values along with their members, but the root does not: a, b, x, n and i
    // make 5.
    EXPECT_EQ(count_values(root), 5u);
}

}  // namespace
