/*
 * Drives script objects through the JSON writer and reader and compares both the text and the
 * fields that come back. ToJSON and FromJSON take the class from the object, build a command queue
 * for one transfer direction and execute it over the whole object. The classes come from the
 * shared serialization test set, plus one declared here for the engine's value types. The tests
 * share the log behind Callbacks(), which nested objects and the example component append to, so
 * SetUp empties it before a test compares it. SetUp also registers the transfer functions that the
 * queues are built from.
 */
#include "Modules/JSONSerialize/JSONScriptCommands.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace SerializationTests;
using namespace VorlaEngineScripts;

namespace
{
// [Serializable] class with the engine's value types as fields.
struct ValuesScript
{
    // The header stays first so that the address of the struct is also the object's address; New
    // and AsObject cast between the two without any adjustment.
    DravikObject header;
    Vector3Script position;
    ColorScript color;
    Color32Script tint;
    Matrix4x4Script matrix;
    LayerMaskScript mask;
    RectScript area;
    QuaternionScript rotation;
    DravikArray* points;   // Vector3[]
};

// The order of these rows is the order of the members in the text expected by
// EngineValueTypesTakeTheirNativeForms. Offsets come from the struct, but the type names are plain
// text, so a field whose type changes has to be edited in both places.
const DravikFieldDefinition kValuesFields[] = {
    {"position", "VorlaEngine.Vector3", offsetof(ValuesScript, position)},
    {"color", "VorlaEngine.Color", offsetof(ValuesScript, color)},
    {"tint", "VorlaEngine.Color32", offsetof(ValuesScript, tint)},
    {"matrix", "VorlaEngine.Matrix4x4", offsetof(ValuesScript, matrix)},
    {"mask", "VorlaEngine.LayerMask", offsetof(ValuesScript, mask)},
    {"area", "VorlaEngine.Rect", offsetof(ValuesScript, area)},
    {"rotation", "VorlaEngine.Quaternion", offsetof(ValuesScript, rotation)},
    {"points", "VorlaEngine.Vector3[]", offsetof(ValuesScript, points)},
};
// The instance size is taken from the same struct as the offsets, so an object made by New has
// room for the last field.
const DravikClassDefinition kValuesClasses[] = {
    {"JSONTests", "Values", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(ValuesScript), kValuesFields},
};

ScriptingClassPtr ValuesClass()
{
    // A function-local static runs the registration on the first call; later calls go straight to
    // the lookup by name.
    static const bool registered = dravik_image_add_classes(dravik_image_register("JSONTests.dll"), kValuesClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("JSONTests.dll"), "JSONTests", "Values");
}

class JSONScriptObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda returns a value just so that it can initialise a static, which makes the two
        // registrations run once per process however many tests use the fixture.
        static const bool registered = [] {
            AddCommonTransferFunctionsToScriptingTraitsCache();
            CreateJSONTransferFunctionScriptingTraits();
            return true;
        }();
        (void)registered;
        // The log outlives a test, and the tests compare the whole vector, so entries left by an
        // earlier one would fail them.
        Callbacks().clear();
    }

    // The object's fields as members of the writer's root, printed compact.
    static std::string ToJSON(ScriptingObjectPtr object, uint32_t flags = 0)
    {
        SerializationCommandQueueBuilder builder;
        // The queue belongs to one class and one direction: this one is built for JSONWrite, and
        // FromJSON builds its own for JSONRead.
        BuildSerializationCommandQueueForCall(scripting_object_get_class(object), {kTransferTypeJSONWrite, 0}, builder);
        JSONWrite writer(flags);
        ExecuteSerializationCommands(builder.commands, writer, GeneralMonoObject::Whole(object, scripting_object_get_class(object)));
        core::string out;
        writer.OutputToString(out);
        return out.c_str();
    }

    // Reads over the object as it stands instead of making a new one, so a member missing from the
    // text leaves its field at the earlier value. Several tests call it repeatedly on one object
    // for that reason.
    static void FromJSON(ScriptingObjectPtr object, const std::string& text, uint32_t flags = 0)
    {
        SerializationCommandQueueBuilder builder;
        BuildSerializationCommandQueueForCall(scripting_object_get_class(object), {kTransferTypeJSONRead, 0}, builder);
        JSONRead reader(text.c_str(), flags);
        ExecuteSerializationCommands(builder.commands, reader, GeneralMonoObject::Whole(object, scripting_object_get_class(object)));
    }

    // T must be the C++ layout of klass. The cast is unchecked, and the allocated size follows
    // klass, not T.
    template<class T>
    static T* New(ScriptingClassPtr klass)
    {
        return reinterpret_cast<T*>(scripting_object_new(klass));
    }
};

ScriptingObjectPtr AsObject(void* p)
{
    return reinterpret_cast<ScriptingObjectPtr>(p);
}

DravikArray* IntArray(std::initializer_list<int32_t> values)
{
    DravikArray* array = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), (uint32_t)values.size());
    int32_t* data = dravik_array_data<int32_t>(array);
    for (int32_t v : values)
        *data++ = v;
    return array;
}
} // namespace

// The values sit near the edges of their types, so a field read at the wrong width or sign shows
// up in the text.
TEST_F(JSONScriptObjectTest, EveryKindOfFieldIsWrittenInQueueOrderAndReadBack)
{
    auto* source = New<EveryKindScript>(Class("EveryKind"));
    source->i32 = -7;
    source->flag = 1;
    // 0.1f has no exact binary form; widened to double it prints as 0.10000000149011612, and
    // reading that back gives the same float.
    source->f32 = 0.1f;
    source->text = dravik_string_new("say \"hi\"");
    source->u8 = 200;
    source->i16 = -300;
    source->i64 = -(int64_t(1) << 40);
    // A character travels as its number: 0x263A is 9786.
    source->ch = 0x263A;
    source->i8 = -5;
    source->u16 = 65000;
    source->u32 = 4000000000u;
    // This is 18446744073709551614, above the largest int64_t, so it would come out negative if it
    // passed through a signed value.
    source->u64 = ~uint64_t(0) - 1;
    source->f64 = -0.0;
    source->enumValue = 7;
    source->ints = IntArray({1, 2, 3});

    const std::string text = ToJSON(AsObject(source));
    // rfind from position 0 can match at index 0 or not at all, which makes this a prefix test.
    // The expected text ends with the root's closing brace, so it still covers the whole document.
    EXPECT_EQ(text.rfind("{\"i32\":-7,\"flag\":true,\"f32\":0.10000000149011612,\"text\":\"say \\\"hi\\\"\",\"u8\":200,\"i16\":-300,"
                         "\"i64\":-1099511627776,\"ch\":9786,\"i8\":-5,\"u16\":65000,\"u32\":4000000000,\"u64\":18446744073709551614,"
                         "\"f64\":0.0,\"enumValue\":7,\"ints\":[1,2,3],\"bytes\":[],\"strings\":[],\"reference\":{\"m_FileID\":0,\"m_PathID\":0},"
                         "\"references\":[],\"nested\":{\"value\":0.0},\"nestedArray\":[],\"nestedList\":[]}",
                         0),
              0u)
        << text;
    // The writer created the null nested object; null arrays stay null.
    EXPECT_NE(source->nested, nullptr);
    EXPECT_EQ(source->strings, nullptr);

    auto* copy = New<EveryKindScript>(Class("EveryKind"));
    FromJSON(AsObject(copy), text);
    EXPECT_EQ(copy->i32, -7);
    EXPECT_EQ(copy->flag, 1);
    EXPECT_EQ(copy->f32, 0.1f);
    EXPECT_EQ(ScriptingTests::Utf8(AsObject(copy->text)), "say \"hi\"");
    EXPECT_EQ(copy->u8, 200);
    EXPECT_EQ(copy->i64, -(int64_t(1) << 40));
    EXPECT_EQ(copy->ch, 0x263A);
    EXPECT_EQ(copy->u64, ~uint64_t(0) - 1);
    EXPECT_EQ(copy->enumValue, 7);
    ASSERT_NE(copy->ints, nullptr);
    ASSERT_EQ(copy->ints->length, 3u);
    EXPECT_EQ(dravik_array_data<int32_t>(copy->ints)[2], 3);
    // The source's list was not set and was written as [], so the copy gets an empty list: a round
    // trip does not preserve null.
    ASSERT_NE(copy->bytes, nullptr);
    EXPECT_EQ(copy->bytes->size, 0);
    ASSERT_NE(copy->nested, nullptr);
}

TEST_F(JSONScriptObjectTest, MissingMembersKeepFieldsAndArraysFollowTheirRules)
{
    LogCapture log;
    auto* object = New<EveryKindScript>(Class("EveryKind"));
    object->i32 = 5;
    DravikArray* ints = IntArray({1, 2, 3});
    object->ints = ints;
    FromJSON(AsObject(object), "{\"ints\":[4,5,6]}");
    EXPECT_EQ(object->i32, 5);
    EXPECT_EQ(object->ints, ints);   // same count: the array is reused
    EXPECT_EQ(dravik_array_data<int32_t>(ints)[0], 4);
    // A null array stays null.
    EXPECT_EQ(object->strings, nullptr);

    FromJSON(AsObject(object), "{\"ints\":[7,8,9,10]}");
    // Four elements do not fit the three-element array, and a script array cannot grow, so the
    // field now points to a new one.
    EXPECT_NE(object->ints, ints);
    EXPECT_EQ(object->ints->length, 4u);

    // A number in place of an array logs and leaves an empty array. The native containers in
    // JSONTransferTests.cpp keep their elements in the same case.
    FromJSON(AsObject(object), "{\"ints\":5}");
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    ASSERT_NE(object->ints, nullptr);
    EXPECT_EQ(object->ints->length, 0u);
    // Starts from one element again, so the length of 0 below comes from the null and not from the
    // previous read.
    object->ints = IntArray({1});
    FromJSON(AsObject(object), "{\"ints\":null,\"i32\":\"12\",\"flag\":true}");
    EXPECT_EQ(object->ints->length, 0u);
    EXPECT_EQ(object->i32, 12);
    EXPECT_EQ(object->flag, 1);
    // A Boolean field is an 8-bit value: only a JSON boolean sets it, text gives 0.
    FromJSON(AsObject(object), "{\"flag\":\"TRUE\"}");
    // The flag was 1 after the previous read, so 0 shows that the text was converted, not skipped.
    EXPECT_EQ(object->flag, 0);
}

TEST_F(JSONScriptObjectTest, NestedObjectsArraysOfThemAndCallbacks)
{
    auto* object = New<EveryKindScript>(Class("EveryKind"));
    // One nested object, three array elements and one list element make the five callbacks
    // expected below. The empty element {} still gets an object, with value 0, and counts as one
    // of them.
    FromJSON(AsObject(object), "{\"nested\":{\"value\":2.5},\"nestedArray\":[{\"value\":1},{},{\"value\":3}],\"nestedList\":[{\"value\":4}]}");
    ASSERT_NE(object->nested, nullptr);
    EXPECT_EQ(object->nested->value, 2.5f);
    ASSERT_NE(object->nestedArray, nullptr);
    ASSERT_EQ(object->nestedArray->length, 3u);
    auto** elements = dravik_array_data<NestedScript*>(object->nestedArray);
    EXPECT_EQ(elements[0]->value, 1.0f);
    EXPECT_EQ(elements[1]->value, 0.0f);
    EXPECT_EQ(elements[2]->value, 3.0f);
    ASSERT_NE(object->nestedList, nullptr);
    EXPECT_EQ(object->nestedList->size, 1);
    // OnAfterDeserialize of each nested object after its fields.
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"NestedAfter", "NestedAfter", "NestedAfter", "NestedAfter", "NestedAfter"}));

    // A nested member that is no object leaves the fields but still runs the callback.
    Callbacks().clear();
    // 9 differs from the 2.5 read before and from the default 0, so keeping the field cannot be
    // confused with resetting it.
    object->nested->value = 9;
    FromJSON(AsObject(object), "{\"nested\":5}");
    EXPECT_EQ(object->nested->value, 9.0f);
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"NestedAfter"}));

    // Under instruction flag 0x80 no callback runs.
    Callbacks().clear();
    FromJSON(AsObject(object), "{\"nested\":{\"value\":1}}", 0x80);
    EXPECT_TRUE(Callbacks().empty());
    // The flag silences the callbacks but the fields are still transferred.
    EXPECT_EQ(object->nested->value, 1.0f);

    const std::string text = ToJSON(AsObject(object));
    EXPECT_NE(text.find("\"nestedArray\":[{\"value\":1.0},{\"value\":0.0},{\"value\":3.0}],\"nestedList\":[{\"value\":4.0}]"),
              std::string::npos)
        << text;
}

TEST_F(JSONScriptObjectTest, ExampleComponentCallsItsCallbacksAroundItsFields)
{
    auto* example = New<ExampleScript>(Class("Example"));
    example->number = 3;
    const std::string text = ToJSON(AsObject(example));
    EXPECT_EQ(text, "{\"number\":3,\"text\":\"\",\"nested\":{\"value\":0.0},\"values\":[]}");
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"Before"}));
    Callbacks().clear();
    // The text has no nested member, and the log then holds "After" alone.
    FromJSON(AsObject(example), "{\"number\":4}");
    EXPECT_EQ(example->number, 4);
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"After"}));
    Callbacks().clear();
    ToJSON(AsObject(example), 0x80);
    EXPECT_TRUE(Callbacks().empty());
}

TEST_F(JSONScriptObjectTest, EngineValueTypesTakeTheirNativeForms)
{
    auto* values = New<ValuesScript>(ValuesClass());
    values->position = {1, 2, 3};
    values->color = {1, 0.5f, 0, 1};
    values->tint = {255, 0, 128, 7};
    // With its own index in each cell, the text reveals the storage order: e01 is row 0, column 1,
    // index 0 + 4 * 1 = 4, while e10 is index 1.
    for (int i = 0; i < 16; ++i)
        values->matrix.m[i] = (float)i;   // m[R + 4C]
    // The script side holds a signed value and the text an unsigned one, so -1 is written as
    // 4294967295 and must read back as -1.
    values->mask = {-1};
    values->area = {1, 2, 3, 4};
    values->rotation = {0, 0, 0, 1};
    // Element 0 is left as allocated, and the expected text shows it as zeros.
    DravikArray* points = dravik_array_new(ScriptClassOf<Vector3Script>(), 2);
    dravik_array_data<Vector3Script>(points)[1] = {4, 5, 6};
    values->points = points;

    const std::string text = ToJSON(AsObject(values));
    EXPECT_EQ(text,
              "{\"position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"color\":{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0},"
              "\"tint\":{\"r\":255,\"g\":0,\"b\":128,\"a\":7},"
              "\"matrix\":{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,\"e11\":5.0,\"e12\":9.0,\"e13\":13.0,"
              "\"e20\":2.0,\"e21\":6.0,\"e22\":10.0,\"e23\":14.0,\"e30\":3.0,\"e31\":7.0,\"e32\":11.0,\"e33\":15.0},"
              "\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":4294967295},"
              "\"area\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0},"
              "\"rotation\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},"
              "\"points\":[{\"x\":0.0,\"y\":0.0,\"z\":0.0},{\"x\":4.0,\"y\":5.0,\"z\":6.0}]}");

    auto* copy = New<ValuesScript>(ValuesClass());
    FromJSON(AsObject(copy), text);
    EXPECT_EQ(copy->tint.b, 128);
    EXPECT_EQ(copy->tint.a, 7);
    // Index 13 is e13, row 1 and column 3: 1 + 4 * 3.
    EXPECT_EQ(copy->matrix.m[13], 13.0f);
    EXPECT_EQ(copy->mask.m_Mask, -1);
    EXPECT_EQ(copy->area.m_Height, 4.0f);
    ASSERT_NE(copy->points, nullptr);
    EXPECT_EQ(dravik_array_data<Vector3Script>(copy->points)[1].z, 6.0f);

    // A mask stored before its second version widens bit 5 to the upper half.
    FromJSON(AsObject(copy), "{\"mask\":{\"m_Bits\":32}}");
    // Without serializedVersion the data counts as version 1. The stored 32 is 0x20, which is kept
    // while bits 16 to 31 are all set, giving 0xFFFF0020; the read below with version "2" takes 32
    // as it is.
    EXPECT_EQ((uint32_t)copy->mask.m_Mask, 0xFFFF0020u);
    FromJSON(AsObject(copy), "{\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}");
    EXPECT_EQ(copy->mask.m_Mask, 32);
}

TEST_F(JSONScriptObjectTest, ReferencesTravelAsInstanceIDsAndResolveOnlyToFittingObjects)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    auto* object = New<EveryKindScript>(Class("EveryKind"));
    object->reference = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(go));
    const std::string text = ToJSON(AsObject(object));
    // The instance ID goes into m_FileID, and m_PathID stays 0.
    const std::string expected = "\"reference\":{\"m_FileID\":" + std::to_string(go->GetInstanceID()) + ",\"m_PathID\":0}";
    EXPECT_NE(text.find(expected), std::string::npos) << text;

    auto* copy = New<EveryKindScript>(Class("EveryKind"));
    FromJSON(AsObject(copy), text);
    EXPECT_EQ(copy->reference, object->reference);
    // The script field still holds its wrapper after this, but the native object is gone, so
    // writing gives ID 0. Reading the earlier text, whose ID no longer resolves, replaces the
    // copy's reference with null.
    DestroySingleObject(go);
    EXPECT_NE(ToJSON(AsObject(object)).find("\"reference\":{\"m_FileID\":0,"), std::string::npos);
    FromJSON(AsObject(copy), text);
    EXPECT_EQ(copy->reference, nullptr);
}
