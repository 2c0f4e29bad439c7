/*
 * Registers a small hierarchy of script classes with attribute tables, asks AttributeHelperEngine
 * about them, then builds attribute objects directly and checks their fields, exceptions and
 * equality. The class table goes into one image on the first TypeOf call, and later calls look
 * names up in that same image. Helper turns a class name into its type object and hands it to a
 * static engine method, so the cases can be written as plain names. Where no managed getter is
 * called, the tests cast the object to a local struct that repeats its field layout, so those
 * structs have to follow the layout of the real classes.
 */
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// The names are arrays at namespace scope because they serve as template arguments below, and a
// string literal cannot be a pointer template argument.
constexpr char kTransform[] = "VorlaEngine.Transform";
constexpr char kGameObject[] = "VorlaEngine.GameObject";
constexpr char kComponent[] = "VorlaEngine.Component";

const DravikAttributeDefinition kRequireTransform[] = {{"VorlaEngine.RequireComponent", &InitRequireComponent<kTransform>}};
// The same attribute stands twice on one class, first with two types and then with one, so the
// answer has to merge them: Transform, GameObject, Component.
const DravikAttributeDefinition kRequireTwice[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kTransform, kGameObject>},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kComponent>},
};
const DravikAttributeDefinition kRequireGameObject[] = {{"VorlaEngine.RequireComponent", &InitRequireComponent<kGameObject>}};
// The first two entries carry no initialiser, as only their presence is tested; the third one
// stores the order -5.
const DravikAttributeDefinition kBaseAttributes[] = {
    {"VorlaEngine.DisallowMultipleComponent"},
    {"VorlaEngine.ExecuteInEditMode"},
    {"VorlaEngine.DefaultExecutionOrder", &InitDefaultExecutionOrder<-5>},
};
const DravikAttributeDefinition kLaterOrder[] = {{"VorlaEngine.DefaultExecutionOrder", &InitDefaultExecutionOrder<7>}};

constexpr uint32_t kSize = sizeof(MonoBehaviourScript);
// Two chains matter here: BelowDirect derives from Direct, and Reordered derives from Derived,
// which derives from Base. Derived has no attributes of its own, so whatever is answered for it
// must come from Base.
const DravikClassDefinition kClasses[] = {
    {"AttrTests", "Plain", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize},
    {"AttrTests", "Direct", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize, {}, {}, kRequireTransform},
    {"AttrTests", "Twice", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize, {}, {}, kRequireTwice},
    {"AttrTests", "BelowDirect", "AttrTests.Direct", kDravikClassPublic, kSize, {}, {}, kRequireGameObject},
    {"AttrTests", "Base", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize, {}, {}, kBaseAttributes},
    {"AttrTests", "Derived", "AttrTests.Base", kDravikClassPublic, kSize},
    {"AttrTests", "Reordered", "AttrTests.Derived", kDravikClassPublic, kSize, {}, {}, kLaterOrder},
};

DravikObject* TypeOf(const char* name)
{
    // A static local is initialised on the first call only, so the image is registered and filled
    // once however many tests ask for a type.
    static DravikImage* const image = [] {
        DravikImage* i = dravik_image_register("AttributeTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_get_type_object(dravik_class_from_name(image, "AttrTests", name));
}

DravikObject* EngineType(const char* name)
{
    return dravik_class_get_type_object(EngineClass(name));
}

Outcome Helper(const char* method, const char* className)
{
    DravikObject* type = TypeOf(className);
    // The null target marks a static method; the type object is its one argument.
    return Call(EngineClass("AttributeHelperEngine"), method, nullptr, {type});
}
} // namespace

TEST(AttributeHelperEngine, RequiredComponentsOfADirectScriptKeepTheAttributesThreeSlots)
{
    // A single attribute naming one type still gives three elements, with the two unused ones left
    // null.
    EXPECT_EQ(Elements(Helper("GetRequiredComponents", "Direct").result),
              (std::vector<DravikObject*>{EngineType("Transform"), nullptr, nullptr}));
    // With two attributes the types are gathered into one list: two from the first and one from
    // the second, without null padding between or after them.
    EXPECT_EQ(Elements(Helper("GetRequiredComponents", "Twice").result),
              (std::vector<DravikObject*>{EngineType("Transform"), EngineType("GameObject"), EngineType("Component")}));
    // The class's own requirement comes before the inherited one. The result has two elements and
    // not three, because the null slots of a lone attribute are dropped once several attributes
    // are merged.
    EXPECT_EQ(Elements(Helper("GetRequiredComponents", "BelowDirect").result),
              (std::vector<DravikObject*>{EngineType("GameObject"), EngineType("Transform")}));
    // Without the attribute the answer is null and not an empty array, so callers have to test for
    // null.
    EXPECT_EQ(Helper("GetRequiredComponents", "Plain").result, nullptr);
}

TEST(AttributeHelperEngine, ClassAttributesAreAnsweredAlongTheBaseChain)
{
    struct Case
    {
        const char* className;
        // Null means that no class on the chain disallows multiple inclusion.
        const char* disallowingParent;
        bool editorScript;
        int32_t order;
    };
    // The nearest attribute decides the order: Reordered answers 7 from its own table although
    // Base further up says -5, while Derived falls through to -5. Plain finds none and gets 0.
    const Case cases[] = {
        {"Plain", nullptr, false, 0},
        {"Base", "Base", true, -5},
        {"Derived", "Base", true, -5},
        {"Reordered", "Base", true, 7},
    };
    for (const Case& c : cases)
    {
        DravikObject* parent = Helper("GetParentTypeDisallowingMultipleInclusion", c.className).result;
        // The expected parent is the class that carries the attribute, which for Derived and
        // Reordered is Base and not the class asked about. Type objects are compared by address,
        // so TypeOf must give the same object for the same class each time.
        EXPECT_EQ(parent, c.disallowingParent != nullptr ? TypeOf(c.disallowingParent) : nullptr) << c.className;
        EXPECT_EQ(Helper("CheckIsEditorScript", c.className).Bool(), c.editorScript) << c.className;
        EXPECT_EQ(Helper("GetDefaultExecutionOrderFor", c.className).Int(), c.order) << c.className;
    }
}

TEST(AttributeHelperEngine, ClassConstructorKeepsOneElementArraysOfTheComponentAttributes)
{
    // Called for its side effect: running a method of the class makes its class constructor run,
    // so the static arrays are filled before they are read below. The answer itself is ignored.
    Helper("CheckIsEditorScript", "Plain");
    // Mirrors the static fields in their order; the static data block is read through it as three
    // consecutive array references.
    struct Statics
    {
        DravikArray* disallow;
        DravikArray* editMode;
        DravikArray* require;
    };
    auto* statics = static_cast<Statics*>(dravik_class_get_static_data(EngineClass("AttributeHelperEngine")));
    EXPECT_EQ(Elements(&statics->disallow->object), std::vector<DravikObject*>{EngineType("DisallowMultipleComponent")});
    EXPECT_EQ(Elements(&statics->editMode->object), std::vector<DravikObject*>{EngineType("ExecuteInEditMode")});
    EXPECT_EQ(Elements(&statics->require->object), std::vector<DravikObject*>{EngineType("RequireComponent")});
}

TEST(ScriptAttributes, ConstructorsFillTheirDefaults)
{
    struct SpaceView
    {
        // A managed object starts with its header, so the view needs it in front for the fields
        // after it to land on the right offsets.
        DravikObject header;
        float height;
    };
    EXPECT_FLOAT_EQ(reinterpret_cast<SpaceView*>(New(EngineClass("SpaceAttribute")))->height, 8.0f);
    // A value type argument is passed by its address, whereas a string argument further down is
    // passed as the object pointer itself.
    float height = 2.5f;
    EXPECT_FLOAT_EQ(reinterpret_cast<SpaceView*>(New(EngineClass("SpaceAttribute"), {&height}))->height, 2.5f);

    struct MenuView
    {
        DravikObject header;
        DravikString* path;
        int32_t order;
    };
    auto* menu = reinterpret_cast<MenuView*>(New(EngineClass("AddComponentMenu"), {dravik_string_new("UI/Button")}));
    EXPECT_EQ(dravik_string_to_utf8(menu->path), "UI/Button");
    // The constructor that takes only a path has to leave the order at 0.
    EXPECT_EQ(menu->order, 0);

    struct NativeTypeView
    {
        DravikObject header;
        DravikString* header_;
        int32_t options;
    };
    auto* native = reinterpret_cast<NativeTypeView*>(New(EngineClass("NativeTypeAttribute"), {dravik_string_new("Runtime/Mesh.h")}));
    EXPECT_EQ(dravik_string_to_utf8(native->header_), "Runtime/Mesh.h");
    EXPECT_EQ(native->options, 0);

    struct RuleView
    {
        DravikObject header;
        DravikString* rule;
    };
    int32_t rule = 3;
    // Allocation alone runs no constructor. That lets the next line pick the overload by its
    // parameter type, here the enum and not a string, and pass the value 3 by address.
    DravikObject* inference = dravik_object_new(EngineClass("TypeInferenceRuleAttribute"));
    CallOverload(EngineClass("TypeInferenceRuleAttribute"), ".ctor", "VorlaEngine.TypeInferenceRules", inference, {&rule});
    EXPECT_EQ(Call(EngineClass("TypeInferenceRuleAttribute"), "ToString", inference).String(), "TypeOfFirstArgument");
    // The constructor has already turned the enum value into its text, so the field holds the same
    // name that ToString returns.
    EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<RuleView*>(inference)->rule), "TypeOfFirstArgument");
}

TEST(ScriptAttributes, BindingAttributesRefuseAMissingOrEmptyName)
{
    struct Case
    {
        const char* className;
        DravikString* name;
        const char* exception;
    };
    // A null name and an empty name raise different exceptions, the more specific
    // ArgumentNullException being for null. An empty exception text in the last case means that
    // the constructor must succeed.
    const Case cases[] = {
        {"NativeMethodAttribute", nullptr, "System.ArgumentNullException"},
        {"NativeMethodAttribute", dravik_string_new(""), "System.ArgumentException"},
        {"FreeFunctionAttribute", nullptr, "System.ArgumentNullException"},
        {"NativePropertyAttribute", dravik_string_new(""), "System.ArgumentException"},
        {"NativeHeaderAttribute", nullptr, "System.ArgumentNullException"},
        {"NativeTypeAttribute", dravik_string_new(""), "System.ArgumentException"},
        {"NativeMethodAttribute", dravik_string_new("MeshScripting::CreateMesh"), ""},
    };
    for (const Case& c : cases)
    {
        DravikClass* klass = EngineClass(c.className);
        // The constructor is invoked by hand on a fresh object so that its exception ends up in
        // the outcome, where it can be compared.
        Outcome made = Call(klass, ".ctor", dravik_object_new(klass), {c.name});
        EXPECT_EQ(made.ExceptionClass(), c.exception) << c.className;
    }
    struct FreeView
    {
        DravikObject header;
        DravikString* name;
        bool threadSafe, isFree, explicitThis;
    };
    // The constructor without arguments must set isFree by itself.
    EXPECT_TRUE(reinterpret_cast<FreeView*>(New(EngineClass("FreeFunctionAttribute")))->isFree);
}

TEST(ScriptAttributes, DefaultValuesCompareByValue)
{
    DravikClass* klass = EngineClass("DefaultValueAttribute");
    // The two objects hold separate strings with the same text, so a comparison by reference would
    // fail the first check below.
    DravikObject* a = New(klass, {dravik_string_new("1")});
    DravikObject* b = New(klass, {dravik_string_new("1")});
    DravikObject* c = New(klass, {dravik_string_new("2")});
    DravikObject* none = New(klass, {nullptr});
    DravikObject* alsoNone = New(klass, {nullptr});
    EXPECT_TRUE(Call(klass, "Equals", a, {b}).Bool());
    EXPECT_FALSE(Call(klass, "Equals", a, {c}).Bool());
    // Two null values count as equal, and a null value on the left must answer false for a
    // non-null one and not throw.
    EXPECT_TRUE(Call(klass, "Equals", none, {alsoNone}).Bool());
    EXPECT_FALSE(Call(klass, "Equals", none, {a}).Bool());
    // Equal attributes have to give equal hash codes, or hashed collections could not find one by
    // the other.
    EXPECT_EQ(Call(klass, "GetHashCode", a).Int(), Call(klass, "GetHashCode", b).Int());
    EXPECT_EQ(Call(klass, "get_Value", a).String(), "1");
}
