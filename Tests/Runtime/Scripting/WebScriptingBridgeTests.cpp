/*
 * Checks how variant values turn into managed objects while the scripting bridge is installed, and
 * that they turn into null once it is removed. The helpers name an object's class and read managed
 * arrays, so a test can look at the kind of a result as well as its value. The bridge is state
 * shared by the whole process, so the test that removes it also puts it back.
 */
#include "Runtime/Scripting/WebScriptingBridge.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ScriptingTests;

namespace
{
std::string ClassName(ScriptingObjectPtr object)
{
    ScriptingClassPtr klass = scripting_object_get_class(object);
    return std::string(scripting_class_get_namespace(klass)) + "." + scripting_class_get_name(klass);
}

// The array holds object references, so the element size is that of a pointer and the slot's
// content is itself the object. The cast from object to array is unchecked: callers pass only
// values they expect to be arrays.
ScriptingObjectPtr Element(ScriptingObjectPtr array, uint32_t index)
{
    return *static_cast<ScriptingObjectPtr*>(scripting_array_element_ptr(
        reinterpret_cast<ScriptingArrayPtr>(array), index, sizeof(ScriptingObjectPtr)));
}

uint32_t Length(ScriptingObjectPtr array)
{
    return scripting_array_length(reinterpret_cast<ScriptingArrayPtr>(array));
}
} // namespace

// The runtime's start-up installs the bridge: message arguments become real
// managed values of the kinds the receivers are called with.
TEST(WebScriptingBridge, ArgumentsAreBoxedIntoManagedValues)
{
    ScriptingObjectPtr boxedInt = VariantToScriptingObject(VariantValue::FromInt(-42));
    ASSERT_NE(boxedInt, nullptr);
    EXPECT_EQ(ClassName(boxedInt), "System.Int32");
    int32_t i = 0;
    // Unboxing gives the address of the value inside the box, and the copy takes the raw 32 bits
    // from there.
    std::memcpy(&i, scripting_object_unbox(boxedInt), sizeof(i));
    EXPECT_EQ(i, -42);

    ScriptingObjectPtr boxedFloat = VariantToScriptingObject(VariantValue::FromFloat(2.5f));
    ASSERT_NE(boxedFloat, nullptr);
    EXPECT_EQ(ClassName(boxedFloat), "System.Single");
    float f = 0.0f;
    std::memcpy(&f, scripting_object_unbox(boxedFloat), sizeof(f));
    EXPECT_EQ(f, 2.5f);

    ScriptingObjectPtr text = VariantToScriptingObject(VariantValue::FromString("h\xC3\xA9llo"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ClassName(text), "System.String");
    EXPECT_EQ(Utf8(text), "h\xC3\xA9llo");
    // An empty text is an empty string, not null.
    ScriptingObjectPtr empty = VariantToScriptingObject(VariantValue::FromString(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Utf8(empty), "");

    // A variant without a value gives null, unlike the empty string above, which gives a real
    // object.
    EXPECT_EQ(VariantToScriptingObject(VariantValue()), nullptr);
}

TEST(WebScriptingBridge, ArraysBecomeObjectArraysAndEndInNullElevenDeep)
{
    // An array of length zero, used below to show that empty arrays stay arrays and do not
    // collapse to null.
    VariantValue::VariantArray inner(0);
    VariantValue::VariantArray items(4);
    items[0] = VariantValue::FromInt(7);
    items[1] = VariantValue::FromString("a");
    items[2] = VariantValue();
    items[3] = VariantValue::FromArray(inner);
    ScriptingObjectPtr array = VariantToScriptingObject(VariantValue::FromArray(items));
    ASSERT_NE(array, nullptr);
    // The class must be the one-dimensional System.Object array, whatever the items are: here an
    // int, a string, a null and another array.
    EXPECT_EQ(scripting_object_get_class(array), scripting_array_class_get(scripting_class_from_name(
                                                     scripting_get_corlib(), "System", "Object"), 1));
    ASSERT_EQ(Length(array), 4u);
    EXPECT_EQ(ClassName(Element(array, 0)), "System.Int32");
    EXPECT_EQ(Utf8(Element(array, 1)), "a");
    EXPECT_EQ(Element(array, 2), nullptr);
    ASSERT_NE(Element(array, 3), nullptr);
    EXPECT_EQ(Length(Element(array, 3)), 0u);

    // Eleven arrays, each holding the next: the tenth holds null.
    VariantValue value = VariantValue::FromInt(1);
    // Each pass wraps the previous value in a new one-element array, so the int 1 ends up inside
    // eleven arrays.
    for (int depth = 0; depth < 11; ++depth)
    {
        VariantValue::VariantArray one(1);
        one[0] = value;
        value = VariantValue::FromArray(one);
    }
    ScriptingObjectPtr level = VariantToScriptingObject(value);
    // Nine steps lead from the outermost array to the tenth. Every level on the way must be a real
    // array with one element before it is entered.
    for (int depth = 1; depth < 10; ++depth)
    {
        ASSERT_NE(level, nullptr) << depth;
        ASSERT_EQ(Length(level), 1u);
        level = Element(level, 0);
    }
    ASSERT_NE(level, nullptr);
    // The variant has its eleventh array in this place, so the null marks the depth limit and not
    // the end of the data.
    EXPECT_EQ(Element(level, 0), nullptr);
}

TEST(WebScriptingBridge, RemovedBridgeLeavesArgumentsNull)
{
    RemoveWebScriptingBridge();
    EXPECT_EQ(VariantToScriptingObject(VariantValue::FromInt(1)), nullptr);
    EXPECT_EQ(VariantToScriptingObject(VariantValue::FromString("x")), nullptr);
    // Installed again before the test ends, because the other tests of the process rely on the
    // bridge. The last check proves that conversion works once more.
    InstallWebScriptingBridge();
    EXPECT_NE(VariantToScriptingObject(VariantValue::FromInt(1)), nullptr);
}
