// The tag stacks over managed arrays: both disciplines, the growth, the
// shared items of copies, and the style counters.
#include "Scripts/RichText/Core/XmlTagStack.h"

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
DravikArray* NewArray(const char* nameSpace, const char* name, uint32_t length)
{
    return dravik_array_new(dravik_class_from_name(dravik_get_corlib(), nameSpace, name), length);
}
} // namespace

TEST(XmlTagStack, BottomAnchoredKeepsSixteenAndReturnsTheValueInEffect)
{
    SCV_XmlTagStack<int32_t> stack(NewArray("System", "Int32", 16));
    stack.SetDefault(1000);
    for (int32_t i = 1; i <= 16; ++i)
        stack.Add(i);   // the 16th is dropped: the array is full
    EXPECT_EQ(stack.index, 16);
    EXPECT_EQ(stack.CurrentItem(), 15);
    EXPECT_EQ(stack.PreviousItem(), 14);
    // The first Remove returns the new top: 14 ... 1, then the default, which stays.
    std::vector<int32_t> removed;
    for (int i = 0; i < 17; ++i)
        removed.push_back(stack.Remove());
    std::vector<int32_t> expected;
    for (int32_t v = 14; v >= 1; --v)
        expected.push_back(v);
    expected.insert(expected.end(), {1000, 1000, 1000});
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(stack.index, 1);

    stack.Clear();
    EXPECT_EQ(stack.Remove(), 1000);   // a cleared stack gives the bottom item
    EXPECT_EQ(stack.index, 1);
}

TEST(XmlTagStack, GrowingPushPopAndSharedCopies)
{
    SCV_XmlTagStack<float> stack(NewArray("System", "Single", 16));
    EXPECT_EQ(stack.Pop(), 0.0f);
    EXPECT_EQ(stack.index, 0);
    stack.defaultItem = -7.0f;
    stack.Push(2.5f);
    EXPECT_EQ(stack.Pop(), 2.5f);
    EXPECT_EQ(dravik_array_data<float>(stack.items)[0], -7.0f);

    for (int i = 0; i < 16; ++i)
        stack.Push(float(i));
    SCV_XmlTagStack<float> saved = stack;   // shares the 16 items
    DravikArray* before = stack.items;
    stack.Push(16.0f);
    EXPECT_EQ(stack.capacity, 32);
    EXPECT_EQ(dravik_array_length(stack.items), 32u);
    EXPECT_NE(stack.items, before);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(dravik_array_data<float>(stack.items)[i], float(i)) << i;
    EXPECT_EQ(saved.items, before);

    // An empty stack's first Push allocates four slots.
    SCV_XmlTagStack<float> empty(NewArray("System", "Single", 0));
    empty.Push(1.0f);
    EXPECT_EQ(empty.capacity, 4);
    EXPECT_EQ(empty.CurrentItem(), 1.0f);

    // A saved copy sees later writes to the shared slots.
    SCV_XmlTagStack<int32_t> a(NewArray("System", "Int32", 16));
    a.SetDefault(1);
    SCV_XmlTagStack<int32_t> b = a;
    a.SetDefault(9);
    EXPECT_EQ(b.CurrentItem(), 9);
}

TEST(XmlTagStack, ValueRecordsAndReferences)
{
    using VorlaEngineScripts::Color32Script;
    SCV_XmlTagStack<Color32Script> colours(
        dravik_array_new(VorlaEngineScripts::ScriptClassOf<Color32Script>(), 16));
    colours.SetDefault({255, 255, 255, 255});
    colours.Add({255, 0, 0, 255});
    EXPECT_EQ(colours.CurrentItem().g, 0);
    EXPECT_EQ(colours.Remove().g, 255);

    SCV_XmlTagStack<DravikObject*> objects(NewArray("System", "Object", 16));
    EXPECT_EQ(objects.Pop(), nullptr);
    DravikObject* s = reinterpret_cast<DravikObject*>(dravik_string_new("x"));
    objects.SetDefault(nullptr);
    objects.Add(s);
    EXPECT_EQ(objects.CurrentItem(), s);
    EXPECT_EQ(objects.Remove(), nullptr);
}

TEST(BasicXmlTagStack, CountersOfTheStyleFlags)
{
    SCV_BasicXmlTagStack stack{};
    EXPECT_EQ(stack.Add(1), 1);
    EXPECT_EQ(stack.Add(1), 2);
    EXPECT_EQ(stack.Remove(1), 1);
    EXPECT_EQ(stack.Remove(1), 0);
    EXPECT_EQ(stack.Remove(1), 0);
    for (int32_t noCounter : {8, 16, 32, 0, 3, 1024})
    {
        EXPECT_EQ(stack.Add(noCounter), 0) << noCounter;
        EXPECT_EQ(stack.Remove(noCounter), 0) << noCounter;
    }
    for (int32_t flag : {1, 2, 4, 64, 512, 128, 256})
        EXPECT_EQ(stack.Add(flag), 1) << flag;
    for (int i = 0; i < 255; ++i)
        stack.Add(2);
    EXPECT_EQ(stack.counters[1], 0);   // 8-bit: 256 opens wrap to 0
    stack.Clear();
    for (uint8_t c : stack.counters)
        EXPECT_EQ(c, 0);
}

namespace
{
// The growth and the weak handle happen in a frame of their own, so that no
// copy of the grown array's address stays in the test's frame, which the
// collector scans.
[[gnu::noinline]] uint32_t GrowOnTheHeap(SCV_XmlTagStack<float>* stack, SCV_XmlTagStack<float>* saved)
{
    for (int i = 0; i < 40; ++i)
        stack->Push(float(i));
    *saved = *stack;
    stack->Push(40.0f);
    return dravik_gchandle_new_weakref(reinterpret_cast<DravikObject*>(stack->items), false);
}

[[gnu::noinline]] void FillTheHeap()
{
    for (int i = 0; i < 2000; ++i)
    {
        DravikArray* other = NewArray("System", "Single", 64);
        for (uint32_t k = 0; k < 64; ++k)
            dravik_array_data<float>(other)[k] = -1.0f;
    }
}

} // namespace

// A grown array is named only from native memory, which the collector does not
// scan: the owner's managed list has to keep it, or a collection frees it under
// the stack and later arrays take its place.
TEST(XmlTagStack, GrownArraysOutliveACollection)
{
    DravikArray* holder = NewArray("System", "Object", 1);
    const uint32_t handle = dravik_gchandle_new(reinterpret_cast<DravikObject*>(holder), true);
    DravikArray** list = &dravik_array_data<DravikArray*>(holder)[0];
    *list = NewArray("System", "Object", 1);

    auto* stack = new SCV_XmlTagStack<float>(NewArray("System", "Single", 4), list);
    dravik_array_data<DravikArray*>(*list)[0] = stack->items;
    auto* saved = new SCV_XmlTagStack<float>();
    const uint32_t weak = GrowOnTheHeap(stack, saved);
    dravik_gc_collect(0);
    EXPECT_NE(dravik_gchandle_get_target(weak), nullptr);
    dravik_gchandle_free(weak);
    FillTheHeap();
    ASSERT_EQ(dravik_array_length(stack->items), 64u);
    for (int i = 0; i <= 40; ++i)
        EXPECT_EQ(dravik_array_data<float>(stack->items)[i], float(i)) << i;
    EXPECT_EQ(saved->CurrentItem(), 39.0f);
    delete saved;
    delete stack;
    dravik_gchandle_free(handle);
}
