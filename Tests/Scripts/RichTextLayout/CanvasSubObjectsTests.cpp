// The canvas rich text's sub-objects: one child per extra material, made by
// sizing, stretched over the text with its pivot, drawing that material
// with the mesh the layout filled; emptied when no longer used, enabled and
// disabled with the text, holding one reference on a fallback material, and
// inside the text's compound bounds.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Text/SubMeshUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Fixture shared by the tests in this file. Each test usually registers a fallback font or a
// sprite sheet in the settings, sets text holding a character the main font does not draw, and
// then inspects the children the layout made. Material 0 belongs to the text itself, so children
// and their mesh infos start at index 1.
struct CanvasSubObjects : ComponentTest
{
    // Owns the fonts FallbackFont makes; TearDown deletes them.
    std::vector<SCV_FontAsset*> fonts;
    // The settings hold the address of this list rather than a copy, so TearDown has to detach it
    // before the fixture goes. The pointers in it are not owned here.
    dynamic_array<SCV_FontAsset*> fallbacks{kMemRichText};

    void TearDown() override
    {
        // Detached first, because the pointer leads to a member of this fixture and the fonts in
        // that list are deleted below.
        settings.fallbackFontAssets = nullptr;
        // Every fallback copy goes, whatever its count.
        MaterialManagerStatics& s = SCV_MaterialManager::State();
        void* key = nullptr;
        void* value = nullptr;
        // The cursor starts at 0 and comes back as -1 when the entries run out. The value received
        // is the address of the slot, hence the extra dereference in the loop.
        for (int32_t c = dravik_dictionary_next(s.m_fallbackMaterials, 0, &key, &value); c != -1;
             c = dravik_dictionary_next(s.m_fallbackMaterials, c, &key, &value))
        {
            auto* entry = *static_cast<FallbackMaterialScript**>(value);
            // Entries are only zeroed and queued while the dictionary is being walked; the cleanup
            // call runs after the loop, so nothing is removed under the cursor.
            entry->count = 0;
            dravik_list_add(s.m_fallbackCleanupList, entry);
        }
        SCV_MaterialManager::CleanupFallbackMaterials();
        ComponentTest::TearDown();
        // Fonts go last, after the base teardown, since children keep raw pointers to them in
        // fontAssetRecord.
        for (SCV_FontAsset* font : fonts)
            delete font;
    }
    // Returns a reference to the live state, so a text info taken from it shows the results of
    // later layouts too.
    static SCV_TextState& State(ScrivaneUGUIScript* t) { return *TextStateOf(&t->base); }
    // Gives the child for material i, or null when the array does not exist, is too short, or the
    // slot is empty or holds a destroyed object. The index must not be negative, as only the upper
    // end is checked.
    static SubMeshUIScript* Child(ScrivaneUGUIScript* t, int32_t i)
    {
        if (t->m_subTextObjects == nullptr || i >= static_cast<int32_t>(dravik_array_length(t->m_subTextObjects)))
            return nullptr;
        SubMeshUIScript* sub = dravik_array_data<SubMeshUIScript*>(t->m_subTextObjects)[i];
        // A destroyed object leaves a non-null wrapper behind, so a plain pointer test would not
        // do; the engine's own comparison treats such a wrapper as equal to null.
        return CompareBaseObjects(reinterpret_cast<ObjectScript*>(sub), nullptr) ? nullptr : sub;
    }
    // Sets the text and settles at once, so callers can read the layout and the children straight
    // after the call. The length is passed explicitly.
    static void SetText(ScrivaneUGUIScript* t, const std::u16string& content)
    {
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        Settle();
    }
    // Accepts the text as well as a child. The pointer must be a component wrapper, because the
    // cast from void does not check it.
    static UI::RectTransform* Rect(void* component)
    {
        return dynamic_pptr_cast<UI::RectTransform>(reinterpret_cast<ObjectScript*>(GetTransform(static_cast<ComponentScript*>(component)))->m_CachedPtr);
    }
    static UI::CanvasRenderer* Renderer(ComponentScript* renderer)
    {
        return dynamic_pptr_cast<UI::CanvasRenderer>(reinterpret_cast<ObjectScript*>(renderer)->m_CachedPtr);
    }
    static bool Enabled(void* behaviour)
    {
        return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_enabled()", static_cast<DravikObject*>(behaviour));
    }

    // A global fallback font holding only the code, on an atlas and material of its own.
    SCV_FontAsset* FallbackFont(int32_t code, const char* materialName)
    {
        // The new font is recorded before anything else is done with it, so TearDown can delete it
        // even if the test stops early.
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
        // One glyph 8 wide and 10 high, its top 8 above the baseline, advancing 10. With no other
        // character in the font, only the requested code can be drawn from it.
        SCV_Glyph g;
        g.id = code;
        g.width = 8;
        g.height = 10;
        g.yOffset = 8;
        g.xAdvance = 10;
        g.scale = 1;
        font->AddGlyphInfo(&g, 1);
        // Called once the face, the kerning table and the glyph are in place, since it works from
        // them.
        font->ReadFontDefinition();
        Material* material = NewPlainMaterial(materialName);
        material->SetTexture(Lumaq::FastPropertyName("_MainTex"), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
        font->material = material;
        fallbacks.push_back(font);
        // Repeated calls set the same address again; the list itself grows by one font each time.
        settings.fallbackFontAssets = &fallbacks;
        return font;
    }
};

TEST_F(CanvasSubObjects, AFallbackFontAndASpriteSheetGiveTwoChildrenStretchedWithTheTextsPivotAndDrawingTheirGlyphs)
{
    SCV_FontAsset* omega = FallbackFont(0x3A9, "Omega face");
    // The default sprite sheet: one 32-pixel sprite on a material of its own.
    // Kept for the run: the process-wide asset registry remembers it.
    static SCV_SpriteAsset& sprites = *new SCV_SpriteAsset();
    // The asset is static and survives a repeated run in the same process, so an earlier sprite
    // has to go or the list would hold two.
    sprites.spriteInfoList.clear();
    Material* sheet = NewPlainMaterial("Sprite face");
    sheet->SetTexture(Lumaq::FastPropertyName("_MainTex"), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
    sprites.material = sheet;
    sprites.spriteSheet = dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr);
    SCV_Sprite sprite;
    sprite.width = sprite.height = sprite.xAdvance = 32.0f;
    sprite.yOffset = 24.0f;
    sprite.scale = 1.0f;
    sprites.spriteInfoList.push_back(sprite);
    settings.defaultSpriteAsset = &sprites;
    ScrivaneUGUIScript* t = NewComponent(u"");
    // Set before the text, so that it is in place when sizing makes the children. Being off
    // centre, it would expose a child left with the default pivot of (0.5, 0.5).
    Rect(t)->SetPivot(Vector2f(0.25f, 0.75f));
    SetText(t, u"a\u03A9b<sprite=0>");
    const SCV_TextInfo& info = State(t).textInfo;
    // The characters are a, omega, b and the sprite, at indices 0 to 3. Materials are numbered by
    // first use: 0 for the text's own, 1 for omega's, 2 for the sheet.
    ASSERT_EQ(info.materialCount, 3);
    const int32_t layer = Rect(t)->GetGameObject().GetLayer();
    // Indexed by material reference; slot 0 is unused because the loop starts at 1.
    Material* materials[] = {nullptr, omega->material, sheet};
    for (int32_t i = 1; i <= 2; ++i)
    {
        SCOPED_TRACE(i);
        SubMeshUIScript* sub = Child(t, i);
        ASSERT_NE(sub, nullptr);
        Material* material = materials[i];
        UI::RectTransform* rect = Rect(sub);
        EXPECT_EQ(std::string(rect->GetGameObject().GetName()), std::string(kSubMeshUIPrefix) + material->GetName() + kSubMeshSuffix);
        EXPECT_EQ(rect->GetParent(), Rect(t));
        EXPECT_EQ(rect->GetGameObject().GetLayer(), layer);
        // Anchors at opposite corners of the parent with a zero size delta make the child's
        // rectangle match the text's, whatever size the text takes.
        EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(rect->GetAnchorMax(), Vector2f(1.0f, 1.0f));
        EXPECT_EQ(rect->GetSizeDelta(), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.75f));
        EXPECT_EQ(sub->m_materialReferenceIndex, i);
        EXPECT_EQ(sub->m_sharedMaterial->m_CachedPtr, material);
        UI::CanvasRenderer* renderer = Renderer(sub->m_canvasRenderer);
        EXPECT_EQ(renderer->GetMaterial(0), material);
        // Its mesh info fills the child's own mesh, which its renderer draws.
        const SCV_MeshInfo& mesh = info.meshInfo[i];
        // Both sides must lead to the same native mesh: if they differed, the layout would fill
        // one mesh while the child drew another.
        ASSERT_EQ(mesh.mesh, dynamic_pptr_cast<Mesh>(sub->m_mesh->m_CachedPtr));
        EXPECT_NE(renderer->GetMeshData(), nullptr);
        // Omega is character 1 and uses material 1; the sprite is character 3 and uses material 2.
        EXPECT_EQ(info.characterInfo[i == 1 ? 1 : 3].materialReferenceIndex, i);
    }
    // The fallback glyph's quad went to the child's mesh.
    const SCV_CharacterInfo& omegaGlyph = info.characterInfo[1];
    EXPECT_EQ(info.meshInfo[1].vertexCount, 4);
    // Vertex 0 of a quad is its bottom left corner.
    EXPECT_EQ(info.meshInfo[1].vertices[0], Vector3f(omegaGlyph.bottomLeft.x, omegaGlyph.bottomLeft.y, omegaGlyph.bottomLeft.z));
    // Two extra materials give children 1 and 2 and no third.
    EXPECT_EQ(Child(t, 3), nullptr);
    EXPECT_EQ(info.meshInfo[0].vertexCount, 8) << "a and b on the text's own mesh";
    EXPECT_EQ(info.characterInfo[3].elementType, kTextElementTypeSprite);

    // A text needing fewer materials keeps its children, emptied.
    SetText(t, u"ab");
    EXPECT_EQ(State(t).textInfo.materialCount, 1);
    for (int32_t i = 1; i <= 2; ++i)
    {
        ASSERT_NE(Child(t, i), nullptr);
        // The child object stays in its slot; only the mesh data on its renderer is gone, so it
        // draws nothing.
        EXPECT_EQ(Renderer(Child(t, i)->m_canvasRenderer)->GetMeshData(), nullptr);
    }
    // The sprite asset is static and outlives the test, so the setting is cleared to keep it out
    // of later tests.
    settings.defaultSpriteAsset = nullptr;
}

TEST_F(CanvasSubObjects, ChildrenFollowTheTextsEnabledStateAndWidenItsBounds)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneUGUIScript* t = NewComponent(u"");
    // The rectangle's left edge at the origin, so every glyph lies right of it.
    Rect(t)->SetPivot(Vector2f(0.0f, 0.5f));
    SetText(t, u"aa\u03A9");
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);

    const SCV_TextInfo& info = State(t).textInfo;
    // Finds the rightmost vertex of material m. It stops at vertexCount, so buffer slots beyond
    // the ones in use cannot affect the result.
    auto right = [&](int32_t m) {
        float x = -1e9f;
        for (int32_t v = 0; v < info.meshInfo[m].vertexCount; ++v)
            x = std::max(x, info.meshInfo[m].vertices[v].x);
        return x;
    };
    // Needed for the bounds check to mean anything: if the text's own mesh reached further right,
    // the bounds would be right even with the child ignored.
    ASSERT_GT(right(1), right(0)) << "the fallback glyph comes last";
    const UITests::Outcome bounds = UITests::Call(ScrivaneUGUIClass(), "GetCompoundBounds", t);
    ASSERT_NE(bounds.result, nullptr);
    // The result arrives boxed, so the struct is copied out. It stores a centre and half sizes,
    // which makes the right edge centre plus extent and the left edge centre minus extent.
    const BoundsScript b = *static_cast<BoundsScript*>(dravik_object_unbox(bounds.result));
    EXPECT_NEAR(b.m_Center.x + b.m_Extents.x, right(1), 1e-4f) << "widened by the child's mesh";
    EXPECT_LE(b.m_Center.x - b.m_Extents.x, info.meshInfo[0].vertices[0].x);
    EXPECT_FLOAT_EQ(b.m_Extents.z, 0.0f);

    bool off = false, on = true;
    DravikClass* behaviour = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Behaviour");
    // The property is set on the text alone; the child is only read afterwards, so any change in
    // it comes from the text. The bool argument is passed by address.
    UITests::Call(behaviour, "set_enabled", t, {&off});
    EXPECT_FALSE(Enabled(sub));
    UITests::Call(behaviour, "set_enabled", t, {&on});
    EXPECT_TRUE(Enabled(sub));
}

// A child destroyed by a script takes its mesh out of the text's buffers: a
// re-upload never reaches the destroyed mesh, and the next layout that needs
// the material makes a new child.
TEST_F(CanvasSubObjects, AChildThatGoesLeavesNoMeshOfItsOwnInTheTextsBuffers)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneUGUIScript* t = NewComponent(u"");
    SetText(t, u"a\u03A9");
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);
    // Kept only for comparing addresses. After the child is destroyed this pointer must not be
    // dereferenced.
    const Mesh* gone = dynamic_pptr_cast<Mesh>(sub->m_mesh->m_CachedPtr);
    ASSERT_EQ(State(t).textInfo.meshInfo[1].mesh, gone);
    // Destroys the whole game object rather than just the component, without telling the text
    // directly.
    DestroyImmediate(reinterpret_cast<ObjectScript*>(GetGameObject(reinterpret_cast<ComponentScript*>(sub))));
    ASSERT_EQ(Child(t, 1), nullptr);
    for (const SCV_MeshInfo& mesh : State(t).textInfo.meshInfo)
        EXPECT_NE(mesh.mesh, gone);
    // Uploads again with no layout in between, while slot 1 has lost its child.
    UITests::Call(ScrivaneUGUIClass(), "UpdateVertexData", t);
    // Changing a to b makes the text different, and keeping omega means material 1 is needed
    // again, so a new child has to fill slot 1.
    SetText(t, u"b\u03A9");
    SubMeshUIScript* again = Child(t, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(State(t).textInfo.meshInfo[1].mesh, dynamic_pptr_cast<Mesh>(again->m_mesh->m_CachedPtr));
    EXPECT_EQ(State(t).textInfo.meshInfo[1].vertexCount, 4);
}

// What scripts reach on a child beside what sizing sets: its renderer's
// material, and the asset and mesh fields the parent assigns.
TEST_F(CanvasSubObjects, AChildsRendererMaterialAssetsAndMeshAreReachableFromScripts)
{
    SCV_FontAsset* omega = FallbackFont(0x3A9, "Omega face");
    ScrivaneUGUIScript* t = NewComponent(u"");
    SetText(t, u"a\u03A9");
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);
    // The child carries the font as a native record beside the script field m_fontAsset; the
    // setter below has to clear both.
    EXPECT_EQ(sub->fontAssetRecord, omega);
    const UITests::Outcome drawn = UITests::Call(SubMeshUIClass(), "GetSharedMaterial", sub);
    ASSERT_EQ(drawn.exception, nullptr);
    ASSERT_NE(drawn.result, nullptr);
    EXPECT_EQ(reinterpret_cast<ObjectScript*>(drawn.result)->m_CachedPtr, omega->material);

    EXPECT_EQ(UITests::Call(SubMeshUIClass(), "set_fontAsset", sub, {nullptr}).exception, nullptr);
    EXPECT_EQ(sub->m_fontAsset, nullptr);
    EXPECT_EQ(sub->fontAssetRecord, nullptr);
    EXPECT_EQ(UITests::Call(SubMeshUIClass(), "set_spriteAsset", sub, {nullptr}).exception, nullptr);
    EXPECT_EQ(sub->spriteAssetRecord, nullptr);
    // Remembered because the setter is about to drop the child's reference to it; it is put back
    // at the end of the test.
    ObjectScript* mesh = sub->m_mesh;
    EXPECT_EQ(UITests::Call(SubMeshUIClass(), "set_mesh", sub, {nullptr}).exception, nullptr);
    EXPECT_EQ(sub->m_mesh, nullptr);
    sub->m_mesh = mesh;
}

// Each upload after a layout gives the children the text renderer's colour.
TEST_F(CanvasSubObjects, ChildrenTakeTheTextRenderersColourAtEachUpload)
{
    FallbackFont(0x3A9, "Omega face");
    ScrivaneUGUIScript* t = NewComponent(u"");
    SetText(t, u"a\u03A9");
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);
    // The colour is set after the child exists, so the child can only have it from the upload that
    // follows, not from its creation.
    Renderer(t->m_canvasRenderer)->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 0.5f));
    // A different text brings on a new layout and upload; omega stays, so the same child is
    // reused.
    SetText(t, u"b\u03A9");
    const ColorRGBAf child = Renderer(sub->m_canvasRenderer)->GetColor();
    EXPECT_FLOAT_EQ(child.r, 1.0f);
    EXPECT_FLOAT_EQ(child.g, 0.5f);
    EXPECT_FLOAT_EQ(child.b, 0.25f);
    EXPECT_FLOAT_EQ(child.a, 0.5f);
}

TEST_F(CanvasSubObjects, AChildHoldsOneReferenceOnItsFallbackMaterial)
{
    SCV_FontAsset* omega = FallbackFont(0x3A9, "Omega face");
    ScrivaneUGUIScript* t = NewComponent(u"");
    SetText(t, u"a\u03A9");
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);
    ObjectScript* target = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(omega->material));
    // Two source materials with the same target give two fallback materials, each with its own
    // count.
    ObjectScript* first = SCV_MaterialManager::GetFallbackMaterial(t->base.m_sharedMaterial, target);
    ObjectScript* other = SCV_MaterialManager::GetFallbackMaterial(reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(NewPlainMaterial("Other"))), target);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // Looks up the count by the fallback material itself, walking all entries. An absent material
    // gives -100 on every read, so a check for one more than before would fail instead of passing
    // by accident.
    auto count = [](ObjectScript* material) {
        MaterialManagerStatics& s = SCV_MaterialManager::State();
        void* key = nullptr;
        void* value = nullptr;
        for (int32_t c = dravik_dictionary_next(s.m_fallbackMaterials, 0, &key, &value); c != -1;
             c = dravik_dictionary_next(s.m_fallbackMaterials, c, &key, &value))
        {
            auto* entry = *static_cast<FallbackMaterialScript**>(value);
            if (entry->fallbackMaterial == material)
                return entry->count;
        }
        return -100;
    };
    // Later checks compare with these starting values, so references already held elsewhere do not
    // matter.
    const int32_t before = count(first), otherBefore = count(other);
    auto assign = [&](ObjectScript* material) { UITests::Call(SubMeshUIClass(), "set_fallbackMaterial", sub, {material}); };
    assign(first);
    assign(first);
    EXPECT_EQ(count(first), before + 1) << "the same material twice counts once";
    // Switching has to release the old material as well as take the new one: first drops back to
    // its starting count while other rises by one.
    assign(other);
    EXPECT_EQ(count(first), before);
    EXPECT_EQ(count(other), otherBefore + 1);
    EXPECT_EQ(sub->m_sharedMaterial, other);
    // Assigning null gives up the last reference and also clears the child's shared material.
    assign(nullptr);
    EXPECT_EQ(count(other), otherBefore);
    EXPECT_EQ(sub->m_sharedMaterial, nullptr);
}
} // namespace

// One 32-pixel sprite at (64, 16) on a 128 by 64 sheet, placed 2 right of its
// pen and its top 28 above the baseline, advancing 36.
TEST_F(CanvasSubObjects, ASpriteQuadGoesToItsSheetsChildAtItsScaledMetricsWithItsSheetRectangle)
{
    static SCV_SpriteAsset& sprites = *new SCV_SpriteAsset();
    sprites.spriteInfoList.clear();
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 128, 64);
    Texture* sheetTexture = dynamic_pptr_cast<Texture>(reinterpret_cast<ObjectScript*>(texture)->m_CachedPtr);
    ownedMaterials.push_back(sheetTexture->GetInstanceID());
    Material* sheet = NewPlainMaterial("Sprite sheet");
    sheet->SetTexture(Lumaq::FastPropertyName("_MainTex"), sheetTexture);
    sprites.material = sheet;
    sprites.spriteSheet = sheetTexture;
    SCV_Sprite sprite;
    // The sheet rectangle spans x from 64 to 96 and y from 16 to 48, which the expected texture
    // coordinates below are worked out from.
    sprite.x = 64.0f;
    sprite.y = 16.0f;
    sprite.width = sprite.height = 32.0f;
    sprite.xOffset = 2.0f;
    sprite.yOffset = 28.0f;
    sprite.xAdvance = 36.0f;
    sprite.scale = 1.0f;
    sprites.spriteInfoList.push_back(sprite);
    settings.defaultSpriteAsset = &sprites;

    ScrivaneUGUIScript* t = NewComponent(u"");
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
    TextComputeMarginSize(&t->base);
    t->base.m_textAlignment = 257;
    SetText(t, u"a<sprite=0>b");
    const SCV_TextInfo& info = State(t).textInfo;
    ASSERT_EQ(info.characterCount, 3);
    ASSERT_EQ(info.materialCount, 2);
    // The sprite is character 1, between a and b, and uses the first material after the text's
    // own.
    ASSERT_EQ(info.characterInfo[1].materialReferenceIndex, 1);
    SubMeshUIScript* sub = Child(t, 1);
    ASSERT_NE(sub, nullptr);
    UI::CanvasRenderer* renderer = Renderer(sub->m_canvasRenderer);
    EXPECT_EQ(renderer->GetMaterial(0), sheet);
    EXPECT_NE(renderer->GetMeshData(), nullptr);

    // Scaled by the ascender 8 over the height 32: 0.25. The pen after 'a'
    // is 10; the first baseline lies one ascender (8) below the top.
    const RectScript r = UIScripts::RectTransformRect(TextRectTransform(&t->base));
    // With the scale of 0.25, the left edge is 10 + 0.5 = 10.5 from the rectangle's left, and the
    // right edge 8 further on, at 18.5.
    const float left = r.m_XMin + 10.0f + 2.0f * 0.25f, right = left + 32.0f * 0.25f;
    const float baseline = r.m_YMin + r.m_Height - 8.0f;
    // The top is 28 * 0.25 = 7 above the baseline and so 1 below the top of the rectangle; the
    // bottom is 8 lower, 1 below the baseline.
    const float top = baseline + 28.0f * 0.25f, bottom = top - 32.0f * 0.25f;
    // Corners run bottom left, top left, top right, bottom right. The texture coordinates below
    // use the same order, so index k means the same corner in both.
    const Vector3f positions[4] = {{left, bottom, 0}, {left, top, 0}, {right, top, 0}, {right, bottom, 0}};
    // The sheet rectangle over the sheet's size, rows from the bottom.
    const Vector2f uvs[4] = {{0.5f, 0.25f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
    const SCV_MeshInfo& buffers = info.meshInfo[1];
    ASSERT_EQ(buffers.vertexCount, 4);
    // What the child's own mesh holds, as uploaded.
    Mesh* mesh = dynamic_pptr_cast<Mesh>(sub->m_mesh->m_CachedPtr);
    ASSERT_NE(mesh, nullptr);
    // The mesh may hold more vertices than the quad uses, so only a minimum is asked for. It also
    // makes the element accesses below valid.
    ASSERT_GE(mesh->GetVertexCount(), 4u);
    // Sized for every vertex in the mesh, not just four, because the extract calls write the whole
    // array.
    std::vector<Vector3f> uploaded(mesh->GetVertexCount());
    std::vector<Vector2f> uploadedUV(mesh->GetVertexCount());
    std::vector<ColorRGBA32> uploadedColour(mesh->GetVertexCount());
    mesh->ExtractVertexArray(uploaded.data());
    // Channel 0 is read as two floats per vertex, straight into the vector's storage.
    mesh->ExtractUvArray(0, &uploadedUV[0].x, 2);
    mesh->ExtractColorArray(uploadedColour.data());
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(buffers.vertices[k].x, positions[k].x, 1e-4f);
        EXPECT_NEAR(buffers.vertices[k].y, positions[k].y, 1e-4f);
        EXPECT_NEAR(buffers.uvs0[k].x, uvs[k].x, 1e-6f);
        EXPECT_NEAR(buffers.uvs0[k].y, uvs[k].y, 1e-6f);
        EXPECT_NEAR(uploaded[k].x, positions[k].x, 1e-4f);
        EXPECT_NEAR(uploaded[k].y, positions[k].y, 1e-4f);
        EXPECT_NEAR(uploadedUV[k].x, uvs[k].x, 1e-6f);
        EXPECT_NEAR(uploadedUV[k].y, uvs[k].y, 1e-6f);
        EXPECT_EQ(uploadedColour[k], ColorRGBA32(255, 255, 255, 255));
    }
    // 'b' starts one scaled advance (9) after the sprite's pen.
    EXPECT_NEAR(info.characterInfo[2].origin, r.m_XMin + 19.0f, 1e-4f);
    // Two glyphs of four vertices each; the sprite between them adds nothing here.
    EXPECT_EQ(info.meshInfo[0].vertexCount, 8) << "a and b stay on the text's own mesh";

    // The sprite's colour: white unless tinted by the text colour, given its
    // own, or faded by the text's alpha.
    const struct
    {
        const char16_t* markup;
        // tintAll tints sprites without a tint attribute in the tag. overrideColours makes the
        // colour tag ignored, so in the last case the tinted sprite takes the white font colour
        // instead of red.
        bool tintAll, overrideColours;
        float fontAlpha;
        // Alpha is in bytes: the hex 80 in the sprite's own colour is 128, and a font alpha of 0.2
        // gives 0.2 * 255 = 51.
        ColorRGBA32 expected;
    } cases[] = {
        {u"<color=#00FF00>a<sprite=0 tint=1>", false, false, 1.0f, ColorRGBA32(0, 255, 0, 255)},
        {u"<color=#0000FF>a<sprite=0>", true, false, 1.0f, ColorRGBA32(0, 0, 255, 255)},
        {u"a<sprite=0 color=#FF000080>", false, false, 1.0f, ColorRGBA32(255, 0, 0, 128)},
        {u"a<sprite=0>", false, false, 0.2f, ColorRGBA32(255, 255, 255, 51)},
        {u"<color=#FF0000>a<sprite=0 tint=1>", false, true, 1.0f, ColorRGBA32(255, 255, 255, 255)},
    };
    for (const auto& c : cases)
    {
        // The markup is plain ASCII, so narrowing each character for the trace loses nothing.
        SCOPED_TRACE(std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)));
        t->base.m_tintAllSprites = c.tintAll;
        t->base.m_overrideHtmlColors = c.overrideColours;
        // Set afresh for each case, so the faded alpha of one does not carry over to the next.
        t->base.m_fontColor = {1.0f, 1.0f, 1.0f, c.fontAlpha};
        // The flags and colour above are written straight to the fields. Emptying the text first
        // makes the markup a real change, and the layout it brings on reads the new values.
        SetText(t, u"");
        SetText(t, c.markup);
        const SCV_TextInfo& tinted = State(t).textInfo;
        // Tags take up no character: only a and the sprite count.
        ASSERT_EQ(tinted.characterCount, 2);
        ASSERT_EQ(tinted.meshInfo[1].vertexCount, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(tinted.meshInfo[1].colors32[k], c.expected) << k;
    }
    settings.defaultSpriteAsset = nullptr;
}
