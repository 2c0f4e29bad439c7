// The running player with texts on the built-in font under the first scene's
// canvas: generator pixels per canvas unit for a bitmap font, a dynamic font
// on a scaled canvas and outside any canvas; the settings of a bitmap font;
// the mesh of the generator's quads; the font tracker's one subscription and
// the texts an atlas rebuild reaches; an image's hit test on an unreadable
// texture.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/FontUpdateTracker.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace UIScripts;
using namespace VorlaEngineScripts;

using namespace playerscene;

namespace
{
DravikObject* AddUI(const char* name, GameObject* parent, DravikClass* klass)
{
    GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    if (parent != nullptr)
        rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    rect->SetSizeDelta(Vector2f(200, 50));
    return reinterpret_cast<DravikObject*>(
        AddComponent(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&go)), dravik_class_get_type_object(klass)));
}

// Handlers of the font event bound to the tracker.
int TrackerHandlers()
{
    DravikClass* fontClass = ScriptClassOf<FontScript>();
    auto* event = static_cast<FontStatics*>(dravik_class_get_static_data(fontClass))->textureRebuilt;
    if (event == nullptr)
        return 0;
    DravikMethod* rebuild = dravik_class_get_method_from_name(UIClass("FontUpdateTracker"), "RebuildForFont", 1);
    auto* d = reinterpret_cast<CorlibDelegate*>(event);
    if (d->invocationList == nullptr)
        return d->method == rebuild ? 1 : 0;
    int n = 0;
    for (uint32_t i = 0; i < dravik_array_length(d->invocationList); ++i)
        n += reinterpret_cast<CorlibDelegate*>(dravik_array_data<DravikObject*>(d->invocationList)[i])->method == rebuild ? 1 : 0;
    return n;
}

bool Queued(DravikObject* element)
{
    IndexedSetScript* queue = CanvasUpdateRegistryInstance()->m_GraphicRebuildQueue;
    for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
        if (IndexedSetGet(queue, i) == element)
            return true;
    return false;
}

int MeshVertices(TextScript* text, const char* string)
{
    TextSetText(text, dravik_string_new(string));
    VertexHelperScript* vh = NewVertexHelper();
    TextPopulateMesh(text, vh);
    const int n = VertexHelperVertCount(vh);
    VertexHelperDispose(vh);
    return n;
}

void UseTexts()
{
    GameObject* canvasObject = Named("Canvas");
    TextRenderingPrivate::FontImpl* impl = TextRenderingPrivate::GetBuiltinFontImpl();
    if (canvasObject == nullptr || impl == nullptr)
    {
        std::fprintf(stderr, "no canvas or font\n");
        return;
    }
    auto* font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&impl->GetFont()));
    auto* a = reinterpret_cast<TextScript*>(AddUI("Text A", canvasObject, UIClass("Text")));
    auto* b = reinterpret_cast<TextScript*>(AddUI("Text B", canvasObject, UIClass("Text")));
    auto* outside = reinterpret_cast<TextScript*>(AddUI("Outside", nullptr, UIClass("Text")));

    auto* bitmap = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    bitmap->Reset();
    bitmap->SetName("bitmap");
    bitmap->SetFontSize(32);
    TextSetFont(a, reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(bitmap)));
    TextSetFontSize(a, 16);
    const TextGenerationSettingsScript s = TextGetGenerationSettings(a, {100.0f, 50.0f});
    auto* canvas = canvasObject->QueryComponent<UI::Canvas>();
    const float oldScale = canvas->GetOwnScaleFactor();
    canvas->SetScaleFactor(2.0f);
    TextSetFont(b, font);
    TextSetFont(outside, font);
    std::fprintf(stderr, "pixels per unit bitmap=%g dynamic=%g outside=%g\n", TextPixelsPerUnit(a), TextPixelsPerUnit(b),
                 TextPixelsPerUnit(outside));
    canvas->SetScaleFactor(oldScale);
    std::fprintf(stderr, "bitmap settings size=%d min=%d max=%d scale=%g\n", s.fontSize, s.resizeTextMinSize, s.resizeTextMaxSize,
                 s.scaleFactor);
    std::fprintf(stderr, "mesh empty=%d A=%d AB=%d\n", MeshVertices(b, ""), MeshVertices(b, "A"), MeshVertices(b, "AB"));

    // Outside and b share the built-in font; a moves to it too.
    TextSetFont(a, font);
    DestroySingleObject(bitmap);
    std::fprintf(stderr, "tracked=%d handlers=%d\n", FontUpdateTrackerCount(font), TrackerHandlers());

    BehaviourScript* behaviours[] = {reinterpret_cast<BehaviourScript*>(a), reinterpret_cast<BehaviourScript*>(b),
                                     reinterpret_cast<BehaviourScript*>(outside)};
    for (BehaviourScript* behaviour : behaviours)
        SetEnabled(behaviour, false);
    std::fprintf(stderr, "untracked=%d handlers=%d\n", FontUpdateTrackerCount(font), TrackerHandlers());
    for (BehaviourScript* behaviour : behaviours)
        SetEnabled(behaviour, true);
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
    const bool settled = !Queued(reinterpret_cast<DravikObject*>(a)) && !Queued(reinterpret_cast<DravikObject*>(b));

    // Many large glyphs grow the atlas, which rebuilds it.
    std::u16string many;
    for (char16_t c = 0x21; c < 0x17F; ++c)
        many += c;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Font::RequestCharactersInTexture(System.String,System.Int32,VorlaEngine.FontStyle)", font,
                        dravik_string_new_utf16(many.data(), many.size()), int32_t(90), int32_t(0));
    std::fprintf(stderr, "settled=%d rebuilt queued a=%d b=%d\n", settled ? 1 : 0, Queued(reinterpret_cast<DravikObject*>(a)) ? 1 : 0,
                 Queued(reinterpret_cast<DravikObject*>(b)) ? 1 : 0);

    // A sprite on a texture scripts cannot read: one error per test, and a hit.
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 16, 16);
    static_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)))->SetIsReadable(false);
    RectScript rect{0, 0, 16, 16};
    Vector2Script pivot{0.5f, 0.5f};
    Vector4Script border{};
    auto* sprite = VORLA_INTERNAL_CALL(SpriteScript*,
                                       "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                                       "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                                       "VorlaEngine.Vector4&,System.Boolean)",
                                       texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
    auto* image = reinterpret_cast<ImageScript*>(AddUI("Unreadable", canvasObject, UIClass("Image")));
    ImageSetSprite(image, sprite);
    image->m_AlphaHitTestMinimumThreshold = 0.5f;
    LogCapture log;
    const bool first = ImageIsRaycastLocationValid(image, {0.0f, 0.0f}, nullptr);
    const bool second = ImageIsRaycastLocationValid(image, {1.0f, 1.0f}, nullptr);
    std::fprintf(stderr, "unreadable hits=%d,%d errors=%zu\n", first ? 1 : 0, second ? 1 : 0,
                 log.Count("whose sprite texture cannot be read. Texture '' is not readable"));
}

class TextController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 3)
            UseTexts();
    }
    int ticks = 0;
};

void BootAndUseTexts()
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new TextController(), 5));
}
} // namespace

TEST(PlayerUITextDeathTest, TextsScaleMeshAndFollowTheirFontsAtlas)
{
    EXPECT_EXIT(BootAndUseTexts(), ::testing::ExitedWithCode(0),
                "pixels per unit bitmap=2 dynamic=2 outside=1\n"
                "bitmap settings size=0 min=0 max=0 scale=2\n"
                "mesh empty=0 A=4 AB=8\n"
                "tracked=3 handlers=1\n"
                "untracked=0 handlers=0\n"
                "settled=1 rebuilt queued a=1 b=1\n"
                "unreadable hits=1,1 errors=2\n");
}
