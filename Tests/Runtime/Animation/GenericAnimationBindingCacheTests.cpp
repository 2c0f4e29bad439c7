/*
 * Checks how animation curves get attached to live objects and what writing through them does. A
 * GenericBinding names a target by path hash, attribute hash and persistent type; the binding
 * cache resolves it against a given transform into a BoundCurve, and the get and set helpers then
 * work through that curve. The fixture supplies a Root with a Child below it and, on request,
 * script behaviours whose classes come from tables registered here. The cache outlives a single
 * fixture, so the tests that count script caches clear them first. Later tests leave the cache
 * aside and cover bone lookup by path hash, the evaluators built from a clip, and the marks on
 * script caches.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/JorvelAnimation.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/StateMachineBehaviourScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

using namespace VorlaEngine::Animation;

namespace
{
// Hashes the characters without the terminating zero, which is what makes the result comparable
// with the hashes stored in a binding.
uint32_t Crc(const char* text)
{
    return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text)));
}

// A script behaviour with one field of each animatable kind.
struct FieldsScript
{
    // The engine's part of the object comes first, so the offsetof values in the field table count
    // from the start of the whole instance.
    VorlaEngineScripts::MonoBehaviourScript base;
    float speed;
    int32_t count;
    // One byte wide, to match the System.Boolean it is declared as in the field table.
    uint8_t flag;
    int32_t mode;
    // BindGeneric refuses a double, while the evaluators built by the animation module accept it,
    // so this field tells the two paths apart.
    double precise;
    VorlaEngineScripts::TransformScript* target;
    VorlaEngineScripts::ObjectScript* anything;
};

// A derived class with a field of its own, past the end of its base.
struct WiderScript
{
    // Holding the whole base struct keeps every inherited offset valid in a Wider instance. An
    // instance of Fields has no memory where extra lies.
    FieldsScript fields;
    float extra;
};

constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER("BindingCacheTests.Mode", "Walk", 0),
    VORLA_ENUM_MEMBER("BindingCacheTests.Mode", "Run", 1),
};
// Each row ties a script field's name and type to its byte offset in FieldsScript. Struct and
// table must change together, or a curve would write into a neighbouring field.
const DravikFieldDefinition kFields[] = {
    {"speed", "System.Single", offsetof(FieldsScript, speed)},
    {"count", "System.Int32", offsetof(FieldsScript, count)},
    {"flag", "System.Boolean", offsetof(FieldsScript, flag)},
    {"mode", "BindingCacheTests.Mode", offsetof(FieldsScript, mode)},
    {"precise", "System.Double", offsetof(FieldsScript, precise)},
    {"target", "VorlaEngine.Transform", offsetof(FieldsScript, target)},
    {"anything", "VorlaEngine.Object", offsetof(FieldsScript, anything)},
};
// Lists just the field the derived class adds; the inherited ones come from the parent named in
// the class table.
const DravikFieldDefinition kWiderFields[] = {
    {"extra", "System.Single", offsetof(WiderScript, extra)},
};
const DravikAttributeDefinition kShared[] = {{"VorlaEngine.SharedBetweenAnimatorsAttribute"}};
// MoreFields derives from Fields without adding anything and so keeps its size, while Wider adds a
// field and needs the larger one. Mode names System.Int32 as its underlying type, which is why
// FieldsScript stores it as an int32_t.
const DravikClassDefinition kClasses[] = {
    {"BindingCacheTests", "Mode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kModeFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {"BindingCacheTests", "Fields", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(FieldsScript), kFields},
    {"BindingCacheTests", "MoreFields", "BindingCacheTests.Fields", kSerializable, sizeof(FieldsScript)},
    {"BindingCacheTests", "Wider", "BindingCacheTests.Fields", kSerializable, sizeof(WiderScript), kWiderFields},
    {"BindingCacheTests", "StateBehaviour", "VorlaEngine.StateMachineBehaviour", kSerializable, sizeof(VorlaEngineScripts::StateMachineBehaviourScript)},
    {"BindingCacheTests", "SharedStateBehaviour", "VorlaEngine.StateMachineBehaviour", kSerializable,
     sizeof(VorlaEngineScripts::StateMachineBehaviourScript), {}, {}, kShared},
};

ScriptingClassPtr TestScriptClass(const char* name)
{
    // The static initialiser runs once per process, so the image and its classes are registered a
    // single time however many tests ask for a class.
    static DravikImage* const image = [] {
        DravikImage* i = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "BindingCacheTests", name);
}

// The animation module as the player starts it, with the custom bindings of
// the classes below the renderers.
void EnsureAnimationModule()
{
    // The module interface is tested first, so the cache is not asked for a binding before the
    // module exists. Once both are present the call does nothing, which lets every fixture
    // constructor make it.
    if (GetIAnimation() != nullptr && GetGenericAnimationBindingCache().GetCustomBinding(kRectTransformPropertyBinding) != nullptr)
        return;
    InitializeModule_Animation();
    InitializeRectTransformAnimationBindingInterface();
    InitializeMonoBehaviourAnimationBindingInterface();
}

// Owns a two-object hierarchy and, once AddFields has run, one script asset. The helpers build
// bindings that point at the child; a test aiming at the root sets pathHash to 0 itself.
class BindingCacheTest : public ::testing::Test
{
protected:
    BindingCacheTest()
    {
        // The constructor runs for each test, but batch deletion is set up once for the process,
        // hence the guard.
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        EnsureAnimationModule();
        m_Root = &CreateGameObject("Root", "Transform", nullptr);
        m_Child = &CreateGameObject("Child", "Transform", nullptr);
        // The destructor destroys the root alone, so the child has to hang below it.
        m_Child->QueryComponent<Transform>()->SetParent(m_Root->QueryComponent<Transform>());
    }
    ~BindingCacheTest() override
    {
        // The objects and their behaviours go before the script asset those behaviours were found
        // by.
        DestroyObjectHighLevel(m_Root);
        if (m_Script != nullptr)
            DestroySingleObject(m_Script);
    }

    // The child becomes "Rect", a rect transform under the root.
    UI::RectTransform* AddRectChild()
    {
        // The new object is also named Child, so Crc("Child") remains its path hash and the
        // binding helpers need no change.
        GameObject& go = CreateGameObject("Child", "RectTransform", nullptr);
        UI::RectTransform* rect = go.QueryComponent<UI::RectTransform>();
        rect->SetParent(&RootTransform());
        // Pointers to the old child and its components are dead after this. Call AddRectChild
        // before adding behaviours to the child or keeping references to it.
        DestroyObjectHighLevel(m_Child);
        m_Child = &go;
        return rect;
    }
    Transform& RootTransform() { return *m_Root->QueryComponent<Transform>(); }
    // Looked up on each call, so after AddRectChild it yields the rect transform seen as a
    // Transform.
    Transform& ChildTransform() { return *m_Child->QueryComponent<Transform>(); }
    GenericAnimationBindingCache& Cache() { return GetGenericAnimationBindingCache(); }

    // Puts a behaviour of the named class on the object. The script asset is that of Fields
    // whatever class is asked for, which is how a derived behaviour comes to be looked up through
    // its base class's script.
    MonoBehaviour& AddFields(GameObject& go, const char* className = "Fields")
    {
        if (m_Script == nullptr)
        {
            // Made on the first call and shared by later ones, so several behaviours in one test
            // answer to the same script.
            m_Script = CreateMonoScriptFromScriptingType(TestScriptClass("Fields"));
        }
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(behaviour);
        behaviour->SetClass(TestScriptClass(className));
        return *behaviour;
    }
    // The cast also holds for MoreFields and Wider, since both instances begin with the
    // FieldsScript layout.
    FieldsScript& Fields(MonoBehaviour& behaviour) { return *reinterpret_cast<FieldsScript*>(behaviour.GetInstance()); }

    // Describes a curve on a script field of the child. Call AddFields first: until then m_Script
    // is null and the binding names no script.
    GenericBinding ScriptBinding(const char* attribute, bool pptr = false) const
    {
        GenericBinding binding;
        binding.pathHash = Crc("Child");
        binding.attribute = Crc(attribute);
        binding.script = PPtr<MonoScript>(m_Script);
        binding.persistentTypeID = TypeOf<MonoBehaviour>()->GetPersistentTypeID();
        binding.pptrCurve = pptr ? 1 : 0;
        return binding;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    MonoScript* m_Script = nullptr;
};
} // namespace

// The root's own active state would switch the animator off with it.
TEST_F(BindingCacheTest, TheActiveStateBindsOnAChildButNotOnTheRoot)
{
    GenericBinding binding;
    // Clips name properties by the standard CRC-32 of their path (zlib.crc32).
    binding.attribute = 0x7C5A22F6u;
    binding.persistentTypeID = TypeOf<GameObject>()->GetPersistentTypeID();
    BoundCurve bound;
    // A refusal shows in two ways, a null type as the result and kUnbound in the curve.
    EXPECT_EQ(Cache().BindGeneric(binding, RootTransform(), bound), nullptr);
    EXPECT_EQ(bound.bindKind, kUnbound);

    binding.pathHash = Crc("Child");
    // On success the result is the type of the animated value, here bool, and not the type of the
    // object that holds it.
    EXPECT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<bool>());
    EXPECT_EQ(bound.bindKind, kBindGameObjectActive);
    EXPECT_EQ(bound.boundObject, m_Child);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(bound), 1.0f);
    // False does not mean that nothing happened: the next line shows the object switched off. The
    // value 0.001 counts as off because a bool needs a magnitude above that.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 0.001f));
    EXPECT_FALSE(m_Child->IsSelfActive());
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(bound), 0.0f);
    // The sign is ignored: -0.002 has a magnitude of 0.002, above the limit, so the object comes
    // back on.
    SetBoundCurveFloatValue(bound, -0.002f);
    EXPECT_TRUE(m_Child->IsSelfActive());

    // Of the game object's own properties, the layer is one that does not bind, even on a child.
    binding.attribute = Crc("m_Layer");
    BoundCurve other;
    EXPECT_EQ(Cache().BindGeneric(binding, ChildTransform(), other), nullptr);
}

TEST_F(BindingCacheTest, ScriptFieldsBindByKindAndTakeTheRoundingRules)
{
    MonoBehaviour& behaviour = AddFields(*m_Child);
    FieldsScript& fields = Fields(behaviour);
    struct Case
    {
        const char* attribute;
        int32_t kind;
        const Vorla::Type* type;
        void* address;
    };
    // The enum and the int both report int as their value type and differ in bind kind alone. A
    // double, an object reference and an unknown name are all refused as float curves.
    const Case cases[] = {
        {"speed", kBindFloat, TypeOf<float>(), &fields.speed},
        {"count", kBindFloatToInt, TypeOf<int>(), &fields.count},
        {"flag", kBindFloatToBool, TypeOf<bool>(), &fields.flag},
        {"mode", kBindFloatToEnum, TypeOf<int>(), &fields.mode},
        {"precise", kUnbound, nullptr, nullptr},
        {"target", kUnbound, nullptr, nullptr},
        {"missing", kUnbound, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        EXPECT_EQ(Cache().BindGeneric(ScriptBinding(c.attribute), ChildTransform(), bound), c.type) << c.attribute;
        EXPECT_EQ(bound.bindKind, c.kind) << c.attribute;
        EXPECT_EQ(bound.valueAddress, c.address) << c.attribute;
        // A refused curve must not name an owner, so boundObject is expected to be null there.
        EXPECT_EQ(bound.boundObject, c.type != nullptr ? &behaviour : nullptr) << c.attribute;
    }

    struct Write
    {
        const char* attribute;
        float value;
        float readBack;
    };
    // A bool is true when the magnitude exceeds 0.001, so 0.001 gives 0 and 0.0011 gives 1.
    // Integers take the floor of the value plus one half: 2.5 becomes 3, -2.5 becomes -2 and 2.49
    // becomes 2, so halves go upward and not away from zero.
    const Write writes[] = {
        {"flag", 0.001f, 0.0f}, {"flag", 0.0011f, 1.0f}, {"flag", -0.002f, 1.0f}, {"flag", -0.001f, 0.0f},
        {"count", 2.5f, 3.0f},  {"count", -2.5f, -2.0f}, {"count", 2.49f, 2.0f},  {"mode", 1.4f, 1.0f},
        {"speed", 0.75f, 0.75f},
    };
    for (const Write& w : writes)
    {
        BoundCurve bound;
        ASSERT_NE(Cache().BindGeneric(ScriptBinding(w.attribute), ChildTransform(), bound), nullptr) << w.attribute;
        SetBoundCurveFloatValue(bound, w.value);
        // Exact comparison works because what is read back is the stored field, either a whole
        // number or 0.75, which a float holds exactly.
        EXPECT_EQ(GetBoundCurveFloatValue(bound), w.readBack) << w.attribute << " " << w.value;
    }
    // These are the results of the last write to each field in the table: 2.49 to count, -0.001 to
    // flag and 1.4 to mode.
    EXPECT_EQ(fields.count, 2);
    EXPECT_EQ(fields.flag, 0);
    EXPECT_EQ(fields.mode, 1);

    BoundCurve speed;
    Cache().BindGeneric(ScriptBinding("speed"), ChildTransform(), speed);
    // The field still holds 0.75 from the table, so writing it again reports no change; 0.5
    // differs and reports one. For script fields the result tells whether the value changed.
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 0.75f));
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 0.5f));
}

// Only engine object types other than behaviours and the base object take
// object-reference curves, and only as such.
TEST_F(BindingCacheTest, AScriptReferenceFieldTakesObjectCurvesOfItsEngineType)
{
    MonoBehaviour& behaviour = AddFields(*m_Child);
    FieldsScript& fields = Fields(behaviour);
    BoundCurve bound;
    // The type returned is the engine type the field refers to, which tells the caller what kind
    // of object the curve may supply.
    EXPECT_EQ(Cache().BindPPtrGeneric(ScriptBinding("target", true), ChildTransform(), bound), TypeOf<Transform>());
    EXPECT_EQ(bound.bindKind, kBindScriptObjectReference);
    EXPECT_EQ(bound.valueAddress, &fields.target);

    // An object curve carries instance IDs. Setting one stores the script wrapper of that object
    // in the field, and reading turns the wrapper back into the ID.
    const int32_t rootID = RootTransform().GetInstanceID();
    EXPECT_TRUE(SetBoundCurveInstanceIDValue(bound, rootID));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(fields.target), Scripting::ScriptingWrapperFor(&RootTransform()));
    EXPECT_EQ(GetBoundCurveInstanceIDValue(bound), rootID);
    EXPECT_FALSE(SetBoundCurveInstanceIDValue(bound, rootID));
    // ID 0 stands for no object and clears the field, which counts as a change.
    EXPECT_TRUE(SetBoundCurveInstanceIDValue(bound, 0));
    EXPECT_EQ(fields.target, nullptr);

    // The first is declared as the base object type, the second is a float; neither can take a
    // reference curve.
    for (const char* refused : {"anything", "speed"})
    {
        BoundCurve other;
        EXPECT_EQ(Cache().BindPPtrGeneric(ScriptBinding(refused, true), ChildTransform(), other), nullptr) << refused;
        EXPECT_EQ(other.bindKind, kUnbound) << refused;
    }
    // A plain binding elsewhere than on a script binds nothing as a reference.
    GenericBinding gameObject = ScriptBinding("m_IsActive", true);
    gameObject.persistentTypeID = TypeOf<GameObject>()->GetPersistentTypeID();
    EXPECT_EQ(Cache().BindPPtrGeneric(gameObject, ChildTransform(), bound), nullptr);
}

// A behaviour of a derived class is found for the base class's script; its
// fields are those of its own class.
TEST_F(BindingCacheTest, ScriptCachesAreMadeOncePerClassAndRegeneratedAfterADomainReload)
{
    AddFields(*m_Child, "MoreFields");
    // Caches left by earlier tests would upset the counts below.
    Cache().ClearScriptCaches();
    BoundCurve bound;
    ASSERT_EQ(Cache().BindGeneric(ScriptBinding("speed"), ChildTransform(), bound), TypeOf<float>());
    // A second field of the same class reuses the cache made for the first, so the count stays at
    // one.
    Cache().BindGeneric(ScriptBinding("count"), ChildTransform(), bound);
    EXPECT_EQ(Cache().GetScriptCacheCount(), 1u);

    // Caches describe classes of the loaded script domain, so a reload has to drop them; the next
    // bind builds a new one.
    GlobalCallbacks::Get().didReloadScriptDomain.Invoke();
    EXPECT_EQ(Cache().GetScriptCacheCount(), 0u);
    EXPECT_EQ(Cache().BindGeneric(ScriptBinding("count"), ChildTransform(), bound), TypeOf<int>());
    EXPECT_EQ(bound.bindKind, kBindFloatToInt);
    EXPECT_EQ(Cache().GetScriptCacheCount(), 1u);
}

// The script's class may be a base of the behaviour's: whichever behaviour
// binds first, each binds only fields its own object has.
TEST_F(BindingCacheTest, ABehaviourOfADerivedClassKeepsItsFieldsToItself)
{
    Cache().ClearScriptCaches();
    MonoBehaviour& wider = AddFields(*m_Child, "Wider");
    BoundCurve bound;
    // The script is the one for Fields, yet extra is found, because the fields are looked up by
    // the behaviour's actual class.
    ASSERT_EQ(Cache().BindGeneric(ScriptBinding("extra"), ChildTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.valueAddress, &reinterpret_cast<WiderScript*>(wider.GetInstance())->extra);

    MonoBehaviour& base = AddFields(*m_Root);
    GenericBinding onRoot = ScriptBinding("extra");
    onRoot.pathHash = 0;
    BoundCurve outside;
    // Preset to a bound kind, so the check below proves that the failed bind resets it and does
    // not merely leave a fresh curve alone.
    outside.bindKind = kBindFloat;
    // Had the field list been kept per script, the one made for Wider would be used here and the
    // curve would point past the end of a Fields object.
    EXPECT_EQ(Cache().BindGeneric(onRoot, RootTransform(), outside), nullptr);
    EXPECT_EQ(outside.bindKind, kUnbound);
    EXPECT_EQ(outside.valueAddress, nullptr);

    onRoot.attribute = Crc("speed");
    ASSERT_EQ(Cache().BindGeneric(onRoot, RootTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.valueAddress, &Fields(base).speed);
    // One cache for Wider and one for Fields, although both were reached through the same script.
    EXPECT_EQ(Cache().GetScriptCacheCount(), 2u);
}

TEST_F(BindingCacheTest, NoBehaviourOfTheScriptLeavesTheCurveUnbound)
{
    // The behaviour sits on the root while the bind is given the child, so this also shows that
    // the search does not climb to the parent.
    AddFields(*m_Root);
    BoundCurve bound;
    bound.bindKind = kBindFloat;
    EXPECT_EQ(Cache().BindGeneric(ScriptBinding("speed"), ChildTransform(), bound), nullptr);
    EXPECT_EQ(bound.bindKind, kUnbound);
}

// Native components bind through their type tree's float, bool and int fields.
TEST_F(BindingCacheTest, ANativeComponentFieldBindsAtItsOffset)
{
    UI::RectTransform* rect = AddRectChild();
    GenericBinding binding;
    binding.pathHash = Crc("Child");
    binding.persistentTypeID = TypeOf<UI::RectTransform>()->GetPersistentTypeID();
    // A member of a vector is named by its dotted path. The vector as a whole, tried further down,
    // is not a float and does not bind.
    binding.attribute = Crc("m_SizeDelta.y");
    BoundCurve bound;
    ASSERT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.bindKind, kBindFloat);
    EXPECT_EQ(bound.boundObject, rect);
    // Equal addresses mean that the curve points into the component's own memory, not at a copy.
    EXPECT_EQ(bound.valueAddress, &rect->GetSizeDelta().y);

    binding.attribute = Crc("m_SizeDelta");
    BoundCurve none;
    EXPECT_EQ(Cache().BindGeneric(binding, ChildTransform(), none), nullptr);
    // A component the object lacks leaves the curve as it was.
    binding.persistentTypeID = TypeOf<MonoScript>()->GetPersistentTypeID();
    none.bindKind = kBindFloat;
    // The returned null is the sign of failure here. Unlike a missing script behaviour, a missing
    // component leaves bindKind as it was passed in.
    EXPECT_EQ(Cache().BindGeneric(binding, ChildTransform(), none), nullptr);
    EXPECT_EQ(none.bindKind, kBindFloat);
}

// A clip may name a base type: the fields bound are those of the component
// found, whatever type an earlier object's component had.
TEST_F(BindingCacheTest, ABaseTypeBindingTakesTheFieldsOfTheComponentFound)
{
    UI::RectTransform* rect = AddRectChild();
    GenericBinding binding;
    binding.pathHash = Crc("Child");
    binding.persistentTypeID = TypeOf<Transform>()->GetPersistentTypeID();
    // The binding says Transform but the size delta belongs to RectTransform, so it resolves only
    // if the fields come from the component found.
    binding.attribute = Crc("m_SizeDelta.y");
    BoundCurve bound;
    ASSERT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.valueAddress, &rect->GetSizeDelta().y);

    // The same binding now meets a plain Transform, which has no size delta. Reusing the field
    // found on the child would yield an address outside this object.
    binding.pathHash = 0;
    BoundCurve outside;
    EXPECT_EQ(Cache().BindGeneric(binding, RootTransform(), outside), nullptr);
    EXPECT_EQ(outside.bindKind, kUnbound);
    binding.attribute = Crc("m_LocalPosition.x");
    ASSERT_EQ(Cache().BindGeneric(binding, RootTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.boundObject, &RootTransform());
}

TEST_F(BindingCacheTest, AnchoredPositionCurvesReachARectTransformThroughItsCustomBinding)
{
    UI::RectTransform* rect = AddRectChild();
    IAnimationBinding* handler = Cache().GetCustomBinding(kRectTransformPropertyBinding);
    ASSERT_NE(handler, nullptr);
    uint32_t attribute = 0;
    // The handler turns a property name into the attribute a clip stores. It refuses the name when
    // asked for an object-reference curve, and refuses a vector member it does not know.
    ASSERT_TRUE(handler->GenerateBinding(core::string("m_AnchoredPosition.x"), false, attribute));
    EXPECT_EQ(attribute, Crc("m_AnchoredPosition.x"));
    EXPECT_FALSE(handler->GenerateBinding(core::string("m_AnchoredPosition.x"), true, attribute));
    EXPECT_FALSE(handler->GenerateBinding(core::string("m_AnchoredPosition.w"), false, attribute));

    GenericBinding binding;
    binding.pathHash = Crc("Child");
    binding.persistentTypeID = TypeOf<UI::RectTransform>()->GetPersistentTypeID();
    // A custom binding number sends the bind to the registered handler instead of the component's
    // field list. The curve then carries that number as its kind and keeps the handler.
    binding.customBindingType = kRectTransformPropertyBinding;
    binding.attribute = 0x571305A5u; // zlib.crc32("m_AnchoredPosition.x")
    BoundCurve bound;
    ASSERT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.bindKind, kRectTransformPropertyBinding);
    EXPECT_EQ(bound.bindingHandler, handler);
    EXPECT_EQ(bound.boundObject, rect);
    // As with the active state, the result is false although the position does change.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 12.5f));
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, 12.5f);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(bound), 12.5f);

    binding.attribute = Crc("m_Pivot.y");
    ASSERT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<float>());
    SetBoundCurveFloatValue(bound, 0.25f);
    EXPECT_FLOAT_EQ(rect->GetPivot().y, 0.25f);
    // Both properties go through one handler, so this makes sure that writing the pivot did not
    // disturb the position.
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, 12.5f);

    // An object-reference curve of a float property binds nothing and leaves the curve.
    binding.pptrCurve = 1;
    BoundCurve refused;
    EXPECT_EQ(Cache().BindPPtrGeneric(binding, ChildTransform(), refused), nullptr);
    EXPECT_EQ(refused.bindKind, kUnbound);
}

TEST_F(BindingCacheTest, EnabledCurvesSwitchTheBehaviourOfTheirScript)
{
    MonoBehaviour& behaviour = AddFields(*m_Child);
    // Enabled up front, so the first read has a known value of 1.
    behaviour.SetEnabled(true);
    GenericBinding binding = ScriptBinding("m_Enabled");
    binding.customBindingType = kMonoBehaviourPropertyBinding;
    BoundCurve bound;
    ASSERT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), TypeOf<bool>());
    EXPECT_EQ(bound.boundObject, &behaviour);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(bound), 1.0f);
    // The bool limit of 0.001 applies through the custom binding as well: this value disables the
    // behaviour, and -0.5 enables it again.
    SetBoundCurveFloatValue(bound, 0.001f);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(bound), 0.0f);
    SetBoundCurveFloatValue(bound, -0.5f);
    EXPECT_TRUE(behaviour.GetEnabled());
}

// A clip stores the custom binding number in 8 bits; the table has 31 slots.
TEST_F(BindingCacheTest, ACustomBindingNumberBeyondTheTableBindsNothing)
{
    AddRectChild();
    GenericBinding binding;
    binding.pathHash = Crc("Child");
    binding.persistentTypeID = TypeOf<UI::RectTransform>()->GetPersistentTypeID();
    binding.attribute = Crc("m_AnchoredPosition.x");
    // With 31 slots the valid numbers run from 0 to 30, so 31 is the first outside and 255 the
    // largest a byte holds. Number 27 lies inside the table and still binds nothing here.
    for (uint8_t number : {uint8_t(31), uint8_t(200), uint8_t(255), uint8_t(27)})
    {
        binding.customBindingType = number;
        BoundCurve bound;
        EXPECT_EQ(Cache().BindGeneric(binding, ChildTransform(), bound), nullptr) << int(number);
        EXPECT_EQ(bound.bindKind, kUnbound) << int(number);
        EXPECT_EQ(bound.bindingHandler, nullptr) << int(number);
    }
    // The handler passed is a working one, so it is the number that gets the registration ignored.
    Cache().RegisterIAnimationBinding(TypeOf<UI::RectTransform>(), 200, Cache().GetCustomBinding(kRectTransformPropertyBinding));
    EXPECT_EQ(Cache().GetCustomBinding(200), nullptr);
}

// A clip may pair a custom binding with a type not its owner's: the binding
// would take the component for one of its owner's.
TEST_F(BindingCacheTest, ACustomBindingBindsOnlyComponentsOfItsOwnersType)
{
    AddRectChild();
    // Gives the root a behaviour, so the second case finds a component of the named type and fails
    // on the owner's type, not on absence.
    AddFields(*m_Root);
    struct Case
    {
        int number;
        const Vorla::Type* type;
        const char* attribute;
        bool onChild;
    };
    // In the first case the root has a plain Transform, the base of the handler's type. Being
    // related is not enough, since the handler would write to members that a Transform lacks.
    const Case cases[] = {
        {kRectTransformPropertyBinding, TypeOf<Transform>(), "m_AnchoredPosition.x", false},
        {kRectTransformPropertyBinding, TypeOf<MonoBehaviour>(), "m_AnchoredPosition.x", false},
        {kMonoBehaviourPropertyBinding, TypeOf<UI::RectTransform>(), "m_Enabled", true},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding = ScriptBinding(c.attribute);
        binding.pathHash = c.onChild ? Crc("Child") : 0;
        binding.persistentTypeID = c.type->GetPersistentTypeID();
        binding.customBindingType = uint8_t(c.number);
        BoundCurve bound;
        EXPECT_EQ(Cache().BindGeneric(binding, c.onChild ? ChildTransform() : RootTransform(), bound), nullptr) << c.number;
        EXPECT_EQ(bound.bindKind, kUnbound) << c.number;
        EXPECT_EQ(bound.bindingHandler, nullptr) << c.number;
    }
    // The owner's type binds.
    GenericBinding binding = ScriptBinding("m_Enabled");
    // The root carries the behaviour, so the binding is moved from the child's path to the root.
    binding.pathHash = 0;
    binding.customBindingType = kMonoBehaviourPropertyBinding;
    BoundCurve bound;
    EXPECT_EQ(Cache().BindGeneric(binding, RootTransform(), bound), TypeOf<bool>());
}

TEST_F(BindingCacheTest, TheAnimatorsOwnCurvesBindNothing)
{
    GenericBinding binding;
    binding.persistentTypeID = kAnimatorPersistentTypeID;
    binding.attribute = Crc("Speed");
    BoundCurve bound;
    // The value type comes back although the curve stays unbound, so a non-null result alone does
    // not prove that there is an object to write to.
    EXPECT_EQ(Cache().BindGeneric(binding, RootTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.bindKind, kUnbound);
    EXPECT_EQ(bound.boundObject, nullptr);
}

namespace
{
// An avatar whose skeleton is the root and two bones.
struct SkeletonAvatar
{
    // Declared first, so it is built before the skeleton that is allocated from it and outlives
    // the destructor body that frees that skeleton.
    JorvelAllocator allocator{kMemTempAlloc};
    jorvel::animation::AvatarConstant constant;
    jorvel::skeleton::Skeleton* skeleton;
    Avatar* avatar;

    SkeletonAvatar()
    {
        skeleton = jorvel::skeleton::CreateSkeleton(3, 0, allocator);
        const uint32_t ids[] = {0, Crc("Hips"), Crc("Hips/Spine")};
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Gives parents -1, 0 and 1: a single chain in which Hips hangs from the root and
            // Spine from Hips.
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            skeleton->m_ID[i] = ids[i];
        }
        constant.m_AvatarSkeleton.Set(skeleton);
        avatar = CreateAnimationAsset<Avatar>();
        avatar->SetName("Dancer");
        avatar->SetAsset(&constant);
    }
    ~SkeletonAvatar()
    {
        // The avatar goes first, because it was given the constant that refers to the skeleton
        // freed next.
        DestroySingleObject(avatar);
        jorvel::skeleton::DestroySkeleton(skeleton, allocator);
    }
};
} // namespace

TEST(PathHashesToIndices, AMissingBoneWritesTheBonesBeforeItLogsOnceAndFails)
{
    SkeletonAvatar dancer;
    const uint32_t hashes[] = {Crc("Hips/Spine"), Crc("Hips"), Crc("Hips/Tail"), 0};
    // The skeleton has indices 0 to 2, so 7 marks an entry the call did not write.
    uint16_t indices[4] = {7, 7, 7, 7};
    LogCapture log;
    // Hashes are resolved in order: Hips/Spine gives 2, Hips gives 1, then Hips/Tail fails and
    // ends the work. The last hash names the root and would resolve, but its entry still holds 7.
    EXPECT_FALSE(SkeletonPathHashesToIndices(&dancer.constant, dancer.avatar, hashes, 4, indices));
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 7);
    EXPECT_EQ(indices[3], 7);
    EXPECT_EQ(log.Count("The input bones do not match the skeleton of the Avatar(Dancer).\nPlease check if the Avatar is generated "
                        "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer."),
              1u)
        << log.Text();

    log.Clear();
    // A count of 2 stops short of the missing bone. A count of 0 succeeds too, provided there is
    // an avatar constant; without one the call fails even with nothing to look up.
    EXPECT_TRUE(SkeletonPathHashesToIndices(&dancer.constant, dancer.avatar, hashes, 2, indices));
    EXPECT_TRUE(SkeletonPathHashesToIndices(&dancer.constant, dancer.avatar, hashes, 0, indices));
    EXPECT_FALSE(SkeletonPathHashesToIndices(nullptr, nullptr, hashes, 0, indices));
    const uint32_t tail = Crc("Tail");
    // Without an avatar object the lookup still runs on the constant; the log message then says
    // NULL where the name would be.
    EXPECT_FALSE(SkeletonPathHashesToIndices(&dancer.constant, nullptr, &tail, 1, indices));
    EXPECT_TRUE(log.Contains("the skeleton of the Avatar(NULL)")) << log.Text();
}

namespace
{
// The caller owns the clip and has to destroy it.
AnimationClip* MakeClip()
{
    AnimationClip* clip = CreateAnimationAsset<AnimationClip>();
    struct Curve
    {
        const char* attribute;
        std::initializer_list<std::pair<float, float>> keys;
    };
    // The order matters, because the evaluator test reads curves 0 and 2 by index. Of the five,
    // count is an int and nothing names no field, which leaves three to evaluate.
    const Curve curves[] = {
        {"speed", {{0.0f, 0.0f}, {1.0f, 4.0f}}},
        {"flag", {{5.0f, 0.0005f}}},
        {"precise", {{0.0f, 1.0f}, {2.0f, 3.0f}}},
        {"count", {{0.0f, 9.0f}}},
        {"nothing", {{0.0f, 9.0f}}},
    };
    for (const Curve& c : curves)
    {
        // This reference is used up before the next emplace_back, which may move the elements.
        AnimationClip::FloatCurve& curve = clip->GetFloatCurves().emplace_back();
        curve.attribute = c.attribute;
        for (const auto& [time, value] : c.keys)
            curve.curve.AddKey(AnimationCurve::Keyframe(time, value));
    }
    return clip;
}
} // namespace

// Float, double and bool fields take a clip's curves; a one-key curve holds
// its key at every time.
TEST_F(BindingCacheTest, TheModuleBuildsEvaluatorsOfAClipsCurvesOnScriptFields)
{
    MonoBehaviour& behaviour = AddFields(*m_Child);
    FieldsScript& fields = Fields(behaviour);
    // Starts as true, so ending at 0 proves that the evaluator wrote the field.
    fields.flag = 1;
    AnimationClip* clip = MakeClip();
    IAnimatedPropertyEvaluator* evaluator = GetIAnimation()->BuildAnimatedProperties(clip, behaviour.GetInstance());
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(evaluator)->GetPropertyCount(), 3u);
    // The flag curve's one key lies at time 5, yet it already supplies 0.0005 at 0.5. That is
    // below the bool limit and clears the flag.
    evaluator->UpdateSync(0.5f, behaviour.GetInstance());
    // Compared with the curve's own result, so the test does not depend on how the curve
    // interpolates between its keys.
    EXPECT_FLOAT_EQ(fields.speed, clip->GetFloatCurves()[0].curve.Evaluate(0.5f));
    EXPECT_DOUBLE_EQ(fields.precise, double(clip->GetFloatCurves()[2].curve.Evaluate(0.5f)));
    EXPECT_EQ(fields.flag, 0);
    // The clip has a value of 9 for this field, but evaluators skip int fields, so it keeps its
    // initial 0.
    EXPECT_EQ(fields.count, 0);
    // A null instance is accepted and nothing is written: speed keeps the value from time 0.5.
    evaluator->UpdateSync(1.0f, nullptr);
    EXPECT_FLOAT_EQ(fields.speed, clip->GetFloatCurves()[0].curve.Evaluate(0.5f));

    // Also sets the caller's pointer to null, as the next line checks.
    GetIAnimation()->DeleteAnimatedProperties(evaluator);
    EXPECT_EQ(evaluator, nullptr);
    EXPECT_EQ(GetIAnimation()->BuildAnimatedProperties(nullptr, behaviour.GetInstance()), nullptr);
    DestroySingleObject(clip);
}

// The animator tells its state machines' behaviours, and those it shares
// between animators, by their script classes' caches.
TEST_F(BindingCacheTest, NewScriptCachesAreMarkedForTheAnimator)
{
    struct Case
    {
        const char* className;
        uint8_t stateMachineBehaviour;
        uint8_t shared;
    };
    // The shared mark is expected only together with the state machine mark: the attribute sits on
    // a class derived from StateMachineBehaviour.
    const Case cases[] = {{"Fields", 0, 0}, {"StateBehaviour", 1, 0}, {"SharedStateBehaviour", 1, 1}};
    // Swaps in a manager whose assembly list includes the test image, so that scripts of the test
    // classes get a cache.
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll",
                                        "ScriptingTests.dll"});
    for (const Case& c : cases)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(TestScriptClass(c.className));
        ASSERT_NE(script->GetScriptCache(), nullptr) << c.className;
        EXPECT_EQ(script->GetScriptCache()->isStateMachineBehaviour, c.stateMachineBehaviour) << c.className;
        EXPECT_EQ(script->GetScriptCache()->isSharedBetweenAnimators, c.shared) << c.className;
        DestroySingleObject(script);
    }
    // The manager is global state, so the standard one is put back for the tests that follow.
    ScriptingTests::RestoreStandardMonoManager();
}
