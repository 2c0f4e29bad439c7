/*
 * Builds and tears down the scene the input field tests run on. Build nests field, viewport and
 * text objects, wires the engine objects by hand, has the caret object made, then hands the
 * content to SetText, which stores it and runs one canvas rebuild. The readers Info, TextPosition
 * and CaretVertices look at what the last rebuild left, so a test that changes the field directly
 * must call Settle before reading. One font and its script object serve every test, while the
 * material and atlas texture are made per Build and destroyed in TearDown.
 */
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/RichText/Controls/InputFieldView.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace ControlsTests
{
namespace
{
SCV_FontAsset* MakeFont()
{
    auto* font = new SCV_FontAsset();
    FaceInfo face;
    face.name = "Input Test Sans";
    face.pointSize = 10;
    face.scale = 1;
    face.lineHeight = 12;
    face.ascender = 8;
    face.descender = -2;
    face.capHeight = 7;
    face.tabWidth = 10;
    face.subSize = 0.5f;
    face.atlasWidth = 100;
    face.atlasHeight = 100;
    font->AddFaceInfo(face);
    dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
    // Every glyph gets the same box and advance, so expected positions follow from the character
    // index alone: three characters are 30 units wide whatever they are.
    auto add = [&](int32_t code) {
        SCV_Glyph g;
        g.id = code;
        g.x = 10;
        g.y = 20;
        g.width = 8;
        g.height = 10;
        g.xOffset = 1;
        g.yOffset = 8;
        g.xAdvance = 10;
        g.scale = 1;
        glyphs.push_back(g);
    };
    // Tab, line feed, carriage return and space need records too, as the tests lay out text with
    // line breaks.
    for (int32_t code : {9, 10, 13, 32})
        add(code);
    for (int32_t c = '!'; c <= '~'; ++c)
        add(c);
    font->AddGlyphInfo(glyphs.data(), glyphs.size());
    // Runs after both the face and the glyphs are added, since it reads what they supplied.
    font->ReadFontDefinition();
    return font;
}

// Kept for the whole run, like the native font.
FontAssetScript* FontScript()
{
    static FontAssetScript* const script = [] {
        DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), "Scrivo", "SCV_FontAsset");
        auto* made = reinterpret_cast<FontAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(klass)));
        // The handle is dropped and never freed, so the collector cannot reclaim the object that
        // the static pointer refers to.
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(made), false);
        made->native = &InputTestFont();
        return made;
    }();
    return script;
}

// With both anchors at one point, the size delta is the size itself: 100 x 24 spans -50 to 50 and
// -12 to 12 about the parent's centre.
void Centre(RectTransformScript* rect, float width, float height)
{
    UIScripts::RectSetAnchorMin(rect, {0.5f, 0.5f});
    UIScripts::RectSetAnchorMax(rect, {0.5f, 0.5f});
    UIScripts::RectSetAnchoredPosition(rect, {0.0f, 0.0f});
    UIScripts::RectSetSizeDelta(rect, {width, height});
}
} // namespace

SCV_FontAsset& InputTestFont()
{
    static SCV_FontAsset* const font = MakeFont();
    return *font;
}

void InputFieldTest::SetUp()
{
    ControlsTest::SetUp();
    SCV_Settings::SetInstance(&settings);
    screen = std::make_unique<ScopedTestScreen>(1125, 2436);
}

void InputFieldTest::TearDown()
{
    ControlsTest::TearDown();
    // One more rebuild pass after the base teardown, while the settings and screen are still in
    // place.
    Settle();
    // The installed instance is a member of this fixture, so the global pointer must be cleared
    // before the fixture is destroyed.
    SCV_Settings::SetInstance(nullptr);
    screen.reset();
    // Objects are kept by ID, not pointer, so one that is already gone looks up as null and is
    // skipped.
    for (int32_t id : ownedObjects)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
}

void InputFieldTest::Build(std::u16string_view content, float width, float height, int32_t lineType)
{
    fieldObject = &UITests::NewUIObject("field", canvasObject);
    field = reinterpret_cast<InputFieldScript*>(UITests::AddScript(*fieldObject, InputFieldClass()));
    ASSERT_NE(field, nullptr);
    Centre(UITests::RectOf(*fieldObject), width, height);
    viewportObject = &UITests::NewUIObject("viewport", fieldObject);
    Centre(UITests::RectOf(*viewportObject), width, height);
    GameObject& textObject = UITests::NewUIObject("text", viewportObject);
    Centre(UITests::RectOf(textObject), width, height);

    ScrivaneUGUIScript* component = nullptr;
    {
        LogCapture fontless;   // its own Awake finds no font yet
        component = reinterpret_cast<ScrivaneUGUIScript*>(UITests::AddScript(textObject, ScrivaneUGUIClass()));
    }
    ASSERT_NE(component, nullptr);
    text = &component->base;
    FontAssetScript* font = FontScript();
    text->m_fontAsset = font;
    auto* face = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    face->Reset();
    face->SetName("Input face");
    ownedObjects.push_back(face->GetInstanceID());
    auto* atlas = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(atlas, 4, 4);
    ObjectScript* atlasObject = reinterpret_cast<ObjectScript*>(atlas);
    ownedObjects.push_back(atlasObject->m_CachedPtr->GetInstanceID());
    face->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(atlasObject->m_CachedPtr));
    text->m_sharedMaterial = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(face));
    // The font script outlives the test but this atlas and material do not, so each Build must
    // assign them afresh.
    font->atlas = atlasObject;
    font->asset.material = text->m_sharedMaterial;
    // Awake runs again here, now that the font and material are assigned.
    UITests::Call(ScrivaneUGUIClass(), "Awake", text);
    UITests::Call(ScrivaneUGUIClass(), "OnEnable", text);
    // Matches the face's point size, so the 10-unit advance applies unscaled.
    text->m_fontSize = 10.0f;
    text->m_enableWordWrapping = false;
    text->m_margin = Vector4Script{0.0f, 0.0f, 0.0f, 0.0f};
    text->m_textAlignment = 0x101;

    field->m_TextViewport = UITests::RectOf(*viewportObject);
    field->m_TextComponent = text;
    field->m_LineType = lineType;
    // On this platform the field draws its caret only while the keyboard's own input line is hidden.
    field->m_HideMobileInput = true;
    // Comes after the viewport and text are assigned, because the caret object is placed in that
    // viewport beside the text.
    InputFieldCreateCaretObject(field);
    SetText(content);
}

void InputFieldTest::SetText(std::u16string_view content)
{
    // The length is passed explicitly, so the view needs no terminator.
    InputFieldSetText(field, dravik_string_new_utf16(content.data(), content.size()));
    Settle();
}

void InputFieldTest::Settle()
{
    UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance());
}

// Refers to the text's live state, not a snapshot: a later rebuild can change what it shows.
const SCV_TextInfo& InputFieldTest::Info() const
{
    return TextStateOf(text)->textInfo;
}

Vector2Script InputFieldTest::TextPosition() const
{
    return RectTransformGetAnchoredPosition(TextRectTransform(text));
}

std::vector<Vector3Script> InputFieldTest::CaretVertices() const
{
    if (field->m_CaretMesh == nullptr)
        return {};
    DravikArray* vertices = MeshVertices(reinterpret_cast<MeshScript*>(field->m_CaretMesh));
    if (vertices == nullptr)
        return {};
    const Vector3Script* data = dravik_array_data<Vector3Script>(vertices);
    // Copied out, so a test can hold the result across later rebuilds. A caret or one selected
    // line gives four vertices, a selection over three lines twelve.
    return std::vector<Vector3Script>(data, data + dravik_array_length(vertices));
}
} // namespace ControlsTests
