// The world rich text on its renderer: woken with a mesh filter and a mesh
// renderer that draws its mesh, rebuilt once at the first camera pre-cull
// after a change (later cameras find nothing), gone from the update
// manager's queues and from its mesh filter while disabled, sorted by its
// renderer without a relayout, its distance-field scale following the raw
// lossy scale, its extra materials on children with mesh renderers, and its
// own masking keywords.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/SubMesh.h"
#include "Scripts/RichText/Text/UpdateManager.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <map>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Layout counts keyed by the text's address. CountedLayout fills the map, tests clear it after
// setup so that a count starts at zero, and TearDown clears it because a later text may get the
// same address. Reading a text that was not laid out through operator[] adds an entry of 0, which
// is what the "no layout" checks compare with.
std::map<const void*, int32_t> s_Layouts;
// Whether auto-sizing was on, and the font size, when the text was last laid out.
std::map<const void*, bool> s_AutoSizingAtLayout;
// Holds the size the layout started from, not the one it ended with, because CountedLayout stores
// it before the real layout runs.
std::map<const void*, float> s_SizeAtLayout;

// Stands in for GenerateTextMesh on the test class: it notes the count and the sizing state at
// entry, then runs the real layout, so the text behaves as usual while tests can see how often and
// with what settings it was laid out.
void CountedLayout(TextScript* text)
{
    ++s_Layouts[text];
    s_AutoSizingAtLayout[text] = text->m_enableAutoSizing;
    s_SizeAtLayout[text] = text->m_fontSize;
    // The method is looked up on the base class and not on the text's own class. A lookup on the
    // text's class would find this override again, and the call would recurse without end.
    dravik_runtime_invoke(dravik_class_get_method_from_name(ScrivaneClass(), "GenerateTextMesh", 0), text, nullptr, nullptr);
}

// The flags name a protected virtual method and hold no new-slot flag, so the method takes over
// the base class's slot. With a slot of its own, calls made through the base class would bypass
// the counter.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kCountingMethods[] = {
    {"GenerateTextMesh", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountedLayout>},
};
// The subclass adds no fields: its instance size is that of ScrivaneScript, so a created object
// can be used as a ScrivaneScript throughout the tests.
const DravikClassDefinition kCountingClasses[] = {
    {"RichTextComponentTests", "CountingWorldText", "Scrivo.Scrivane", kDravikClassPublic, sizeof(ScrivaneScript), {}, kCountingMethods},
};

// Returns null when the test image is not loaded or refuses the classes; otherwise it finds the
// counting class by name.
DravikClass* CountingWorldClass()
{
    // The static makes the registration run once per process, however many tests ask for the
    // class. A failed first attempt is kept as well: the null image stays and later calls don't
    // retry.
    static DravikImage* const image = [] {
        DravikImage* loaded = dravik_image_loaded("RichTextLayoutTests.dll");
        return loaded != nullptr && dravik_image_add_classes(loaded, kCountingClasses) ? loaded : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "RichTextComponentTests", "CountingWorldText") : nullptr;
}

// Goes from a script object to the native object behind it through m_CachedPtr. The void pointer
// is cast straight to ObjectScript, so it has to point at an object whose layout begins with one.
// A null script gives null without being read.
template<class T>
T* Native(void* script)
{
    return script != nullptr ? dynamic_pptr_cast<T>(static_cast<ObjectScript*>(script)->m_CachedPtr) : nullptr;
}

// Fixture for the world text. On top of the component fixture it supplies a tag manager when there
// is none, a clipping shader, fallback fonts, and short ways to the text's mesh, filter and
// queues. What it creates itself it also destroys in TearDown.
struct WorldText : ComponentTest
{
    std::vector<SCV_FontAsset*> fonts;
    // The settings get a pointer to this array, not a copy of it, so TearDown has to take that
    // pointer back before the fixture goes.
    dynamic_array<SCV_FontAsset*> fallbacks{kMemRichText};
    // Set when this fixture made the tag manager, and null when one already existed. It serves as
    // the ownership mark: TearDown destroys the manager, and AddFrontSortingLayer replaces its
    // layers, only when this is set.
    TagManager* tags = nullptr;
    // Instance IDs instead of pointers, so that a shader already gone by TearDown is looked up,
    // not found and skipped.
    std::vector<int32_t> shaders;

    // Sorting layers go through the player's tag manager.
    void SetUp() override
    {
        ComponentTest::SetUp();
        // An existing manager is left in place; tests that need a layer of their own then stop at
        // AddFrontSortingLayer, which returns false.
        if (GetTagManagerPtr() == nullptr)
        {
            tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemManager, kCreateObjectDefault));
            tags->Reset();
            SetManagerPtrInContext(kTagManager, tags);
        }
    }

    void TearDown() override
    {
        // The order matters from here on. The settings let go of the fallback list first, then the
        // fallback copies are released, then the base fixture is torn down, and after that the
        // shaders, fonts and tag manager go, so they still exist while the earlier steps run.
        settings.fallbackFontAssets = nullptr;
        // Every fallback copy goes, whatever its count.
        MaterialManagerStatics& manager = SCV_MaterialManager::State();
        void* key = nullptr;
        void* value = nullptr;
        // The cursor starts at 0 and each call returns the one for the next step, with -1 as the
        // end. The value comes back as the address of the slot holding the entry pointer, hence
        // the double indirection below.
        for (int32_t c = dravik_dictionary_next(manager.m_fallbackMaterials, 0, &key, &value); c != -1;
             c = dravik_dictionary_next(manager.m_fallbackMaterials, c, &key, &value))
        {
            auto* entry = *static_cast<FallbackMaterialScript**>(value);
            // The count is forced to 0 because a test can end with references still held. Entries
            // are just collected here; the cleanup runs after the loop, so the dictionary isn't
            // changed while it is being walked.
            entry->count = 0;
            dravik_list_add(manager.m_fallbackCleanupList, entry);
        }
        SCV_MaterialManager::CleanupFallbackMaterials();
        ComponentTest::TearDown();
        for (int32_t id : shaders)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        for (SCV_FontAsset* font : fonts)
            delete font;
        // The keys are addresses of texts from the finished test. Left in place, they could give a
        // new text at the same address a count it didn't earn.
        s_Layouts.clear();
        s_AutoSizingAtLayout.clear();
        s_SizeAtLayout.clear();
        if (tags != nullptr)
            DestroySingleObject(tags);
    }

    // A shader that declares the clip rectangle, as the masking shaders do.
    Shader* ClippingShader()
    {
        // Builds a named shader whose one added property is the clip rectangle, so a material
        // using it answers HasProperty for that name.
        // MaskingOnAndOffSetsTheKeywordsOfAClippingMaterialOnly relies on this to tell a clipping
        // material from a plain one.
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/Clipping";
        Lumaq::SerializedProperty rect;
        rect.m_Name = UI::kMaskRect;
        rect.m_Type = 1;   // vector
        parsed.m_PropInfo.m_Props.push_back(rect);
        // Comes after the property has been added to the parsed form, so the build works from a
        // description that already has the rectangle.
        BuildTwoStageTestShader(*shader);
        shaders.push_back(shader->GetInstanceID());
        return shader;
    }

    // A sorting layer of the player's own list besides the default one.
    static constexpr int32_t kFrontLayer = 7;
    // Replaces the layer list with Default (0) and Front (7). Callers assert the result, because
    // without the new layer their layer checks would have nothing to refer to.
    bool AddFrontSortingLayer()
    {
        // A manager that this fixture didn't create keeps its layers; changing them here would
        // reach beyond the test, as TearDown doesn't put them back.
        if (tags == nullptr)
            return false;
        dynamic_array<SortingLayerEntry> layers;
        // The first element spells out the pair type because the list's element type is deduced
        // from it; the second can then be written as bare braces.
        for (auto [name, id] : {std::pair<const char*, uint32_t>{"Default", 0}, {"Front", kFrontLayer}})
        {
            SortingLayerEntry entry;
            entry.name = name;
            entry.uniqueID = id;
            layers.push_back(entry);
        }
        tags->ApplyStoredData(nullptr, nullptr, &layers);
        return true;
    }

    // Uses the counting class, so each text made here reports its layouts to s_Layouts.
    ScrivaneScript* NewWorldText(const char16_t* content) { return NewWorldComponent(content, &TestFont(), CountingWorldClass()); }
    // The length is passed along with the characters, so the view needs no terminator and an empty
    // view gives an empty string.
    static void SetText(ScrivaneScript* t, const std::u16string_view content)
    {
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
    }
    // Returns a reference to the text's live layout state, so a later call shows the result of the
    // latest layout without anything being copied.
    static SCV_TextInfo& Info(ScrivaneScript* t) { return TextStateOf(&t->base)->textInfo; }
    // Asks the update manager's lookup table, keyed by instance ID, and ignores the value found.
    // GraphicQueueLength counts the rebuild list instead; the disabling test checks both, since an
    // entry left in one of them would otherwise go unnoticed.
    static bool QueuedForGraphics(ScrivaneScript* t)
    {
        int32_t id = GetInstanceID(reinterpret_cast<ObjectScript*>(t));
        int32_t found = 0;
        return dravik_dictionary_try_get(SCV_UpdateManager::instance()->m_GraphicQueueLookup, &id, &found);
    }
    static int32_t GraphicQueueLength() { return dravik_list_count(SCV_UpdateManager::instance()->m_GraphicRebuildQueue); }
    // Goes through the managed enabled property, declared on Behaviour, and not through a field,
    // so the enabling and disabling work that the tests look at takes place.
    static void SetEnabled(ScrivaneScript* t, bool enabled)
    {
        DravikClass* behaviour = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Behaviour");
        UITests::Call(behaviour, "set_enabled", t, {&enabled});
    }
    static MeshFilter* Filter(ScrivaneScript* t) { return Native<MeshFilter>(t->m_meshFilter); }
    static Mesh* OwnMesh(ScrivaneScript* t) { return Native<Mesh>(t->base.m_mesh); }
    // Dereferences the native component without a check, so the component must still be alive.
    // Tests that destroy a child take what they need from it beforehand.
    static GameObject& ObjectOf(void* component) { return Native<Vorla::Component>(component)->GetGameObject(); }

    // A global fallback font holding only the code, on an atlas and material of its own.
    SCV_FontAsset* FallbackFont(int32_t code, const char* materialName)
    {
        // The glyph is registered under the given code, so a text with that character has to leave
        // its own font for this one. The font is a plain heap object owned by the fonts list and
        // deleted in TearDown.
        auto* font = new SCV_FontAsset();
        fonts.push_back(font);
        FaceInfo face;
        face.pointSize = 10;
        face.scale = 1;
        face.lineHeight = 12;
        face.ascender = 8;
        face.descender = -2;
        font->AddFaceInfo(face);
        font->AddKerningInfo(KerningTable());
        SCV_Glyph g;
        g.id = code;
        g.width = 8;
        g.height = 10;
        g.yOffset = 8;
        g.xAdvance = 10;
        g.scale = 1;
        font->AddGlyphInfo(&g, 1);
        font->ReadFontDefinition();
        Material* material = NewPlainMaterial(materialName);
        // The separate atlas and material are what make a fallback glyph need a second material
        // entry, and with it a child object.
        material->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
        font->material = material;
        fallbacks.push_back(font);
        // Pointing at the array again on each call is harmless: its address stays the same even
        // when adding a font moves the elements.
        settings.fallbackFontAssets = &fallbacks;
        return font;
    }
};

// Checks the whole chain after waking: text, filter and renderer refer to one mesh, compared by
// instance ID, and the vertices in that mesh are those of the layout.
TEST_F(WorldText, AwakeGivesAMeshFilterAndAMeshRendererThatDrawTheTextsMeshWithTheFontMaterial)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->base.m_isAwake);
    GameObject& go = ObjectOf(t);
    auto* renderer = go.QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(Filter(t), nullptr);
    Mesh* mesh = OwnMesh(t);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Filter(t)->GetSharedMesh().GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), mesh->GetInstanceID()) << "the filter hands its mesh to the renderer";
    ASSERT_GE(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), Native<Material>(t->base.m_sharedMaterial)->GetInstanceID());
    // Three glyph quads, uploaded into the mesh the renderer draws.
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 12);
    EXPECT_EQ(Info(t).meshInfo[0].mesh, mesh);
    // At least 12 and not exactly 12: the three quads need 3 x 4 vertices, but the mesh may hold
    // more than the current text uses.
    ASSERT_GE(mesh->GetVertexCount(), 12u);
    const Vector3f first = *mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    EXPECT_EQ(first, Info(t).meshInfo[0].vertices[0]);
    EXPECT_EQ(UITests::Call(ScrivaneClass(), "get_textContainer", t).result, nullptr);
}

// Children stored with the text are taken back on waking, active ones in
// hierarchy order from entry 1.
TEST_F(WorldText, WakingAdoptsTheActiveSubMeshChildrenInHierarchyOrder)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    GameObject& first = UITests::NewUIObject("first", &ObjectOf(t));
    // Nested one level below the first child, so the test tells a walk through the whole hierarchy
    // from one over direct children. Walking parents before their children gives first, then
    // nested.
    GameObject& nested = UITests::NewUIObject("nested", &first);
    GameObject& hidden = UITests::NewUIObject("hidden", &ObjectOf(t));
    DravikObject* a = UITests::AddScript(first, SubMeshClass());
    DravikObject* b = UITests::AddScript(nested, SubMeshClass());
    UITests::AddScript(hidden, SubMeshClass());
    // Deactivated before Awake runs, so the third script exists but must not get an entry.
    hidden.Deactivate(kNormalDeactivate);
    // The text was already woken when it was created, at which point it had no children. Awake is
    // therefore called again by hand, now that the children are there.
    UITests::Call(ScrivaneClass(), "Awake", t);
    EXPECT_EQ(reinterpret_cast<DravikObject*>(ScrivaneSubObject(t, 1)), a);
    EXPECT_EQ(reinterpret_cast<DravikObject*>(ScrivaneSubObject(t, 2)), b);
    EXPECT_EQ(ScrivaneSubObject(t, 3), nullptr) << "an inactive child is left out";
}

TEST_F(WorldText, AChangedTextIsLaidOutOnceAtTheFirstCamerasPreCull)
{
    ScrivaneScript* t = NewWorldText(u"start");
    ASSERT_NE(t, nullptr);
    // Drops what was counted while the text was being created, so the figures below belong to the
    // two setters and the pre-culls.
    s_Layouts.clear();
    SetText(t, u"first");
    // A second change while the text is still queued: it has to replace the content without adding
    // a second queue entry. Its seven characters explain the numbers below, 7 x 4 = 28 vertices.
    SetText(t, u"second!");
    EXPECT_EQ(GraphicQueueLength(), 1) << "registered once";
    EXPECT_EQ(s_Layouts[t], 0) << "setters never lay out";
    PreCull();   // the first camera
    EXPECT_EQ(s_Layouts[t], 1);
    EXPECT_EQ(Info(t).characterCount, 7);
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 28) << "the new text is in the mesh this camera draws";
    EXPECT_GE(OwnMesh(t)->GetVertexCount(), 28u);
    EXPECT_FALSE(QueuedForGraphics(t));
    // The first pre-cull took the text out of the queue, so this one has nothing to rebuild and
    // the count stays at 1.
    PreCull();   // a second camera in the same frame
    EXPECT_EQ(s_Layouts[t], 1);
    // The next change registers again.
    SetText(t, u"third");
    EXPECT_TRUE(QueuedForGraphics(t));
    PreCull();
    EXPECT_EQ(s_Layouts[t], 2);
}

TEST_F(WorldText, AnEmptiedTextLeavesNoGlyphInTheDrawnMesh)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Info(t).meshInfo[0].vertexCount, 12);
    SetText(t, u"");
    PreCull();
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 0);
    Mesh* mesh = OwnMesh(t);
    // The mesh keeps its vertices after the text is emptied. Without this check the loop below
    // could pass by looping over nothing.
    ASSERT_GT(mesh->GetVertexCount(), 0u);
    // Collapsing the vertices to the origin is how old glyphs disappear: a quad whose corners
    // coincide covers no area.
    for (auto v = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
         v != mesh->GetChannelEnd<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3); ++v)
        EXPECT_EQ(*v, Vector3f(0.0f, 0.0f, 0.0f));
}

// The flag queues the text for the layout phase of the next pre-cull, which
// gives the rectangle the size the text takes without limits.
TEST_F(WorldText, WithTheAutoSizeFlagThePreCullSizesTheRectangleToTheUnlimitedPreferredSize)
{
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    // A start size of 5 x 5 is too small for the text in both directions, so reaching 40 across
    // shows that the old rectangle didn't limit the measurement.
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {5.0f, 5.0f});
    SetText(t, u"abcd");
    bool on = true;
    TextSetProperty(&t->base, "set_autoSizeTextContainer", &on);
    PreCull();
    const Vector2Script size = RectTransformGetSizeDelta(TextRectTransform(&t->base));
    // 4 x 10 = 40, with a small tolerance for rounding. The height is just required to have grown
    // past its start value of 5.
    EXPECT_NEAR(size.x, 40.0f, 0.05f) << "four glyphs of ten units";
    EXPECT_GT(size.y, 5.0f);
}

TEST_F(WorldText, DisablingLeavesTheQueuesAndTheMeshFilterEmptyAndEnablingRestoresBoth)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    // Written straight to the field so that the setter below sees a change from false to true,
    // whatever the default was.
    t->base.m_autoSizeTextContainer = false;
    bool on = true;
    TextSetProperty(&t->base, "set_autoSizeTextContainer", &on);   // also queues it for layout
    SetText(t, u"abcd");
    ASSERT_TRUE(QueuedForGraphics(t));
    // Makes sure that both queues hold the text before it is disabled; otherwise finding them
    // empty afterwards would prove nothing.
    ASSERT_EQ(dravik_list_count(SCV_UpdateManager::instance()->m_LayoutRebuildQueue), 1);
    s_Layouts.clear();
    SetEnabled(t, false);
    EXPECT_FALSE(QueuedForGraphics(t));
    EXPECT_EQ(GraphicQueueLength(), 0);
    EXPECT_EQ(dravik_list_count(SCV_UpdateManager::instance()->m_LayoutRebuildQueue), 0);
    // An instance ID of 0 stands for no mesh. The renderer is checked as well, since it received
    // its mesh from the filter and has to lose it along with the filter.
    EXPECT_EQ(Filter(t)->GetSharedMesh().GetInstanceID(), 0);
    EXPECT_EQ(ObjectOf(t).QueryComponent<MeshRenderer>()->GetSharedMesh().GetInstanceID(), 0) << "nothing left to draw";
    PreCull();
    EXPECT_EQ(s_Layouts[t], 0);

    // Enabling has to queue the text again by itself, as no setter is called from here on. The
    // "abcd" set before disabling is then laid out at last: 4 x 4 = 16 vertices.
    SetEnabled(t, true);
    EXPECT_EQ(Filter(t)->GetSharedMesh().GetInstanceID(), OwnMesh(t)->GetInstanceID());
    EXPECT_TRUE(QueuedForGraphics(t));
    PreCull();
    EXPECT_EQ(s_Layouts[t], 1);
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 16);
}

TEST_F(WorldText, SortingOrderAndLayerReachTheRendererAtOnceWithoutARelayout)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    s_Layouts.clear();
    auto* renderer = ObjectOf(t).QueryComponent<MeshRenderer>();
    // The script side takes a 32-bit order while the expected renderer value is 16-bit. The cases
    // stay within the smaller type and go up to its largest value, 32767, so both sides must
    // agree.
    struct Case
    {
        int32_t order;
        int16_t stored;
    };
    for (const Case& c : {Case{7, 7}, Case{-3, -3}, Case{32767, 32767}})
    {
        // Arguments are passed by address, so the constant case value is copied into a variable
        // first.
        int32_t order = c.order;
        UITests::Call(ScrivaneClass(), "set_sortingOrder", t, {&order});
        EXPECT_EQ(renderer->GetSortingOrder(), c.stored);
        DravikObject* read = UITests::Call(ScrivaneClass(), "get_sortingOrder", t).result;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(read)), c.order);
    }
    ASSERT_TRUE(AddFrontSortingLayer());
    int32_t front = kFrontLayer;
    UITests::Call(ScrivaneClass(), "set_sortingLayerID", t, {&front});
    EXPECT_EQ(renderer->GetSortingLayerID(), 7);
    DravikObject* layer = UITests::Call(ScrivaneClass(), "get_sortingLayerID", t).result;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(layer)), 7);
    // Sorting belongs to the renderer alone: the text is neither queued nor marked as changed, and
    // the pre-cull that follows finds no work.
    EXPECT_FALSE(QueuedForGraphics(t));
    EXPECT_FALSE(t->base.m_havePropertiesChanged);
    PreCull();
    EXPECT_EQ(s_Layouts[t], 0);
}

TEST_F(WorldText, ALossyScaleChangeRewritesTheRawScaleIntoTheSecondCoordinatesZeroIncluded)
{
    ScrivaneScript* t = NewWorldText(u"ab");
    ASSERT_NE(t, nullptr);
    // The scale the layout stored for the first character. The second coordinate must be this
    // value times the transform's lossy scale, so a scale of 0.5 halves it and a scale of 0 gives
    // exactly 0.
    const float recordScale = Info(t).characterInfo[0].scale;
    ASSERT_GT(recordScale, 0.0f);
    auto* transform = GetTransform(reinterpret_cast<ComponentScript*>(t));
    s_Layouts.clear();
    // Every expected value is worked out from the stored character scale and not from the value
    // before it, so errors can't add up from step to step. Zero is included because it must be
    // written like other scales and not be skipped or replaced.
    for (float scale : {2.0f, 0.5f, 0.0f})
    {
        SCOPED_TRACE(scale);
        Vector3Script local{1.0f, scale, 1.0f};
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", reinterpret_cast<DravikObject*>(transform), &local);
        // Called by hand in place of a frame. The scale it handled is kept in
        // m_previousLossyScaleY, which the last check of the loop reads.
        UITests::Call(ScrivaneClass(), "LateUpdate", t);
        const SCV_MeshInfo& mesh = Info(t).meshInfo[0];
        // Two glyphs of four vertices each make the 8 vertices checked, first in the layout's
        // buffer and then in the mesh itself.
        for (int32_t v = 0; v < 8; ++v)
            EXPECT_FLOAT_EQ(mesh.uvs2[v].y, scale * recordScale) << "vertex " << v;
        // The mesh the renderer draws holds them too.
        auto uv = OwnMesh(t)->GetChannelBegin<Vector2f>(kShaderChannelTexCoord1, kVertexFormatFloat, 2);
        for (int32_t v = 0; v < 8; ++v, ++uv)
            EXPECT_FLOAT_EQ((*uv).y, scale * recordScale) << "mesh vertex " << v;
        EXPECT_FLOAT_EQ(t->m_previousLossyScaleY, scale);
    }
    EXPECT_EQ(s_Layouts[t], 0) << "no layout for a scale change";
}

TEST_F(WorldText, AFallbackGlyphGetsAChildAtTheTextsOriginWithTheTextsLayerSortingAndItsOwnMesh)
{
    SCV_FontAsset* omega = FallbackFont(0x3A9, "Omega face");
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    int32_t order = 5;
    // Order, sorting layer and object layer are all set while the text still has no child, so the
    // child has to pick them up from the text when it is made.
    UITests::Call(ScrivaneClass(), "set_sortingOrder", t, {&order});
    ASSERT_TRUE(AddFrontSortingLayer());
    int32_t front = kFrontLayer;
    UITests::Call(ScrivaneClass(), "set_sortingLayerID", t, {&front});
    ObjectOf(t).SetLayer(3);
    // The middle character exists in the fallback font alone. The two letters stay in entry 0 with
    // 2 x 4 = 8 vertices, and the fallback glyph goes to entry 1 with 4.
    SetText(t, u"a\u03A9b");
    PreCull();
    ASSERT_EQ(Info(t).materialCount, 2);
    SubMeshScript* sub = ScrivaneSubObject(t, 1);
    ASSERT_NE(sub, nullptr);
    GameObject& child = ObjectOf(sub);
    EXPECT_EQ(std::string(child.GetName()), std::string(kSubMeshPrefix) + omega->material->GetName() + kSubMeshSuffix);
    Transform* transform = child.QueryComponent<Transform>();
    EXPECT_EQ(transform->GetParent(), ObjectOf(t).QueryComponent<Transform>());
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(child.GetLayer(), 3);
    auto* renderer = child.QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSortingOrder(), 5);
    EXPECT_EQ(renderer->GetSortingLayerID(), kFrontLayer);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), omega->material->GetInstanceID());
    Mesh* childMesh = Native<Mesh>(sub->m_mesh);
    ASSERT_NE(childMesh, nullptr);
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), childMesh->GetInstanceID());
    // The layout buffer and the child refer to the same mesh, so the layout writes straight into
    // what the child's renderer draws.
    EXPECT_EQ(Info(t).meshInfo[1].mesh, childMesh);
    EXPECT_EQ(Info(t).meshInfo[1].vertexCount, 4);
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 8);

    // Disabling the text detaches the child's mesh as well; a text needing one material empties the child's.
    SetEnabled(t, false);
    EXPECT_EQ(child.QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), 0);
    SetEnabled(t, true);
    EXPECT_EQ(child.QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), childMesh->GetInstanceID());
    // No character needs the fallback font now, so entry 1 drops to 0 vertices while its child
    // object stays.
    SetText(t, u"ab");
    PreCull();
    EXPECT_EQ(Info(t).meshInfo[1].vertexCount, 0);
    EXPECT_EQ(ScrivaneSubObject(t, 1), sub) << "kept for reuse";
}

TEST_F(WorldText, MaskTypesSetTheSoftAndHardKeywordsOfTheSharedMaterial)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    Material* material = Native<Material>(t->base.m_sharedMaterial);
    ASSERT_NE(material, nullptr);
    struct Case
    {
        int32_t type;
        bool soft, hard;
    };
    // The unknown type 7 comes after type 0, which has cleared both keywords, so "changes nothing"
    // shows up here as both staying off.
    const Case cases[] = {{2, true, false}, {1, false, true}, {0, false, false}, {7, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Switched on again before each case: the known types have to clear the texture keyword,
        // and the unknown one has to leave it on. That is the difference the last check of the
        // loop looks for.
        material->EnableKeyword(UI::kMaskTextureKeyword);
        int32_t type = c.type;
        UITests::Call(ScrivaneClass(), "set_maskType", t, {&type});
        // The field takes the unknown type as well, even though the keywords ignore it.
        EXPECT_EQ(t->m_maskType, c.type);
        EXPECT_EQ(material->IsKeywordEnabled(UI::kMaskSoftKeyword), c.soft);
        EXPECT_EQ(material->IsKeywordEnabled(UI::kMaskHardKeyword), c.hard);
        EXPECT_EQ(material->IsKeywordEnabled(UI::kMaskTextureKeyword), c.type == 7) << "an unknown type changes nothing";
    }
}

TEST_F(WorldText, AVerticalLayoutQueryLaysOutAtTheCurrentSizeAndRestoresAutoSizing)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    TextScript* text = &t->base;
    text->m_enableAutoSizing = true;
    // The size sits well inside the range of 2 to 50, so a size search would be free to pick
    // another one. Still finding 10 after the query shows that no search took place.
    text->m_fontSize = 10.0f;
    text->m_fontSizeMin = 2.0f;
    text->m_fontSizeMax = 50.0f;
    text->m_isCalculateSizeRequired = true;
    s_Layouts.clear();
    UITests::Call(ScrivaneClass(), "CalculateLayoutInputVertical", t);
    EXPECT_EQ(s_Layouts[t], 1);
    // Read from the record made at layout entry, because by now the flag on the text has been
    // switched back on.
    EXPECT_FALSE(s_AutoSizingAtLayout[t]) << "laid out with auto-sizing off";
    EXPECT_TRUE(text->m_enableAutoSizing);
    EXPECT_FLOAT_EQ(Info(t).characterInfo[0].pointSize, 10.0f) << "laid out without the size search";
    EXPECT_FALSE(text->m_isCalculateSizeRequired);
    // The query laid the text out for measuring, so the text must stay dirty for its next real
    // rebuild, and the render mode must be back at its normal value.
    EXPECT_TRUE(text->m_isLayoutDirty);
    EXPECT_EQ(text->m_renderMode, kTextRenderAll);
}
} // namespace

namespace
{
// A material without a native object gives -1, a value that none of the tests expect, so a missing
// material fails the comparison instead of crashing.
float FloatOf(ObjectScript* material, const char* name)
{
    Material* native = Native<Material>(material);
    return native != nullptr ? native->GetFloat(Lumaq::FastPropertyName(name)) : -1.0f;
}

// Reads the shared material, in contrast to RendererMaterial, through which the tests reach the
// renderer's own instance.
ObjectScript* RendererShared(ScrivaneScript* t)
{
    return reinterpret_cast<ObjectScript*>(RendererSharedMaterial(t->m_renderer));
}

TEST_F(WorldText, LoadingReplacesARendererMaterialOfAnotherAtlasWithTheFontsMaterialAtDepthTestFour)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    ObjectScript* fontMaterial = t->base.m_fontAsset->asset.material;
    Material* other = NewPlainMaterial("Other atlas");
    // The different main texture is what marks this material as foreign to the font; the name
    // plays no part in the checks.
    other->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
    auto* otherScript = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(other));
    RendererSetSharedMaterial(t->m_renderer, reinterpret_cast<MaterialScript*>(otherScript));
    // The text and its renderer are both given the foreign material, so the test shows that
    // UpdateFontAsset replaces it in both places.
    t->base.m_sharedMaterial = otherScript;
    UITests::Call(ScrivaneClass(), "UpdateFontAsset", t);
    EXPECT_EQ(GetInstanceID(RendererShared(t)), GetInstanceID(fontMaterial));
    EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(fontMaterial));
    EXPECT_FLOAT_EQ(FloatOf(fontMaterial, UI::kZTestMode), 4.0f);
}

TEST_F(WorldText, AFontWithoutAMaterialLeavesTheRenderersMaterialWithAWarning)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    // Kept so that the font can get its material back further down.
    ObjectScript* fontMaterial = t->base.m_fontAsset->asset.material;
    Material* other = NewPlainMaterial("Other atlas");
    other->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
    auto* otherScript = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(other));
    RendererSetSharedMaterial(t->m_renderer, reinterpret_cast<MaterialScript*>(otherScript));
    t->base.m_fontAsset->asset.material = nullptr;
    LogCapture log;
    UITests::Call(ScrivaneClass(), "UpdateFontAsset", t);
    // Put back right after the call and before the assertions, since a failing ASSERT leaves the
    // test at once and would skip a later restore.
    t->base.m_fontAsset->asset.material = fontMaterial;
    ASSERT_NE(RendererShared(t), nullptr);
    ASSERT_NE(t->base.m_sharedMaterial, nullptr);
    EXPECT_EQ(GetInstanceID(RendererShared(t)), GetInstanceID(otherScript));
    EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(otherScript));
    // The warning consists of three fixed parts with the font's name and the name of the text's
    // object between them.
    EXPECT_TRUE(log.Contains(std::string(kFontWithoutMaterialWarning[0]) + UIScripts::ObjectName(t->base.m_fontAsset) +
                             kFontWithoutMaterialWarning[1] + "world text" + kFontWithoutMaterialWarning[2]))
        << log.Text();
}

TEST_F(WorldText, ColoursDepthAndTheSharedMaterialGoToTheRenderer)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    ObjectScript* fontMaterial = t->base.m_fontAsset->asset.material;
    // The alpha of 128 tests the conversion from bytes: it has to arrive as 128 / 255, about
    // 0.502, and not as 0.5.
    Color32Script red{255, 0, 0, 255}, blue{0, 0, 255, 128};
    UITests::Call(ScrivaneClass(), "SetFaceColor", t, {&red});
    UITests::Call(ScrivaneClass(), "SetOutlineColor", t, {&blue});
    ObjectScript* instance = reinterpret_cast<ObjectScript*>(RendererMaterial(t->m_renderer));
    // Colouring gives the renderer an instance of its own, and both material fields of the text
    // must follow it; otherwise later setters would write to a material that isn't drawn.
    ASSERT_NE(GetInstanceID(instance), GetInstanceID(fontMaterial));
    EXPECT_EQ(GetInstanceID(t->base.m_fontMaterial), GetInstanceID(instance));
    EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(instance));
    const Lumaq::FastPropertyName face(UI::kFaceColor), outline(UI::kOutlineColor);
    EXPECT_EQ(Native<Material>(instance)->GetColor(face), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Native<Material>(instance)->GetColor(outline), ColorRGBAf(0.0f, 0.0f, 1.0f, 128.0f / 255.0f));
    EXPECT_NE(Native<Material>(fontMaterial)->GetColor(face), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)) << "the font's material stays";

    struct Case
    {
        bool overlay;
        float depthTest;
        int32_t queue;
    };
    // Overlay is switched on first and off second, so the second case also shows that the depth
    // test and queue of the first are undone.
    for (const Case& c : {Case{true, 0.0f, 4000}, Case{false, 4.0f, -1}})
    {
        t->base.m_isOverlay = c.overlay;
        UITests::Call(ScrivaneClass(), "SetShaderDepth", t);
        ObjectScript* drawn = reinterpret_cast<ObjectScript*>(RendererMaterial(t->m_renderer));
        EXPECT_FLOAT_EQ(FloatOf(t->base.m_sharedMaterial, UI::kZTestMode), c.depthTest) << c.overlay;
        EXPECT_EQ(Native<Material>(drawn)->GetCustomRenderQueue(), c.queue) << c.overlay;
        EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(drawn));
    }

    // A new shared material reaches the renderer when the material is marked dirty.
    ObjectScript* other = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(NewPlainMaterial("Other")));
    // Writing the field alone doesn't touch the renderer; SetMaterialDirty is the step that
    // carries it over.
    t->base.m_sharedMaterial = other;
    UITests::Call(ScrivaneClass(), "SetMaterialDirty", t);
    EXPECT_EQ(GetInstanceID(RendererShared(t)), GetInstanceID(other));
}

// Masking switches only a material whose shader has the clip rectangle.
TEST_F(WorldText, MaskingOnAndOffSetsTheKeywordsOfAClippingMaterialOnly)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    Material* plain = Native<Material>(t->base.m_sharedMaterial);
    ASSERT_NE(plain, nullptr);
    // The plain material has no clip rectangle, so the call must leave both the flag and the
    // keyword off.
    UITests::Call(ScrivaneClass(), "EnableMasking", t);
    EXPECT_FALSE(t->m_isMaskingEnabled) << "no clip rectangle to set";
    EXPECT_FALSE(plain->IsKeywordEnabled(UI::kMaskSoftKeyword));

    Material* clipping = NewPlainMaterial("Clipping");
    clipping->SetShader(ClippingShader());
    ASSERT_TRUE(clipping->HasProperty(Lumaq::FastPropertyName(UI::kMaskRect)));
    ObjectScript* shared = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(clipping));
    t->base.m_sharedMaterial = shared;
    // The other two mask keywords are switched on beforehand, so that finding them off afterwards
    // shows that EnableMasking cleared them.
    clipping->EnableKeyword(UI::kMaskHardKeyword);
    clipping->EnableKeyword(UI::kMaskTextureKeyword);
    UITests::Call(ScrivaneClass(), "EnableMasking", t);
    EXPECT_TRUE(t->m_isMaskingEnabled);
    EXPECT_TRUE(clipping->IsKeywordEnabled(UI::kMaskSoftKeyword));
    EXPECT_FALSE(clipping->IsKeywordEnabled(UI::kMaskHardKeyword));
    EXPECT_FALSE(clipping->IsKeywordEnabled(UI::kMaskTextureKeyword));
    ASSERT_NE(t->base.m_fontMaterial, nullptr) << "the instance for later shader changes";
    // Masking prepares a separate instance in m_fontMaterial, but the keywords went to the shared
    // material, which stays the text's current one.
    EXPECT_NE(GetInstanceID(t->base.m_fontMaterial), GetInstanceID(shared));
    EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(shared));

    UITests::Call(ScrivaneClass(), "DisableMasking", t);
    EXPECT_FALSE(t->m_isMaskingEnabled);
    EXPECT_FALSE(clipping->IsKeywordEnabled(UI::kMaskSoftKeyword));
}

TEST_F(WorldText, ShaderSettersWriteTheRenderersOwnInstanceAndLeaveTheFontMaterialAlone)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    ObjectScript* fontMaterial = t->base.m_fontAsset->asset.material;
    struct Case
    {
        float thickness, stored;
    };
    // The width is clamped to the range 0 to 1: 1.7 is stored as 1, -0.5 as 0, and 0.25 goes
    // through unchanged.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}})
    {
        float thickness = c.thickness;
        TextSetProperty(&t->base, "set_outlineWidth", &thickness);
        ObjectScript* instance = reinterpret_cast<ObjectScript*>(RendererMaterial(t->m_renderer));
        ASSERT_NE(GetInstanceID(instance), GetInstanceID(fontMaterial));
        EXPECT_FLOAT_EQ(FloatOf(instance, UI::kOutlineWidth), c.stored) << c.thickness;
        EXPECT_EQ(GetInstanceID(t->base.m_sharedMaterial), GetInstanceID(instance));
        EXPECT_EQ(GetInstanceID(t->base.m_fontMaterial), GetInstanceID(instance));
    }
    EXPECT_FLOAT_EQ(FloatOf(fontMaterial, UI::kOutlineWidth), 0.0f);

    for (bool culling : {true, false})
    {
        // The flag is set in the field and SetCulling called directly, so the check covers how the
        // flag turns into a shader value without the property setter in between. The perspective
        // loop below works the same way.
        t->base.m_isCullingEnabled = culling;
        UITests::Call(ScrivaneClass(), "SetCulling", t);
        EXPECT_FLOAT_EQ(FloatOf(reinterpret_cast<ObjectScript*>(RendererMaterial(t->m_renderer)), UI::kCullMode), culling ? 2.0f : 0.0f);
    }
    for (bool orthographic : {false, true})
    {
        t->base.m_isOrthographic = orthographic;
        UITests::Call(ScrivaneClass(), "SetPerspectiveCorrection", t);
        EXPECT_FLOAT_EQ(FloatOf(t->base.m_sharedMaterial, UI::kPerspectiveCorrection), orthographic ? 0.0f : 0.875f);
    }
}
} // namespace

namespace
{
// Finds the entry by its fallback material, since the dictionary's keys aren't known here, and
// returns its reference count. A material without an entry gives -100, far from real counts, so an
// entry that appears or vanishes between two readings can't pass for a change of one.
int32_t FallbackCount(ObjectScript* material)
{
    MaterialManagerStatics& s = SCV_MaterialManager::State();
    void* key = nullptr;
    void* value = nullptr;
    for (int32_t c = dravik_dictionary_next(s.m_fallbackMaterials, 0, &key, &value); c != -1; c = dravik_dictionary_next(s.m_fallbackMaterials, c, &key, &value))
    {
        auto* entry = *static_cast<FallbackMaterialScript**>(value);
        if (entry->fallbackMaterial == material)
            return entry->count;
    }
    return -100;
}

TEST_F(WorldText, AWorldChildHoldsOneFallbackReferenceUntilDisabledAndKeepsOneOwnInstance)
{
    SCV_FontAsset* omega = FallbackFont(0x3A9, "Omega face");
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    SetText(t, u"a\u03A9");
    PreCull();
    SubMeshScript* sub = ScrivaneSubObject(t, 1);
    ASSERT_NE(sub, nullptr);
    ObjectScript* target = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(omega->material));
    // The two requests share the target and differ in the source material, which gives the test
    // two fallback materials to move the child's reference between.
    ObjectScript* first = SCV_MaterialManager::GetFallbackMaterial(t->base.m_sharedMaterial, target);
    ObjectScript* other =
        SCV_MaterialManager::GetFallbackMaterial(reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(NewPlainMaterial("Other"))), target);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    auto assign = [&](ObjectScript* material) { UITests::Call(SubMeshClass(), "set_fallbackMaterial", sub, {material}); };
    // Counts are compared with these starting values, so references held elsewhere don't disturb
    // the result.
    const int32_t before = FallbackCount(first), otherBefore = FallbackCount(other);
    assign(first);
    assign(first);
    EXPECT_EQ(FallbackCount(first), before + 1) << "the same material twice counts once";
    // Changing the material has to give the old reference back and take a new one: first returns
    // to its starting count and other rises by one.
    assign(other);
    EXPECT_EQ(FallbackCount(first), before);
    EXPECT_EQ(FallbackCount(other), otherBefore + 1);
    EXPECT_EQ(GetInstanceID(sub->m_sharedMaterial), GetInstanceID(other));
    EXPECT_EQ(Native<Material>(reinterpret_cast<ObjectScript*>(RendererSharedMaterial(SubMeshRenderer(sub)))), Native<Material>(other))
        << "the child's renderer draws it";

    // Disabling forgets the reference.
    DravikClass* behaviour = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Behaviour");
    bool off = false;
    UITests::Call(behaviour, "set_enabled", sub, {&off});
    EXPECT_EQ(FallbackCount(other), otherBefore);
    EXPECT_EQ(sub->m_fallbackMaterial, nullptr);
    EXPECT_EQ(Native<MeshFilter>(sub->m_meshFilter)->GetSharedMesh().GetInstanceID(), 0);

    // A material given to a child without one is taken; the same one again changes nothing.
    ObjectScript* plain = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(NewPlainMaterial("Plain")));
    // Cleared so that the child has no material at all when set_material is called, which is the
    // case being tested.
    sub->m_sharedMaterial = nullptr;
    UITests::Call(SubMeshClass(), "set_material", sub, {plain});
    ASSERT_NE(sub->m_sharedMaterial, nullptr);
    EXPECT_EQ(GetInstanceID(sub->m_sharedMaterial), GetInstanceID(plain));
    EXPECT_EQ(GetInstanceID(sub->m_material), GetInstanceID(plain));
    EXPECT_EQ(Native<Material>(reinterpret_cast<ObjectScript*>(RendererSharedMaterial(SubMeshRenderer(sub)))), Native<Material>(plain));
    // Used as a marker: if the second assignment did its work again, m_material would be filled
    // in. Staying null shows that the setter stopped early on the same material.
    sub->m_material = nullptr;
    UITests::Call(SubMeshClass(), "set_material", sub, {plain});
    EXPECT_EQ(sub->m_material, nullptr);

    // Its own instance is made once.
    ObjectScript* a = reinterpret_cast<ObjectScript*>(UITests::Call(SubMeshClass(), "get_material", sub).result);
    ObjectScript* b = reinterpret_cast<ObjectScript*>(UITests::Call(SubMeshClass(), "get_material", sub).result);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetInstanceID(a), GetInstanceID(b));
    EXPECT_NE(GetInstanceID(a), GetInstanceID(other));
}
} // namespace

namespace
{
TEST_F(WorldText, AMaskWithCoordinatesAndSoftnessWritesThemIntoTheSharedMaterial)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    Material* material = Native<Material>(t->base.m_sharedMaterial);
    ASSERT_NE(material, nullptr);
    int32_t soft = 2;
    Vector4Script clip{1.0f, 2.0f, 30.0f, 40.0f};
    float softX = 0.5f, softY = 0.25f;
    // The arguments follow the method's order: mask type, clip rectangle, then softness along x
    // and y.
    UITests::Call(ScrivaneClass(), "SetMask", t, {&soft, &clip, &softX, &softY});
    // The rectangle is read back as a colour, since both are four floats; x, y, z and w come back
    // as r, g, b and a.
    const ColorRGBAf written = material->GetColor(Lumaq::FastPropertyName(UI::kMaskRect));
    EXPECT_EQ(written, ColorRGBAf(1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_FLOAT_EQ(material->GetFloat(Lumaq::FastPropertyName(UI::kMaskSoftnessX)), 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(Lumaq::FastPropertyName(UI::kMaskSoftnessY)), 0.25f);
    EXPECT_TRUE(material->IsKeywordEnabled(UI::kMaskSoftKeyword));
}

// An animation's properties make the next rebuild prepare the masking
// instance; the renderer keeps drawing the shared material.
TEST_F(WorldText, AppliedAnimationPropertiesMakeTheNextRebuildUpdateTheMaskOnce)
{
    ScrivaneScript* t = NewWorldText(u"a");
    ASSERT_NE(t, nullptr);
    ObjectScript* shared = t->base.m_sharedMaterial;
    // Set in the field, without EnableMasking, because that call would already have made the
    // instance whose absence is asserted next.
    t->m_isMaskingEnabled = true;
    ASSERT_EQ(t->base.m_fontMaterial, nullptr);
    s_Layouts.clear();
    UITests::Call(ScrivaneClass(), "OnDidApplyAnimationProperties", t);
    EXPECT_TRUE(t->m_isMaskUpdateRequired);
    EXPECT_EQ(t->base.m_fontMaterial, nullptr) << "nothing before the rebuild";
    PreCull();
    EXPECT_EQ(s_Layouts[t], 1);
    EXPECT_FALSE(t->m_isMaskUpdateRequired);
    ASSERT_NE(t->base.m_fontMaterial, nullptr);
    EXPECT_NE(GetInstanceID(t->base.m_fontMaterial), GetInstanceID(shared));
    // The new instance is prepared but not assigned to the renderer, so what is drawn doesn't
    // change through the rebuild.
    EXPECT_EQ(GetInstanceID(RendererShared(t)), GetInstanceID(shared));
}

TEST_F(WorldText, ClearingTheSubObjectsDestroysEachChildWithALogLine)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    SetText(t, u"a\u03A9");
    PreCull();
    SubMeshScript* sub = ScrivaneSubObject(t, 1);
    ASSERT_NE(sub, nullptr);
    // The ID is taken before the child is destroyed, because afterwards neither the script nor its
    // object may be used. Looking the ID up then shows whether the object is gone.
    const int32_t childID = ObjectOf(sub).GetInstanceID();
    LogCapture log;
    UITests::Call(ScrivaneClass(), "ClearSubMeshObjects", t);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr) << "destroyed at once";
    EXPECT_EQ(ScrivaneSubObject(t, 1), nullptr);
    EXPECT_TRUE(log.Contains(std::string(kSubMeshDestroyedLog) + "1")) << log.Text();
}

// The children count into the bounds and follow the text's mesh filters.
TEST_F(WorldText, CompoundBoundsAndMeshFiltersTakeTheChildrenIn)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    SetText(t, u"a\u03A9");
    PreCull();
    SubMeshScript* sub = ScrivaneSubObject(t, 1);
    ASSERT_NE(sub, nullptr);
    const AABB own = OwnMesh(t)->GetLocalAABB(), child = Native<Mesh>(sub->m_mesh)->GetLocalAABB();
    ASSERT_GT(child.GetMax().x, own.GetMax().x) << "the fallback glyph comes second";
    DravikObject* boxed = UITests::Call(ScrivaneClass(), "GetCompoundBounds", t).result;
    ASSERT_NE(boxed, nullptr);
    const BoundsScript bounds = *static_cast<BoundsScript*>(dravik_object_unbox(boxed));
    // Centre plus extent is the right edge and centre minus extent the left one. If the meshes
    // reached from 0 to 10 and from 10 to 20, the joined bounds would have centre 10 and extent
    // 10.
    EXPECT_FLOAT_EQ(bounds.m_Center.x + bounds.m_Extents.x, child.GetMax().x);
    EXPECT_FLOAT_EQ(bounds.m_Center.x - bounds.m_Extents.x, std::min(own.GetMin().x, child.GetMin().x));
    EXPECT_FLOAT_EQ(bounds.m_Extents.z, 0.0f);

    MeshFilter* childFilter = ObjectOf(sub).QueryComponent<MeshFilter>();
    // Detaching comes first, so the second pass shows that both meshes are really put back and
    // weren't just left there.
    for (bool state : {false, true})
    {
        UITests::Call(ScrivaneClass(), "SetMeshFilters", t, {&state});
        EXPECT_EQ(Filter(t)->GetSharedMesh().GetInstanceID(), state ? OwnMesh(t)->GetInstanceID() : 0);
        EXPECT_EQ(childFilter->GetSharedMesh().GetInstanceID(), state ? Native<Mesh>(sub->m_mesh)->GetInstanceID() : 0);
    }
}

// A child that goes takes its mesh out of the text's buffers: the scale
// rewrite, an emptied text and the next fallback glyph never reach the
// destroyed mesh, and the glyph gets a new child.
TEST_F(WorldText, AChildThatGoesLeavesNoMeshOfItsOwnInTheTextsBuffers)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    SetText(t, u"a\u03A9");
    PreCull();
    SubMeshScript* sub = ScrivaneSubObject(t, 1);
    ASSERT_NE(sub, nullptr);
    // Kept for comparing addresses alone; once the child is cleared, the mesh behind it must not
    // be read.
    const Mesh* gone = Native<Mesh>(sub->m_mesh);
    ASSERT_EQ(Info(t).meshInfo[1].mesh, gone);
    {
        LogCapture log;
        UITests::Call(ScrivaneClass(), "ClearSubMeshObjects", t);
    }
    ASSERT_EQ(ScrivaneSubObject(t, 1), nullptr);
    for (const SCV_MeshInfo& mesh : Info(t).meshInfo)
        EXPECT_NE(mesh.mesh, gone);

    auto* transform = GetTransform(reinterpret_cast<ComponentScript*>(t));
    // The new height of 2 makes LateUpdate see a changed scale and rewrite the coordinates, one of
    // the ways by which a stale mesh entry would be touched.
    Vector3Script local{1.0f, 2.0f, 1.0f};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", reinterpret_cast<DravikObject*>(transform), &local);
    UITests::Call(ScrivaneClass(), "LateUpdate", t);
    SetText(t, u"");
    PreCull();
    // With the fallback glyph as the whole text, entry 0 has no letters, yet the glyph still
    // belongs to entry 1 and brings a new child with it.
    SetText(t, u"\u03A9");
    PreCull();
    SubMeshScript* again = ScrivaneSubObject(t, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Info(t).meshInfo[1].mesh, Native<Mesh>(again->m_mesh));
    EXPECT_EQ(Info(t).meshInfo[1].vertexCount, 4);
}
} // namespace

namespace
{
TEST_F(WorldText, AHorizontalLayoutQueryStartsAutoSizingAtTheLargestSize)
{
    ScrivaneScript* t = NewWorldText(u"abc");
    ASSERT_NE(t, nullptr);
    TextScript* text = &t->base;
    text->m_enableAutoSizing = true;
    text->m_fontSize = 10.0f;
    text->m_fontSizeMin = 2.0f;
    text->m_fontSizeMax = 50.0f;
    text->m_isCalculateSizeRequired = true;
    s_Layouts.clear();
    UITests::Call(ScrivaneClass(), "CalculateLayoutInputHorizontal", t);
    EXPECT_EQ(s_Layouts[t], 1);
    EXPECT_TRUE(s_AutoSizingAtLayout[t]);
    // The text's own size was 10; the layout saw 50, the upper limit, because the query sets the
    // size before it lays out.
    EXPECT_FLOAT_EQ(s_SizeAtLayout[t], 50.0f);
    EXPECT_TRUE(t->m_savedAutoSizeMode);
    EXPECT_TRUE(text->m_isCalculateSizeRequired) << "the vertical query clears it";
}

// The queries measure without limits; the mesh on screen keeps the text's
// own layout until its next rebuild.
TEST_F(WorldText, LayoutQueriesLeaveTheDrawnMeshAsTheLastRebuildLaidItOut)
{
    ScrivaneScript* t = NewWorldText(u"");
    ASSERT_NE(t, nullptr);
    t->base.m_enableWordWrapping = true;
    // At ten units a glyph, "abc" takes 30 and fits into 35, while the whole line needs about 70
    // and has to wrap. A layout without limits would put it on one line, so the mesh would visibly
    // differ if a query wrote to it.
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {35.0f, 100.0f});
    // Lets the text take over the new rectangle before it is laid out.
    UITests::Call(ScrivaneClass(), "ComputeMarginSize", t);
    SetText(t, u"abc def");
    PreCull();
    ASSERT_EQ(Info(t).lineCount, 2) << "wrapped in the narrow rectangle";
    Mesh* mesh = OwnMesh(t);
    // Copies the positions out of the mesh, so the first snapshot keeps its values even if the
    // mesh is written later.
    auto positions = [&] {
        std::vector<Vector3f> out;
        for (auto v = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
             v != mesh->GetChannelEnd<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3); ++v)
            out.push_back(*v);
        return out;
    };
    const std::vector<Vector3f> drawn = positions();
    for (const char* query : {"CalculateLayoutInputHorizontal", "CalculateLayoutInputVertical"})
    {
        SCOPED_TRACE(query);
        // Set again for each query, since the vertical one clears it; both queries thus start from
        // the same state.
        t->base.m_isCalculateSizeRequired = true;
        UITests::Call(ScrivaneClass(), query, t);
        EXPECT_EQ(positions(), drawn);
        EXPECT_TRUE(t->base.m_isLayoutDirty);
        EXPECT_EQ(t->base.m_renderMode, kTextRenderAll);
    }
}
} // namespace
