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
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/FontUpdateTracker.h"
#include "Scripts/UI/Core/Graphic.h"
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
#include <cstring>
#include <string>

using namespace UIScripts;
using namespace VorlaEngineScripts;

using namespace playerscene;

namespace
{
// The rect takes its parent before its size, and a null parent leaves the object a root, under no
// canvas. The result is the new script component, not its game object; callers cast it to the
// script struct that klass stands for, and nothing here checks that the two agree.
DravikObject* AddUI(const char* name, GameObject* parent, DravikClass* klass)
{
    GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
    // The cast holds because the object was just created with a RectTransform as its transform.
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
    // A delegate with a single target has no invocation list and carries the method itself; once
    // several are combined, the list holds them and each entry has to be looked at.
    if (d->invocationList == nullptr)
        return d->method == rebuild ? 1 : 0;
    int n = 0;
    for (uint32_t i = 0; i < dravik_array_length(d->invocationList); ++i)
        n += reinterpret_cast<CorlibDelegate*>(dravik_array_data<DravikObject*>(d->invocationList)[i])->method == rebuild ? 1 : 0;
    return n;
}

// Tells whether an element waits for a graphic rebuild, by object identity. An update empties the
// queue, so the answer means something only between the change under test and the next update.
bool Queued(DravikObject* element)
{
    IndexedSetScript* queue = CanvasUpdateRegistryInstance()->m_GraphicRebuildQueue;
    for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
        if (IndexedSetGet(queue, i) == element)
            return true;
    return false;
}

// Calls the text's fill directly on a fresh helper, without a canvas update or a renderer. Each
// glyph is a quad of four vertices, so "AB" gives 8. The text keeps the string afterwards.
int MeshVertices(TextScript* text, const char* string)
{
    TextSetText(text, dravik_string_new(string));
    VertexHelperScript* vh = NewVertexHelper();
    TextPopulateMesh(text, vh);
    // The count is read before the helper is disposed.
    const int n = VertexHelperVertCount(vh);
    VertexHelperDispose(vh);
    return n;
}

// Runs the whole sequence in one frame. The steps share the three texts and the built-in font, so
// their order matters, and each print is one line of the output the test expects. Without a canvas
// or font it stops early and those lines never appear.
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
    // No parent means no canvas, so this text is expected to stay at 1 pixel per unit whatever the
    // canvas's scale is.
    auto* outside = reinterpret_cast<TextScript*>(AddUI("Outside", nullptr, UIClass("Text")));

    auto* bitmap = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    bitmap->Reset();
    bitmap->SetName("bitmap");
    // Font size 32 against the text's size 16 gives the expected 32 / 16 = 2 pixels per unit.
    bitmap->SetFontSize(32);
    TextSetFont(a, reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(bitmap)));
    TextSetFontSize(a, 16);
    // Taken before the canvas scale is changed below, so the scale of 2 expected in these settings
    // reflects the font ratio. The sizes are expected to be 0 for this font.
    const TextGenerationSettingsScript s = TextGetGenerationSettings(a, {100.0f, 50.0f});
    auto* canvas = canvasObject->QueryComponent<UI::Canvas>();
    // Kept so that the scale can be put back after the measurement and the later steps run at the
    // scene's own scale.
    const float oldScale = canvas->GetOwnScaleFactor();
    canvas->SetScaleFactor(2.0f);
    TextSetFont(b, font);
    TextSetFont(outside, font);
    std::fprintf(stderr, "pixels per unit bitmap=%g dynamic=%g outside=%g\n", TextPixelsPerUnit(a), TextPixelsPerUnit(b),
                 TextPixelsPerUnit(outside));
    canvas->SetScaleFactor(oldScale);
    std::fprintf(stderr, "bitmap settings size=%d min=%d max=%d scale=%g\n", s.fontSize, s.resizeTextMinSize, s.resizeTextMaxSize,
                 s.scaleFactor);
    // C++ leaves the order of these three calls open. The counts do not depend on it, because each
    // call sets its own string before filling.
    std::fprintf(stderr, "mesh empty=%d A=%d AB=%d\n", MeshVertices(b, ""), MeshVertices(b, "A"), MeshVertices(b, "AB"));

    // Outside and b share the built-in font; a moves to it too.
    TextSetFont(a, font);
    // Destroyed only after text a has moved to the built-in font; earlier, a would still refer to
    // a font that is gone.
    DestroySingleObject(bitmap);
    // Three texts on one font must share a single handler: tracked=3, handlers=1.
    std::fprintf(stderr, "tracked=%d handlers=%d\n", FontUpdateTrackerCount(font), TrackerHandlers());

    BehaviourScript* behaviours[] = {reinterpret_cast<BehaviourScript*>(a), reinterpret_cast<BehaviourScript*>(b),
                                     reinterpret_cast<BehaviourScript*>(outside)};
    // Disabling all three takes them out of the tracker, and with the last one its handler must
    // leave the event too. They are enabled again below because the atlas step needs them tracked.
    for (BehaviourScript* behaviour : behaviours)
        SetEnabled(behaviour, false);
    std::fprintf(stderr, "untracked=%d handlers=%d\n", FontUpdateTrackerCount(font), TrackerHandlers());
    for (BehaviourScript* behaviour : behaviours)
        SetEnabled(behaviour, true);
    // Drains what enabling and the earlier changes queued. Without this a text could be queued
    // already, and finding it there later would say nothing about the atlas.
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
    const bool settled = !Queued(reinterpret_cast<DravikObject*>(a)) && !Queued(reinterpret_cast<DravikObject*>(b));

    // Many large glyphs grow the atlas, which rebuilds it.
    std::u16string many;
    // The end is exclusive: 0x21 to 0x17E makes 350 characters.
    for (char16_t c = 0x21; c < 0x17F; ++c)
        many += c;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Font::RequestCharactersInTexture(System.String,System.Int32,VorlaEngine.FontStyle)", font,
                        dravik_string_new_utf16(many.data(), many.size()), int32_t(90), int32_t(0));
    // The queue is read with no update in between, so it still holds what the request put there.
    std::fprintf(stderr, "settled=%d rebuilt queued a=%d b=%d\n", settled ? 1 : 0, Queued(reinterpret_cast<DravikObject*>(a)) ? 1 : 0,
                 Queued(reinterpret_cast<DravikObject*>(b)) ? 1 : 0);

    // A sprite on a texture scripts cannot read: one error per test, and a hit.
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 16, 16);
    // Readability is cleared on the native texture behind the script object, after the constructor
    // has made it.
    static_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)))->SetIsReadable(false);
    RectScript rect{0, 0, 16, 16};
    Vector2Script pivot{0.5f, 0.5f};
    Vector4Script border{};
    // The rect, pivot and border go by address because the signature takes them by reference. The
    // rect covers the full 16 by 16 texture.
    auto* sprite = VORLA_INTERNAL_CALL(SpriteScript*,
                                       "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                                       "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                                       "VorlaEngine.Vector4&,System.Boolean)",
                                       texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
    auto* image = reinterpret_cast<ImageScript*>(AddUI("Unreadable", canvasObject, UIClass("Image")));
    ImageSetSprite(image, sprite);
    // A threshold above zero makes the hit test ask for the sprite's alpha, which this texture
    // cannot give.
    image->m_AlphaHitTestMinimumThreshold = 0.5f;
    // Created right before the two hit tests, so messages from the set-up stay out of the count.
    LogCapture log;
    const bool first = ImageIsRaycastLocationValid(image, {0.0f, 0.0f}, nullptr);
    const bool second = ImageIsRaycastLocationValid(image, {1.0f, 1.0f}, nullptr);
    std::fprintf(stderr, "unreadable hits=%d,%d errors=%zu\n", first ? 1 : 0, second ? 1 : 0,
                 log.Count("whose sprite texture cannot be read. Texture '' is not readable"));
}

// A text whose own fill moves its first vertex after the text's fill, as a
// script's override may.
void ShiftedPopulateMesh(TextScript* text, VertexHelperScript* vh)
{
    TextPopulateMesh(text, vh);
    // A text without quads has no vertex 0 to read or write.
    if (VertexHelperVertCount(vh) == 0)
        return;
    UIVertexScript v{};
    // The vertex is read whole and written back whole, so only its x differs from the text's own
    // fill.
    VertexHelperPopulateUIVertex(vh, v, 0);
    v.position.x += 1000.0f;
    VertexHelperSetUIVertex(vh, v, 0);
}

// Name, return type and parameter match the fill method of Text, and the method is virtual, so a
// rebuild that calls it on a ShiftedText arrives at ShiftedPopulateMesh.
const DravikMethodDefinition kShiftedMethods[] = {
    {"OnPopulateMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&ShiftedPopulateMesh>},
};
// The instance size is that of TextScript, which lets CompareFillPaths treat the component as a
// TextScript like the others.
const DravikClassDefinition kTestClasses[] = {
    {"", "ShiftedText", "VorlaEngine.UI.Text", kDravikClassPublic, sizeof(TextScript), {}, kShiftedMethods},
};

// Kept in two parts because the comparisons differ: a changed uv or position is checked in the
// vertices, while the rest is compared apart or left out.
struct RendererMesh
{
    std::string vertices;   // the layout, then the bytes
    std::string rest;       // indices and their bounds
};

// Copies the mesh out of the renderer, so a result stays valid when the next text replaces the
// mesh. Without a renderer or mesh both strings are empty, and two such results compare equal.
RendererMesh MeshOf(GameObject& go)
{
    RendererMesh out;
    auto* renderer = go.QueryComponent<UI::CanvasRenderer>();
    const SharedMeshData* data = renderer != nullptr ? renderer->GetMeshData() : nullptr;
    if (data == nullptr)
        return out;
    const VertexData& vd = data->m_VertexData;
    // Putting the channel layout first makes meshes differ when their bytes agree but are laid out
    // differently.
    out.vertices.assign(reinterpret_cast<const char*>(vd.GetChannels()), sizeof(ChannelInfo) * kShaderChannelCount);
    out.vertices.append(reinterpret_cast<const char*>(vd.GetDataPtr()), vd.GetDataSize());
    out.rest.assign(reinterpret_cast<const char*>(data->m_IndexBuffer.data()), data->m_IndexBuffer.size());
    for (const SubMesh& sub : data->m_SubMeshes)
        out.rest.append(reinterpret_cast<const char*>(&sub.localAABB), sizeof sub.localAABB);
    return out;
}

// The layout's bytes before the vertices in RendererMesh::vertices.
constexpr size_t kLayoutBytes = sizeof(ChannelInfo) * kShaderChannelCount;

// Gives four texts the same string, font and size, and compares each of the other three with the
// first, byte for byte. Where a subject should differ, the first one's mesh is edited by hand into
// the expected result.
void CompareFillPaths()
{
    GameObject* canvasObject = Named("Canvas");
    TextRenderingPrivate::FontImpl* impl = TextRenderingPrivate::GetBuiltinFontImpl();
    if (canvasObject == nullptr || impl == nullptr)
    {
        std::fprintf(stderr, "no canvas or font\n");
        return;
    }
    // Script components come from the player's script assembly.
    DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
    // Must come before the subjects table, which looks up ShiftedText by name in this image.
    dravik_image_add_classes(image, kTestClasses);
    auto* font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&impl->GetFont()));
    struct Subject
    {
        const char* name;
        DravikClass* klass;
        const char* modifier;
        // Applies to the modifier and is ignored where there is none.
        bool enabled;
        GameObject* go = nullptr;
        TextScript* text = nullptr;
    } subjects[] = {
        {"Records", UIClass("Text"), nullptr, false},
        {"Lists", UIClass("Text"), "Shadow", false},   // a modifier that writes nothing
        {"UV1", UIClass("Text"), "PositionAsUV1", true},
        {"Shifted", dravik_class_from_name(image, "", "ShiftedText"), nullptr, false},
    };
    for (Subject& s : subjects)
    {
        s.text = reinterpret_cast<TextScript*>(AddUI(s.name, canvasObject, s.klass));
        s.go = static_cast<GameObject*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(GetGameObject(reinterpret_cast<ComponentScript*>(s.text)))));
        TextSetFont(s.text, font);
        TextSetFontSize(s.text, 14);
        if (s.modifier != nullptr)
        {
            auto* modifier = reinterpret_cast<BehaviourScript*>(AddComponent(
                reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(s.go)), dravik_class_get_type_object(UIClass(s.modifier))));
            SetEnabled(modifier, s.enabled);
        }
    }
    // One glyph, a word, a line too long for the 200-unit width, a line break, rich text with a
    // second size, nothing, and a lone space.
    const char* const texts[] = {"A", "Hello", "The quick brown fox jumps over the lazy dog 0123456789. Again and again it jumps.",
                                 "two\nlines", "<b>bold</b> <color=#ff0000>red</color> <size=30>big</size>", "", " "};
    int same = 0, uv1 = 0, shifted = 0, quads = 0;
    for (const char* t : texts)
    {
        for (Subject& s : subjects)
        {
            TextSetText(s.text, dravik_string_new(t));
            // Marks each subject dirty explicitly, so the coming update refills all four.
            GraphicSetVerticesDirty(reinterpret_cast<GraphicScript*>(s.text));
        }
        // One update fills all the subjects; until it has run, the renderers still hold the
        // previous text's meshes.
        CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
        const RendererMesh records = MeshOf(*subjects[0].go);
        const RendererMesh lists = MeshOf(*subjects[1].go);
        // Anything beyond the layout is vertex data. The empty string has none, hence 6 of 7.
        quads += records.vertices.size() > kLayoutBytes ? 1 : 0;
        same += records.vertices == lists.vertices && records.rest == lists.rest ? 1 : 0;
        // uv1 takes each position's x and y; the rest stays.
        RendererMesh expected = records;
        // A vertex takes 76 bytes, with the position at 0 and uv1 at 36; the 8 bytes are two
        // floats. For the second vertex, bytes 76 to 83 after the layout go to 112 to 119. An
        // empty mesh fails the condition at once, so nothing is written.
        for (size_t v = kLayoutBytes; v + 76 <= expected.vertices.size(); v += 76)
            std::memcpy(&expected.vertices[v + 36], &expected.vertices[v], 8);
        const RendererMesh moved = MeshOf(*subjects[2].go);
        uv1 += moved.vertices == expected.vertices && moved.rest == records.rest ? 1 : 0;
        // The override's first vertex 1000 to the right.
        expected = records;
        if (expected.vertices.size() > kLayoutBytes)
        {
            float x;
            // Copied through a float because the string's bytes carry no alignment promise for
            // one.
            std::memcpy(&x, &expected.vertices[kLayoutBytes], 4);
            x += 1000.0f;
            std::memcpy(&expected.vertices[kLayoutBytes], &x, 4);
        }
        // Only the vertices are compared: moving a vertex by 1000 may also move the bounds kept in
        // the rest.
        shifted += MeshOf(*subjects[3].go).vertices == expected.vertices ? 1 : 0;
    }
    std::fprintf(stderr, "fill paths texts=%zu with quads=%d same=%d uv1=%d shifted=%d\n", std::size(texts), quads, same, uv1, shifted);
}

class TextController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        // The base call comes first, so the work happens after the third frame's own update;
        // testing for equality makes it run once.
        if (++ticks == 3)
            UseTexts();
    }
    int ticks = 0;
};

void BootAndUseTexts()
{
    shellprocesstest::PrepareProcess();
    // The process must end here for EXPECT_EXIT to see a status. The controller is never deleted,
    // since the process ends with it.
    exit(shellprocesstest::RunApplication(*new TextController(), 5));
}

class FillPathsController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 3)
            CompareFillPaths();
    }
    int ticks = 0;
};

void BootAndCompareFillPaths()
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new FillPathsController(), 4));
}
} // namespace

// Every text, with quads or none, meshes alike from the records and from the
// lists; a modifier's and an override's writes to the helper reach the mesh.
TEST(PlayerUITextDeathTest, TheRecordsMeshAsTheListsAndLaterWritesReachTheMesh)
{
    // Each count must reach the number of texts except quads, so a text added to the list changes
    // all of these numbers.
    EXPECT_EXIT(BootAndCompareFillPaths(), ::testing::ExitedWithCode(0), "fill paths texts=7 with quads=6 same=7 uv1=7 shifted=7\n");
}

TEST(PlayerUITextDeathTest, TextsScaleMeshAndFollowTheirFontsAtlas)
{
    // The strings join into one pattern, so the seven lines must appear back to back; a print
    // added between them in UseTexts breaks the match.
    EXPECT_EXIT(BootAndUseTexts(), ::testing::ExitedWithCode(0),
                "pixels per unit bitmap=2 dynamic=2 outside=1\n"
                "bitmap settings size=0 min=0 max=0 scale=2\n"
                "mesh empty=0 A=4 AB=8\n"
                "tracked=3 handlers=1\n"
                "untracked=0 handlers=0\n"
                "settled=1 rebuilt queued a=1 b=1\n"
                "unreadable hits=1,1 errors=2\n");
}
