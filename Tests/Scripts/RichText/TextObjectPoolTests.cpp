// The rich-text pools: recycling, counts, the list pool's emptying, and the
// refused second release, natively and through the managed members.
#include "Scripts/RichText/Core/TextObjectPool.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
// Carries no data; it is a tag that gives SCV_ListPool the script class name of the list's
// elements.
struct Int32Element
{
    static constexpr const char* kScriptClassName = "System.Int32";
};

// Reads a count through the managed property getter, so the native pool calls and the managed
// members are checked against the same object. A null result gives -1, which matches no expected
// count.
int32_t ManagedCount(ObjectPoolScript* pool, const char* getter)
{
    DravikMethod* method = dravik_class_get_method_from_name(dravik_object_get_class(&pool->header), getter, 0);
    EXPECT_NE(method, nullptr) << getter;
    DravikObject* exception = nullptr;
    DravikObject* boxed = dravik_runtime_invoke(method, &pool->header, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : -1;
}
} // namespace

TEST(TextObjectPool, RecyclesAndRefusesASecondReleaseInARow)
{
    RegisterRichTextScriptClasses();
    DravikClass* objectClass = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    ObjectPoolScript* pool = NewTextObjectPool(objectClass, nullptr, nullptr);
    DravikObject* first = UIScripts::ObjectPoolGet(pool);
    DravikObject* second = UIScripts::ObjectPoolGet(pool);
    EXPECT_NE(first, second);
    EXPECT_EQ(ManagedCount(pool, "get_countAll"), 2);
    EXPECT_EQ(ManagedCount(pool, "get_countActive"), 2);

    UIScripts::ObjectPoolRelease(pool, first);
    {
        // The capture starts after the first release, so the message found in it comes from the
        // second one.
        LogCapture log;
        UIScripts::ObjectPoolRelease(pool, first);   // released twice in a row
        EXPECT_NE(log.Text().find("already released"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(ManagedCount(pool, "get_countInactive"), 1);   // not pushed twice
    EXPECT_EQ(UIScripts::ObjectPoolGet(pool), first);
    // The second object is still held and the first was just taken, so the pool is empty and must
    // create one, which makes 3 in all. Had the repeated release been stored, this would return
    // the first object again.
    EXPECT_NE(UIScripts::ObjectPoolGet(pool), first);   // never handed out twice
    EXPECT_EQ(ManagedCount(pool, "get_countAll"), 3);
}

TEST(TextObjectPool, ListPoolHandsBackEmptiedLists)
{
    DravikObject* list = SCV_ListPool<Int32Element>::Get();
    int32_t value = 7;
    dravik_list_add(list, &value);
    EXPECT_EQ(dravik_list_count(list), 1);
    SCV_ListPool<Int32Element>::Release(list);
    DravikObject* again = SCV_ListPool<Int32Element>::Get();
    // Being the same list, its count of 0 below shows that it was emptied and is not merely new.
    EXPECT_EQ(again, list);
    EXPECT_EQ(dravik_list_count(again), 0);
    // Given back because the pool is reached through static calls and outlives this test.
    SCV_ListPool<Int32Element>::Release(again);
}
