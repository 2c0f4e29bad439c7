// The canvas script classes over the native canvas: members through their
// internal calls, the script-side combinations, the vertex-stream list
// operations and the UI vertex record.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Runtime/UI/UIVertex.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
DravikClass* UIClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", name);
}

DravikClass* CoreValueClass(const char* name) { return EngineClass(name); }

// The overload whose second parameter has the type name.
Outcome CallWithSecond(DravikClass* klass, const char* name, const char* secondParameter, void* target,
                       std::initializer_list<void*> arguments)
{
    // Overloads here share their name and parameter count, so only the type of the second
    // parameter tells them apart, as with SetMaterial taking a texture or an index.
    Outcome outcome;
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(method)) != name || dravik_method_get_param_count(method) != 2 ||
            dravik_type_get_name(dravik_method_get_param_type(method, 1)) != secondParameter)
            continue;
        // The elements of an initializer_list are const, while the invoke takes a writable array
        // of pointers.
        std::vector<void*> parameters(arguments);
        outcome.result = dravik_runtime_invoke(method, target, parameters.data(), &outcome.exception);
        return outcome;
    }
    // Not fatal: the caller goes on with an empty outcome, and the test is marked as failed.
    ADD_FAILURE() << "no " << name << "(_, " << secondParameter << ")";
    return outcome;
}

// UIVertex is looked up in the text rendering image, not in the UI module with the canvas classes.
DravikClass* UIVertexClass()
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.TextRenderingModule.dll"), "VorlaEngine", "UIVertex");
}

// A call the engine never registered, made as a wrapper makes its calls.
void CallUnregistered()
{
    // The name has no native function behind it, so the call raises MissingMethodException with
    // this text in its message.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::get_noSuchMember()");
}
// Does nothing; it only gives a delegate something to point at.
void Handler() {}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kProbeMethods[] = {
    {"CallUnregistered", "System.Void", "", kStatic, DravikThunkFor<&CallUnregistered>},
    {"Handler", "System.Void", "", kStatic, DravikThunkFor<&Handler>},
};
// Probe carries the two static methods. OtherHandler is a real delegate type, but not the one the
// canvas event takes, which the refusal test depends on.
const DravikClassDefinition kProbeClasses[] = {
    {"CanvasScriptTests", "Probe", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kProbeMethods},
    {"CanvasScriptTests", "OtherHandler", "System.MulticastDelegate", kDravikClassPublic | kDravikClassSealed,
     sizeof(CorlibDelegate)},
};
DravikClass* ProbeClass(const char* name)
{
    // A function-local static, so the image and its classes are registered once, on first use,
    // however many tests ask for them.
    static const bool registered = dravik_image_add_classes(dravik_image_register("CanvasScriptTests.dll"), kProbeClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("CanvasScriptTests.dll"), "CanvasScriptTests", name);
}

class CanvasScriptTest : public BatchDeleteTest
{
protected:
    // Roots go first, newest first, and take their children with them. Materials follow, once no
    // renderer is left that refers to them, and the base class cleans up last.
    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DestroyObjectHighLevel(*it);
        for (Object* o : m_Assets)
            DestroySingleObject(o);
        BatchDeleteTest::TearDown();
    }

    // Produces a native object and resets it to its defaults. Nothing here records it: the caller
    // has to attach it to a game object or put it in m_Roots or m_Assets so that it gets
    // destroyed.
    template<class T>
    T* New()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        return object;
    }
    // Makes a game object with a RectTransform. Only an object without a parent enters m_Roots; a
    // child is destroyed with its parent, and listing it too would destroy it twice.
    GameObject* NewUIObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = New<GameObject>();
        go->SetName(name);
        UI::RectTransform* rect = New<UI::RectTransform>();
        go->AddComponentInternal(rect);
        if (parent != nullptr)
            rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        else
            m_Roots.push_back(go);
        // Activation comes last, when the rectangle is attached and the parent is set.
        go->Activate();
        return go;
    }
    // Used on objects that NewUIObject has already activated, so the component joins an active
    // hierarchy.
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    // Gives the script object that stands for a native one. The tests compare these pointers
    // directly, so they rely on one native object keeping one wrapper.
    static DravikObject* Wrap(Object* object)
    {
        return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(object));
    }
    Material* NewMaterial()
    {
        Material* m = New<Material>();
        m_Assets.push_back(m);
        return m;
    }

    // A list of element class c holding n default elements in an array of capacity.
    static DravikObject* List(DravikClass* c, int32_t count, int32_t capacity)
    {
        DravikObject* list = dravik_list_new(c, capacity);
        auto* l = reinterpret_cast<CorlibList*>(list);
        // The array is replaced unless it already has the wanted length, so that elements can be
        // written straight into it.
        if (l->items == nullptr || dravik_array_length(l->items) < uint32_t(capacity))
            l->items = dravik_array_new(c, uint32_t(capacity));
        l->size = count;
        return list;
    }
    // A pointer into the list's current backing array, which may be longer than the list's size.
    // Fetch it again after a call that can replace the array.
    template<class T>
    static T* Items(DravikObject* list)
    {
        return dravik_array_data<T>(reinterpret_cast<CorlibList*>(list)->items);
    }
    static CorlibList& L(DravikObject* list) { return *reinterpret_cast<CorlibList*>(list); }

    std::vector<GameObject*> m_Roots;
    std::vector<Object*> m_Assets;
};

// The lists in the order the stream calls take them. A null member is passed on as a null
// argument, which the refusal test uses.
struct StreamLists
{
    DravikObject* verts;
    DravikObject* positions;
    DravikObject* colors;
    DravikObject* uv[4];
    DravikObject* normals;
    DravikObject* tangents;
    DravikObject* indices;
};
} // namespace

TEST_F(CanvasScriptTest, UIVertexRecordHasTheNativeLayoutAndDefaults)
{
    DravikClass* vertex = UIVertexClass();
    ASSERT_NE(vertex, nullptr);
    // Each offset is the sum of the sizes before it: two 12-byte vectors, a 4-byte colour at 24,
    // four 8-byte coordinates from 28 to 60, then the tangent.
    const std::pair<const char*, int> offsets[] = {{"position", 0}, {"normal", 12}, {"color", 24}, {"uv0", 28},
                                                   {"uv1", 36},     {"uv2", 44},    {"uv3", 52},   {"tangent", 60}};
    for (const auto& [name, offset] : offsets)
    {
        DravikField* field = dravik_class_get_field_from_name(vertex, name);
        ASSERT_NE(field, nullptr) << name;
        // The runtime's offsets include the object header, which a native vertex lacks, so its
        // size is subtracted.
        EXPECT_EQ(dravik_field_get_offset(field) - int(sizeof(DravikObject)), offset) << name;
    }
    // The static simple vertex equals the native default vertex, byte for byte.
    DravikField* simple = dravik_class_get_field_from_name(vertex, "simpleVert");
    ASSERT_NE(simple, nullptr);
    UIVertexScript value{};
    dravik_field_static_get_value(simple, &value);
    const UI::UIVertex native;
    // A byte comparison is possible because the script record has the same layout as the native
    // vertex, which the offsets above establish.
    EXPECT_EQ(0, std::memcmp(&value, &native, sizeof(native)));
}

TEST_F(CanvasScriptTest, CanvasMembersReachTheNativeCanvasAndUnregisteredCallsRaise)
{
    GameObject* top = NewUIObject("top");
    UI::Canvas* root = Add<UI::Canvas>(*top);
    // Both values are set on the root only and read back through the nested canvas below, which
    // shows that it answers with its root's values.
    root->SetScaleFactor(2.5f);
    root->SetReferencePixelsPerUnit(64);
    UI::Canvas* nested = Add<UI::Canvas>(*NewUIObject("nested", top));
    DravikClass* canvas = UIClass("Canvas");
    DravikObject* n = Wrap(nested);
    ASSERT_NE(n, nullptr);

    EXPECT_EQ(Call(canvas, "get_renderMode", n).Int(), root->GetRenderMode());
    EXPECT_FALSE(Call(canvas, "get_isRootCanvas", n).Bool());
    EXPECT_TRUE(Call(canvas, "get_isRootCanvas", Wrap(root)).Bool());
    // Compares object identity: the property has to return the root's existing wrapper.
    EXPECT_EQ(Call(canvas, "get_rootCanvas", n).result, Wrap(root));
    EXPECT_FLOAT_EQ(Call(canvas, "get_scaleFactor", n).Float(), 2.5f);
    EXPECT_FLOAT_EQ(Call(canvas, "get_referencePixelsPerUnit", n).Float(), 64.0f);
    // The static default materials are the canvas module's own, kept between calls.
    for (const auto& [method, material] : {std::pair{"GetDefaultCanvasMaterial", UI::GetDefaultUIMaterial()},
                                           std::pair{"GetETC1SupportedCanvasMaterial",
                                                     UI::GetETC1SupportedCanvasMaterial()}})
    {
        Outcome got = Call(canvas, method, nullptr);
        EXPECT_EQ(got.exception, nullptr) << method;
        EXPECT_EQ(got.result, Wrap(material)) << method;
        EXPECT_EQ(Call(canvas, method, nullptr).result, got.result) << method;
    }

    // The low 16 bits, sign kept.
    int32_t order = 40000;
    // 40000 is 0x9C40, whose top bit is set in 16 bits, so it reads back as 40000 - 65536 =
    // -25536.
    ASSERT_EQ(Call(canvas, "set_sortingOrder", Wrap(root), {&order}).exception, nullptr);
    EXPECT_EQ(root->GetOwnSortingOrder(), -25536);
    // Asked of the nested canvas, which reports the order of its root.
    EXPECT_EQ(Call(canvas, "get_sortingOrder", n).Int(), -25536);

    Outcome missing = Call(ProbeClass("Probe"), "CallUnregistered", nullptr);
    EXPECT_EQ(missing.ExceptionClass(), "System.MissingMethodException");
    // The message has to name the member, so that a missing registration can be found from the
    // exception alone.
    EXPECT_NE(missing.ExceptionMessage().find("VorlaEngine.Canvas::get_noSuchMember()"), std::string::npos);

    // A destroyed canvas behind the handle.
    DestroyObjectHighLevel(nested, true);
    // The script object outlives its native canvas. Using it must raise a script exception instead
    // of reaching freed memory.
    EXPECT_EQ(Call(canvas, "get_scaleFactor", n).ExceptionClass(), "System.NullReferenceException");
}

TEST_F(CanvasScriptTest, GroupAndRendererMembers)
{
    GameObject* top = NewUIObject("top");
    Add<UI::Canvas>(*top);
    GameObject* element = NewUIObject("element", top);
    UI::CanvasGroup* group = Add<UI::CanvasGroup>(*element);
    UI::CanvasRenderer* renderer = Add<UI::CanvasRenderer>(*element);
    DravikObject* g = Wrap(group);
    DravikObject* r = Wrap(renderer);
    DravikClass* groupClass = UIClass("CanvasGroup");
    DravikClass* rendererClass = UIClass("CanvasRenderer");

    float alpha = 0.25f;
    // Value types are passed as a pointer to the value, while object arguments further down are
    // passed as the object pointer itself.
    Call(groupClass, "set_alpha", g, {&alpha});
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.25f);
    // A group that doesn't block raycasts reports the location as not valid.
    group->SetBlocksRaycasts(false);
    Vector2f point(1, 2);
    EXPECT_FALSE(Call(groupClass, "IsRaycastLocationValid", g, {&point, nullptr}).Bool());

    ColorRGBAf colour(0.1f, 0.2f, 0.3f, 0.4f);
    Call(rendererClass, "SetColor", r, {&colour});
    EXPECT_EQ(renderer->GetColor(), colour);
    // A value type comes back boxed, so the result is unboxed before it is compared.
    EXPECT_EQ(*static_cast<ColorRGBAf*>(dravik_object_unbox(Call(rendererClass, "GetColor", r).result)), colour);

    // SetMaterial(material, texture) raises the count to at least one.
    Material* a = NewMaterial();
    Material* b = NewMaterial();
    struct Case
    {
        int before, after;
    };
    // From 0 the count is raised to 1 so that slot 0 exists; a count of 3 stays 3 and is not cut
    // down.
    for (const Case c : {Case{0, 1}, Case{3, 3}})
    {
        renderer->SetMaterialCount(c.before);
        // Two overloads take two arguments, so this one is picked by its texture parameter. The
        // null texture is accepted.
        Outcome set = CallWithSecond(rendererClass, "SetMaterial", "VorlaEngine.Texture", r, {Wrap(a), nullptr});
        ASSERT_EQ(set.exception, nullptr);
        EXPECT_EQ(renderer->GetMaterialCount(), c.after);
        EXPECT_EQ(renderer->GetMaterial(0), a);
        EXPECT_EQ(Call(rendererClass, "GetMaterial", r).result, Wrap(a));
    }
    int32_t one = 1;
    // Slot 1 exists because the last case above left the count at 3.
    CallWithSecond(rendererClass, "SetMaterial", "System.Int32", r, {Wrap(b), &one});
    EXPECT_EQ(Call(rendererClass, "GetMaterial", r, {&one}).result, Wrap(b));

    // A renderer outside every canvas has no depth.
    UI::CanvasRenderer* loose = Add<UI::CanvasRenderer>(*NewUIObject("loose"));
    EXPECT_EQ(Call(rendererClass, "get_absoluteDepth", Wrap(loose)).Int(), -1);
}

TEST_F(CanvasScriptTest, SubscribersOfAnotherDelegateTypeAreRefused)
{
    DravikClass* canvas = UIClass("Canvas");
    // The target method itself would be callable; only the delegate's class is wrong, so the
    // refusal rests on the type.
    DravikObject* other =
        dravik_delegate_new(ProbeClass("OtherHandler"), nullptr, dravik_class_get_method_from_name(ProbeClass("Probe"), "Handler", 0));
    EXPECT_EQ(Call(canvas, "add_willRenderCanvases", nullptr, {other}).ExceptionClass(), "System.InvalidCastException");
    // Nobody subscribed: sending does nothing.
    EXPECT_EQ(Call(canvas, "ForceUpdateCanvases", nullptr).exception, nullptr);
}

namespace
{
// Builds the nine attribute lists and the index list with their sizes set directly rather than by
// adding elements. That leaves each version at 0, so a test can tell from the version whether a
// call changed a list. The vertex list starts empty.
StreamLists NewStreamLists(int32_t count, int32_t capacity, int32_t indexCount)
{
    StreamLists s{};
    s.verts = dravik_list_new(UIVertexClass(), 0);
    auto list = [&](const char* name) {
        DravikClass* c = CoreValueClass(name);
        DravikObject* l = dravik_list_new(c, capacity);
        auto* cl = reinterpret_cast<CorlibList*>(l);
        // Guarantees the backing array's length, since the tests write elements by index without
        // going through the list.
        if (cl->items == nullptr || dravik_array_length(cl->items) < uint32_t(capacity))
            cl->items = dravik_array_new(c, uint32_t(capacity));
        cl->size = count;
        return l;
    };
    s.positions = list("Vector3");
    s.colors = list("Color32");
    // By reference, so that the new lists are stored in the struct.
    for (DravikObject*& uv : s.uv)
        uv = list("Vector2");
    s.normals = list("Vector3");
    s.tangents = list("Vector4");
    DravikClass* intClass = dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr));
    s.indices = dravik_list_new(intClass, indexCount);
    auto* il = reinterpret_cast<CorlibList*>(s.indices);
    if (il->items == nullptr || dravik_array_length(il->items) < uint32_t(indexCount))
        il->items = dravik_array_new(intClass, uint32_t(indexCount));
    il->size = indexCount;
    return s;
}

// Passes the lists in the fixed order of the stream methods. AddUIVertexStream takes no index
// list, so it is called with the nine others only.
Outcome Stream(const char* name, StreamLists& s, bool withIndices = true)
{
    DravikClass* renderer = UIClass("CanvasRenderer");
    if (!withIndices)
        return Call(renderer, name, nullptr,
                    {s.verts, s.positions, s.colors, s.uv[0], s.uv[1], s.uv[2], s.uv[3], s.normals, s.tangents});
    return Call(renderer, name, nullptr,
                {s.verts, s.positions, s.colors, s.uv[0], s.uv[1], s.uv[2], s.uv[3], s.normals, s.tangents, s.indices});
}
} // namespace

TEST_F(CanvasScriptTest, CreateUIVertexStreamUnsharesVerticesAndRefusesBadIndicesAndNullLists)
{
    StreamLists s = NewStreamLists(4, 4, 6);
    for (int k = 0; k < 4; ++k)
    {
        // Each element encodes its vertex number, and the texture coordinates their channel as
        // well, so a value taken from the wrong element or list shows up.
        Items<Vector3f>(s.positions)[k] = Vector3f(float(k), 10.0f + k, 0);
        Items<ColorRGBA32>(s.colors)[k] = ColorRGBA32(uint8_t(k), 0, 0, 255);
        for (int u = 0; u < 4; ++u)
            Items<Vector2f>(s.uv[u])[k] = Vector2f(float(u), float(k));
        Items<Vector3f>(s.normals)[k] = Vector3f(0, 0, float(-k));
        Items<Vector4f>(s.tangents)[k] = Vector4f(float(k), 0, 0, -1);
    }
    // A quad as two triangles. Vertices 0 and 2 are used twice, so four source vertices become
    // six.
    const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(Items<int32_t>(s.indices), indices, sizeof(indices));

    ASSERT_EQ(Stream("CreateUIVertexStream", s).exception, nullptr);
    ASSERT_EQ(L(s.verts).size, 6);
    // The version rises once for the whole call, not once per vertex.
    EXPECT_EQ(L(s.verts).version, 1);
    const UI::UIVertex* v = Items<UI::UIVertex>(s.verts);
    for (int j = 0; j < 6; ++j)
    {
        // Output vertex j is a full copy of source vertex indices[j]: j = 4 takes vertex 3, with
        // position (3, 13, 0).
        const int k = indices[j];
        EXPECT_EQ(v[j].position, Vector3f(float(k), 10.0f + k, 0)) << j;
        EXPECT_EQ(v[j].color, ColorRGBA32(uint8_t(k), 0, 0, 255)) << j;
        EXPECT_EQ(v[j].uv3, Vector2f(3, float(k))) << j;
        EXPECT_EQ(v[j].normal, Vector3f(0, 0, float(-k))) << j;
        EXPECT_EQ(v[j].tangent, Vector4f(float(k), 0, 0, -1)) << j;
    }

    // An index not below one list's count, or a null list: refused, nothing changed.
    L(s.uv[2]).size = 3;
    Outcome tooFar = Stream("CreateUIVertexStream", s);
    EXPECT_EQ(tooFar.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(L(s.verts).size, 6);
    EXPECT_EQ(L(s.verts).version, 1);
    // Put back so that the null list is the only reason for the next refusals.
    L(s.uv[2]).size = 4;
    s.normals = nullptr;
    EXPECT_EQ(Stream("CreateUIVertexStream", s).ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(Stream("SplitUIVertexStreams", s).ExceptionClass(), "System.ArgumentException");
    // Still 0: creating only reads the positions, and the refused split stopped before writing
    // them.
    EXPECT_EQ(L(s.positions).version, 0);
    EXPECT_EQ(L(s.verts).version, 1);
}

TEST_F(CanvasScriptTest, SplittingKeepsLargeEnoughArraysAndNumbersTheIndices)
{
    StreamLists s = NewStreamLists(10, 10, 10);
    // A marker value that shows later which elements the split has written.
    for (int k = 0; k < 10; ++k)
        Items<Vector3f>(s.positions)[k] = Vector3f(-1, -1, -1);
    // Held so that the array after the split can be compared by identity.
    DravikArray* kept = L(s.positions).items;
    DravikArray* vertices = dravik_array_new(UIVertexClass(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Gives each vertex the native defaults, on which the tangent and colour checks below
        // depend; only the position differs.
        dravik_array_data<UI::UIVertex>(vertices)[i] = UI::UIVertex();
        dravik_array_data<UI::UIVertex>(vertices)[i].position = Vector3f(float(i), 0, 0);
    }
    // The vertex list was made with no room, so its array and size are set by hand; both are
    // needed.
    L(s.verts).items = vertices;
    L(s.verts).size = 4;

    ASSERT_EQ(Stream("SplitUIVertexStreams", s).exception, nullptr);
    // Ten places are enough for four vertices, so the array is reused and only the size shrinks.
    EXPECT_EQ(L(s.positions).items, kept);
    EXPECT_EQ(L(s.positions).size, 4);
    EXPECT_EQ(L(s.positions).version, 1);
    EXPECT_EQ(Items<Vector3f>(s.positions)[3], Vector3f(3, 0, 0));
    // Elements beyond the new size are left as they were.
    EXPECT_EQ(Items<Vector3f>(s.positions)[4], Vector3f(-1, -1, -1));
    EXPECT_EQ(Items<Vector4f>(s.tangents)[2], Vector4f(1, 0, 0, -1));
    EXPECT_EQ(L(s.indices).size, 4);
    // Splitting numbers the vertices in order, 0 to 3, and shares none of them.
    EXPECT_EQ(Items<int32_t>(s.indices)[3], 3);

    // Too small an array is replaced by one of exactly the count.
    StreamLists small = NewStreamLists(0, 2, 0);
    small.verts = s.verts;
    ASSERT_EQ(Stream("AddUIVertexStream", small, false).exception, nullptr);
    EXPECT_EQ(dravik_array_length(L(small.colors).items), 4u);
    EXPECT_EQ(Items<ColorRGBA32>(small.colors)[1], ColorRGBA32(255, 255, 255, 255));
    // The index list isn't passed to this call and stays empty.
    EXPECT_EQ(L(small.indices).size, 0);
}
