// What an input field shows: the label (composition text, password mask and
// the window of characters or lines that keeps the caret in view), the caret
// and selection quads in an object of their own beside the text, the blink,
// and the layout values the field reports.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Events/BaseInputModule.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kCaretSuffix = " Caret";
constexpr int32_t kLatePreRender = 4;
constexpr int32_t kCaretHideFlags = 52;
constexpr int32_t kRuntimeMeshHideFlags = 61;

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// The method as the object's class or one of its bases defines it.
DravikMethod* FindMethod(DravikClass* klass, const char* name, int parameters, const char* firstParameterType = nullptr,
                         int typedParameter = 0)
{
    // The search goes from the most derived class upwards, so an override is found before the
    // method it overrides. The parameter type is needed just where name and count fit several
    // overloads.
    for (; klass != nullptr; klass = dravik_class_get_parent(klass))
        for (DravikMethod* m : dravik_class_get_methods(klass))
            if (std::string_view(dravik_method_get_name(m)) == name && dravik_method_get_param_count(m) == parameters &&
                (firstParameterType == nullptr || dravik_type_get_name(dravik_method_get_param_type(m, typedParameter)) == firstParameterType))
                return m;
    return nullptr;
}

// Calls a method by name on the target's own class. At most four arguments fit, and nothing checks
// this. Value types are passed by pointer and objects as themselves. The first method with that
// name and count wins, so overloads that differ only in type need FindMethod directly. The target
// must not be null, since its class is read first.
DravikObject* Invoke(void* target, const char* name, std::initializer_list<void*> arguments = {})
{
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    DravikMethod* m = FindMethod(dravik_object_get_class(AsObject(target)), name, n);
    return dravik_runtime_invoke_virtual(m, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

template<class T>
T Unboxed(DravikObject* boxed)
{
    // A null result becomes a zeroed value, so callers need no check of their own.
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : T{};
}

// The view borrows the managed string's characters and holds no copy. A null string reads as
// empty.
std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

GameObjectScript* GameObjectOf(void* component)
{
    return GetGameObject(static_cast<ComponentScript*>(component));
}

RectTransformScript* TextRect(InputFieldScript* self)
{
    return GraphicRectTransform(reinterpret_cast<GraphicScript*>(self->m_TextComponent));
}

RectScript TextRectangle(InputFieldScript* self)
{
    return RectTransformRect(TextRect(self));
}

// ---- generator records ----

template<class T>
std::span<T> ListItems(DravikObject* list)
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    if (l == nullptr || l->items == nullptr || l->size <= 0)
        return {};
    // The length comes from the list's size because its backing array may be longer. The span
    // points into that array, so it must not be kept past a change to the list.
    return {dravik_array_data<T>(l->items), size_t(l->size)};
}

// A snapshot of a generator's layout for use within one call. Its spans borrow the generator's
// lists, so take a new one after the generator has been filled again.
struct Records
{
    std::span<UICharInfoScript> characters;
    std::span<UILineInfoScript> lines;
    int32_t characterCount = 0;
    // The generator counts one more than the visible characters: a count of 6 means 5. Empty
    // records give -1, so the callers leave early when there are no lines.
    int32_t CountVisible() const { return characterCount - 1; }
};

Records RecordsOf(TextGeneratorScript* generator)
{
    Records r;
    if (generator == nullptr)
        return r;
    r.characters = ListItems<UICharInfoScript>(Invoke(generator, "get_characters"));
    r.lines = ListItems<UILineInfoScript>(Invoke(generator, "get_lines"));
    r.characterCount = TextGeneratorCharacterCount(generator);
    return r;
}

float LineTop(const Records& r, int32_t i)
{
    return r.lines[size_t(i)].topY;
}

// The last line's bottom takes its leading in.
float LineBottom(const Records& r, int32_t i)
{
    const UILineInfoScript& line = r.lines[size_t(i)];
    // Heights run downwards, so a bottom is smaller than its top. With a top of 0, a height of 20
    // and a leading of 3, the bottom is -20, or -17 for the last line.
    float bottom = line.topY - float(line.height);
    if (i == int32_t(r.lines.size()) - 1)
        bottom += line.leading;
    return bottom;
}

TextGeneratorScript* NewTextGenerator()
{
    DravikObject* generator = dravik_object_new(ScriptClassOf<TextGeneratorScript>());
    dravik_runtime_invoke(FindMethod(ScriptClassOf<TextGeneratorScript>(), ".ctor", 0), generator, nullptr, nullptr);
    return reinterpret_cast<TextGeneratorScript*>(generator);
}

// ---- the visible window ----

void MultiLineWindow(InputFieldScript* self, TextGeneratorScript* g, const Records& r, int32_t caretPos, float height)
{
    const int32_t last = int32_t(r.lines.size()) - 1;
    const int32_t caretLine = InputFieldDetermineCharacterLine(caretPos, g);
    float bottom;
    int32_t startLine;
    if (caretPos > self->m_VisibleEnd)
    {
        self->m_VisibleEnd = InputFieldGetLineEndPosition(g, caretLine);
        bottom = LineBottom(r, caretLine);
        startLine = caretLine;
    }
    else
    {
        // A caret above the window pulls the start up to its own line. Otherwise the start stays
        // and the end is worked out again from there, as the text may have changed.
        if (caretPos < self->m_VisibleStart)
            self->m_VisibleStart = InputFieldGetLineStartPosition(g, caretLine);
        startLine = InputFieldDetermineCharacterLine(self->m_VisibleStart, g);
        const float top = LineTop(r, startLine);
        bottom = LineBottom(r, startLine);
        int32_t endLine = startLine;
        while (endLine < last)
        {
            bottom = LineBottom(r, endLine + 1);
            // Leaving here keeps bottom at the line that did not fit, so the upward loop below
            // adds nothing. If the last line is reached instead, that loop fills any room left
            // with earlier lines.
            if (top - bottom > height)
                break;
            ++endLine;
        }
        self->m_VisibleEnd = InputFieldGetLineEndPosition(g, endLine);
    }
    while (startLine > 0 && LineTop(r, startLine - 1) - bottom <= height)
        --startLine;
    self->m_VisibleStart = InputFieldGetLineStartPosition(g, startLine);
}

// Picks the run of characters that fits the width and holds the caret. The start is the first
// shown character and the end is one past the last.
void SingleLineWindow(InputFieldScript* self, const Records& r, int32_t caretPos, float extentsWidth)
{
    const int32_t visible = r.CountVisible();
    auto widthOf = [&](int32_t i) { return i >= 0 && i < int32_t(r.characters.size()) ? r.characters[size_t(i)].charWidth : 0.0f; };
    // The text may have become shorter since the window was last set.
    if (self->m_VisibleEnd > visible)
        self->m_VisibleEnd = visible;
    float width = 0.0f;
    // The window is refilled leftwards from the caret. With characters 10 wide, a width of 50 and
    // the caret at 8, characters 7 down to 3 fit, giving 3 to 8. A caret right at the end of a
    // scrolled window is treated the same way, so deleting there brings hidden characters back in
    // from the left.
    if (caretPos > self->m_VisibleEnd || (caretPos == self->m_VisibleEnd && self->m_VisibleStart > 0))
    {
        self->m_VisibleEnd = caretPos;
        self->m_VisibleStart = caretPos;
        for (int32_t i = caretPos - 1; i >= 0; --i)
        {
            if (width + widthOf(i) > extentsWidth)
                break;
            width += widthOf(i);
            self->m_VisibleStart = i;
        }
    }
    else
    {
        if (caretPos < self->m_VisibleStart)
            self->m_VisibleStart = caretPos;
        // The start is kept and the loop below measures the end again from nothing. If the start
        // moved back to 2 in the same example, the end becomes 7.
        self->m_VisibleEnd = self->m_VisibleStart;
    }
    // After a leftward fill the width already holds those characters, so this adds characters to
    // the right of the caret only if room is left.
    while (self->m_VisibleEnd < visible)
    {
        width += widthOf(self->m_VisibleEnd);
        if (width > extentsWidth)
            break;
        ++self->m_VisibleEnd;
    }
}

// ---- the label ----

void UpdateLabel(InputFieldScript* self)
{
    // The last test stops recursion: UpdateLabel is also registered as a callback for the text's
    // dirty vertices, and setting the text below can set that off.
    if (IsNull(self->m_TextComponent) || IsNull(TextFont(self->m_TextComponent)) || self->m_UpdatingLabel)
        return;
    self->m_UpdatingLabel = true;
    const std::u16string_view text = View(self->m_Text);
    const std::u16string_view composition = InputFieldCompositionString(self);
    std::u16string full(text);
    if (!composition.empty())
    {
        // The unfinished composition is shown at the caret but not stored: "abcd" with the caret
        // at 2 and "xy" being composed shows "abxycd". The clamp matters because substr throws for
        // a start past the end.
        const size_t at = size_t(std::clamp(self->m_CaretPosition, 0, int32_t(text.size())));
        full = std::u16string(text.substr(0, at)) + std::u16string(composition) + std::u16string(text.substr(at));
    }
    // One mask character stands for each UTF-16 unit, those of the composition included.
    std::u16string shown = self->m_InputType == kInputPassword ? std::u16string(full.size(), self->m_AsteriskChar) : full;
    if (!IsNull(self->m_Placeholder))
        SetEnabled(reinterpret_cast<BehaviourScript*>(self->m_Placeholder), full.empty());
    // An idle field starts from a window over its whole text, not from where the last edit had
    // scrolled to.
    if (!self->m_InputActive)
    {
        self->m_VisibleStart = 0;
        self->m_VisibleEnd = int32_t(text.size());
    }
    if (!full.empty())
    {
        const RectScript rect = TextRectangle(self);
        TextGenerationSettingsScript settings = TextGetGenerationSettings(self->m_TextComponent, {rect.m_Width, rect.m_Height});
        // Characters beyond the rectangle must be laid out too, or the window could not be
        // measured past the part that fits.
        settings.generateOutOfBounds = true;
        // The whole text is laid out in the field's own generator. The text component gets just
        // the cut piece, so positions in its generator count from m_VisibleStart.
        TextGeneratorScript* generator = InputFieldCachedInputTextGenerator(self);
        DravikString* shownString = dravik_string_new_utf16(shown.data(), shown.size());
        void* arguments[] = {shownString, &settings, GameObjectOf(self)};
        dravik_runtime_invoke(FindMethod(ScriptClassOf<TextGeneratorScript>(), "PopulateWithErrors", 3), AsObject(generator), arguments, nullptr);
        InputFieldSetDrawRangeToContainCaretPosition(self, InputFieldCaretSelectPositionInternal(self));
        // The end is limited first and the start is then held between 0 and that end, which keeps
        // the clamp's bounds in order and the substr within the string.
        const int32_t end = std::min(self->m_VisibleEnd, int32_t(shown.size()));
        const int32_t start = std::clamp(self->m_VisibleStart, 0, std::max(end, 0));
        shown = shown.substr(size_t(start), size_t(std::max(end - start, 0)));
        // Each label update shows the caret and restarts its blink, so it stays steady while
        // typing goes on. This does nothing when the field is idle.
        InputFieldSetCaretVisible(self);
    }
    TextSetText(self->m_TextComponent, dravik_string_new_utf16(shown.data(), shown.size()));
    InputFieldMarkGeometryAsDirty(self);
    self->m_UpdatingLabel = false;
}

// ---- the caret object ----

Color32Script ToColor32(const ColorScript& c)
{
    // The clamp keeps the conversion to a byte in range, and the fraction is cut off: 0.5 gives
    // 127.
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

UIVertexScript DefaultVertex(Color32Script colour)
{
    UIVertexScript v{};
    v.normal = {0.0f, 0.0f, -1.0f};
    v.color = colour;
    v.tangent = {1.0f, 0.0f, 0.0f, -1.0f};
    return v;
}

void CreateCursorVerts(InputFieldScript* self)
{
    // One array of four vertices is kept for the caret and reused. GenerateCaret rewrites colour
    // and position each time; the other values stay as set here.
    self->m_CaretVerts = dravik_array_new(ScriptClassOf<UIVertexScript>(), 4);
    UIVertexScript* verts = dravik_array_data<UIVertexScript>(self->m_CaretVerts);
    for (int i = 0; i < 4; ++i)
        verts[i] = DefaultVertex({255, 255, 255, 255});
}

MeshScript* CaretMesh(InputFieldScript* self)
{
    // Made on first use, and again after a disable has destroyed the earlier one.
    if (IsNull(self->m_CaretMesh))
    {
        MeshScript* mesh = NewMesh();
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(mesh), kRuntimeMeshHideFlags);
        self->m_CaretMesh = AsObject(mesh);
    }
    return reinterpret_cast<MeshScript*>(self->m_CaretMesh);
}

// Where the input method's candidate window should open: the caret's top
// in screen pixels from the top.
void TellInputMethod(InputFieldScript* self, float x, float top)
{
    BaseInputScript* input = InputFieldInput();
    if (input == nullptr)
        return;
    float height = float(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()"));
    auto* canvas = reinterpret_cast<BehaviourScript*>(GraphicCanvas(reinterpret_cast<GraphicScript*>(self->m_TextComponent)));
    if (!IsNull(canvas))
    {
        // A canvas on another display needs that display's height. Display 0, or an index past the
        // list, keeps the screen's height.
        const int32_t display = Unboxed<int32_t>(Invoke(canvas, "get_targetDisplay"));
        if (display > 0)
        {
            DravikClass* displayClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Display", nullptr));
            auto* displays = displayClass != nullptr ? reinterpret_cast<DravikArray*>(dravik_runtime_invoke(
                                                           FindMethod(displayClass, "get_displays", 0), nullptr, nullptr, nullptr))
                                                     : nullptr;
            if (displays != nullptr && display < int32_t(dravik_array_length(displays)))
                height = float(Unboxed<int32_t>(Invoke(dravik_array_get_ref(displays, uint32_t(display)), "get_renderingHeight")));
        }
    }
    Vector2Script position{x, height - top};
    Invoke(input, "set_compositionCursorPos", {&position});
}

void GenerateCaret(InputFieldScript* self, VertexHelperScript* vh, Vector2Script offset)
{
    // The hidden half of the blink adds no quad, so the mesh comes out without a caret.
    if (!self->m_CaretShown)
        return;
    if (self->m_CaretVerts == nullptr)
        CreateCursorVerts(self);
    // This generator laid out just the shown piece, so field positions are shifted by the window's
    // start: caret 13 with the start at 10 looks up character 3.
    TextGeneratorScript* g = TextCachedGenerator(self->m_TextComponent);
    const Records r = RecordsOf(g);
    if (r.lines.empty())
        return;
    const float ppu = TextPixelsPerUnit(self->m_TextComponent);
    const int32_t p = std::max(0, InputFieldCaretPositionInternal(self) - self->m_VisibleStart);
    float x = p < int32_t(r.characters.size()) ? r.characters[size_t(p)].cursorPos.x : 0.0f;
    // Generator values are divided by the pixels per unit to get the text's local units. The
    // caret's width is used as it is.
    x /= ppu;
    const RectScript rect = TextRectangle(self);
    // The caret is held at the right edge of the text's rectangle, where a long line would
    // otherwise carry it outside.
    if (x > rect.m_XMin + rect.m_Width)
        x = rect.m_XMin + rect.m_Width;
    const UILineInfoScript& line = r.lines[size_t(InputFieldDetermineCharacterLine(p, g))];
    // With a topY of 40, a line height of 32 and 2 pixels per unit, the caret runs from 4 up to
    // 20.
    const float top = line.topY / ppu, h = float(line.height) / ppu;
    const Color32Script colour = ToColor32(InputFieldGetCaretColor(self));
    const float w = float(self->m_CaretWidth);
    const Vector3Script corners[4] = {{x, top - h, 0.0f}, {x + w, top - h, 0.0f}, {x + w, top, 0.0f}, {x, top, 0.0f}};
    UIVertexScript* verts = dravik_array_data<UIVertexScript>(self->m_CaretVerts);
    for (int i = 0; i < 4; ++i)
    {
        verts[i].color = colour;
        verts[i].position = corners[i];
        if (offset.x != 0.0f || offset.y != 0.0f)
        {
            verts[i].position.x += offset.x;
            verts[i].position.y += offset.y;
        }
    }
    VertexHelperAddUIVertexQuad(vh, self->m_CaretVerts);
    TellInputMethod(self, x, top);
}

// Draws one rectangle for each selected line. It runs only when the two caret positions differ.
void GenerateHighlight(InputFieldScript* self, VertexHelperScript* vh, Vector2Script offset)
{
    const int32_t a = std::max(0, InputFieldCaretPositionInternal(self) - self->m_VisibleStart);
    const int32_t b = std::max(0, InputFieldCaretSelectPositionInternal(self) - self->m_VisibleStart);
    int32_t start = std::min(a, b);
    // The last selected character, included in the range: positions 2 and 7 cover characters 2 to
    // 6.
    const int32_t last = std::max(a, b) - 1;
    TextGeneratorScript* g = TextCachedGenerator(self->m_TextComponent);
    const Records r = RecordsOf(g);
    if (r.lines.empty())
        return;
    const float ppu = TextPixelsPerUnit(self->m_TextComponent);
    const RectScript rect = TextRectangle(self);
    const float xMax = rect.m_XMin + rect.m_Width;
    int32_t line = InputFieldDetermineCharacterLine(start, g);
    int32_t lineEnd = InputFieldGetLineEndPosition(g, line);
    UIVertexScript vertex = DefaultVertex(ToColor32(self->m_SelectionColor));
    const int32_t characters = std::min(r.characterCount, int32_t(r.characters.size()));
    for (int32_t c = start; c <= last && c < characters; ++c)
    {
        // A rectangle is due at the end of a line or of the selection. If the first line ends at
        // character 4, a selection of 2 to 6 gives one for 2 to 4 and, from the new start, one for
        // 5 to 6.
        if (c != lineEnd && c != last)
            continue;
        // The line counter is advanced without a check, so it is limited here before it is used as
        // an index.
        const int32_t lineIndex = std::clamp(line, 0, int32_t(r.lines.size()) - 1);
        const float left = r.characters[size_t(start)].cursorPos.x / ppu;
        const float top = r.lines[size_t(lineIndex)].topY / ppu;
        float right = (r.characters[size_t(c)].cursorPos.x + r.characters[size_t(c)].charWidth) / ppu;
        const float bottom = top - float(r.lines[size_t(lineIndex)].height) / ppu;
        // Characters left out of the layout have no position.
        if (right > xMax || right < rect.m_XMin)
            right = xMax;
        // The mesh may already hold vertices, so the two triangles count from the present total.
        const int32_t n = VertexHelperVertCount(vh);
        const Vector2Script corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const Vector2Script& corner : corners)
        {
            vertex.position = {corner.x + offset.x, corner.y + offset.y, 0.0f};
            VertexHelperAddVert(vh, vertex);
        }
        VertexHelperAddTriangle(vh, n, n + 1, n + 2);
        VertexHelperAddTriangle(vh, n + 2, n + 3, n);
        start = c + 1;
        ++line;
        lineEnd = InputFieldGetLineEndPosition(g, line);
    }
}

// Fills the mesh afresh from the field's state. An idle field adds nothing and so gets an empty
// mesh, which removes the last caret or highlight.
void OnFillVBO(InputFieldScript* self, MeshScript* mesh)
{
    VertexHelperScript* vh = NewVertexHelper();
    // A script failure in the adjusting call is held back so that the vertex helper is disposed
    // first, then raised again at the end. The mesh is not filled in that case.
    DravikObject* failure = nullptr;
    if (self->m_InputActive)
    {
        Vector2Script zero{0.0f, 0.0f};
        DravikMethod* pixelAdjust = FindMethod(UIClass("Graphic"), "PixelAdjustPoint", 1);
        void* arguments[] = {&zero};
        DravikObject* boxed = dravik_runtime_invoke(pixelAdjust, AsObject(self->m_TextComponent), arguments, &failure);
        // The shift that pixel adjustment gives to the origin is applied to the whole caret or
        // highlight.
        const Vector2Script offset = Unboxed<Vector2Script>(boxed);
        if (failure == nullptr)
        {
            if (InputFieldCaretPositionInternal(self) == InputFieldCaretSelectPositionInternal(self))
                GenerateCaret(self, vh, offset);
            else
                GenerateHighlight(self, vh, offset);
        }
    }
    if (failure == nullptr)
        VertexHelperFillMesh(vh, mesh);
    VertexHelperDispose(vh);
    if (failure != nullptr)
        dravik_raise_exception(failure);
}

TransformScript* TransformOf(void* component)
{
    return GetTransform(static_cast<ComponentScript*>(component));
}

// Builds the object that draws the caret and highlight. Its steps depend on order: the material
// and positioning calls return early until the renderer and transform have been stored in the
// field.
void CreateCaretObject(InputFieldScript* self)
{
    const std::string name = dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(GameObjectOf(self)))) + kCaretSuffix;
    GameObjectScript* go = NewGameObject(dravik_string_new(name.c_str()));
    AddComponent<RectTransformScript>(go);
    DravikClass* rendererClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.CanvasRenderer", nullptr));
    ComponentScript* renderer = AddComponent(go, dravik_class_get_type_object(rendererClass));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(go), kCaretHideFlags);
    // Taken after the RectTransform has been added, because the anchors and sizes copied later are
    // properties of that kind of transform.
    TransformScript* caret = GetTransform(go);
    // Sharing the text's parent lets InputFieldAssignPositioningIfNeeded copy local values across
    // unchanged.
    TransformSetParent(caret, TransformGetParent(TransformOf(self->m_TextComponent)), false);
    Invoke(caret, "SetAsFirstSibling");
    int32_t layer = Unboxed<int32_t>(Invoke(GameObjectOf(self), "get_layer"));
    Invoke(go, "set_layer", {&layer});
    self->m_CaretRectTransform = AsObject(caret);
    self->m_CaretRenderer = AsObject(renderer);
    InputFieldUpdateCaretMaterial(self);
    auto* element = AddComponent<LayoutElementScript>(go);
    // Keeps a layout group on the shared parent from giving the caret object a place of its own.
    bool ignore = true;
    Invoke(element, "set_ignoreLayout", {&ignore});
    InputFieldAssignPositioningIfNeeded(self);
}

// ---- the blink ----

struct CaretBlinkScript
{
    DravikObject header;
    InputFieldScript* field;
    int32_t state;
};

bool BlinkMoveNext(CaretBlinkScript* self)
{
    InputFieldScript* field = self->field;
    if (field == nullptr)
        return false;
    if (self->state == 0)
    {
        // The first step just shows the caret and waits. The end test comes with the next step.
        field->m_CaretShown = true;
        self->state = 1;
        return true;
    }
    if (!field->m_InputActive || field->m_CaretBlinkRate <= 0.0f)
    {
        // Clearing the field's reference lets InputFieldSetCaretActive start a new blink for the
        // next edit.
        field->m_BlinkRoutine = nullptr;
        self->field = nullptr;
        return false;
    }
    const float period = 1.0f / field->m_CaretBlinkRate;
    const float now = VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
    // The caret shows for the first half of each period, counted from m_BlinkStart. A rate of 2
    // gives a period of 0.5 seconds: 0.25 shown, then 0.25 hidden. Unscaled time keeps this going
    // when the game's time is slowed or stopped.
    const bool shown = std::fmod(now - field->m_BlinkStart, period) < period / 2.0f;
    if (shown != field->m_CaretShown)
    {
        field->m_CaretShown = shown;
        // A redraw is asked for just when the state flips, and not while a range is selected,
        // since the highlight does not depend on the blink.
        if (InputFieldCaretPositionInternal(field) == InputFieldCaretSelectPositionInternal(field))
            InputFieldMarkGeometryAsDirty(field);
    }
    return true;
}

// A null current value makes the coroutine resume on the next frame.
DravikObject* BlinkCurrent(CaretBlinkScript*) { return nullptr; }
void BlinkReset(CaretBlinkScript*) { dravik_raise_exception(dravik_get_exception_not_supported("The caret blink cannot be reset.")); }
void BlinkDispose(CaretBlinkScript* self) { self->field = nullptr; }

// ---- script-facing members ----

constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Offsets come from the struct itself. A member added there needs a row here before the runtime
// knows of it.
const DravikFieldDefinition kBlinkFields[] = {
    {"field", "VorlaEngine.UI.InputField", offsetof(CaretBlinkScript, field), kDravikFieldPublic},
    {"state", "System.Int32", offsetof(CaretBlinkScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kBlinkMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&BlinkCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkDispose>},
};
const char* const kIteratorInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// Registered as nested in InputField, which is why the blink's class is looked up as
// "InputField/CaretBlink".
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "CaretBlink", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(CaretBlinkScript), kBlinkFields, kBlinkMethods, {},
     kIteratorInterfaces, "VorlaEngine.UI.InputField"},
};

// Makes a new delegate on each call. Delegates compare by target and method, so one made later can
// still remove one registered earlier.
DravikObject* NewVorlaAction(InputFieldScript* self, const char* method)
{
    static DravikClass* const actionClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
    return dravik_delegate_new(actionClass, AsObject(self), FindMethod(UIClass("InputField"), method, 0));
}
} // namespace

// ---- shared with the other sources ----

void InputFieldUpdateLabel(InputFieldScript* self) { UpdateLabel(self); }

TextGeneratorScript* InputFieldCachedInputTextGenerator(InputFieldScript* self)
{
    // Made on first use and kept apart from the text component's generators, because it holds the
    // layout of the whole text.
    if (self->m_InputTextGenerator == nullptr)
        self->m_InputTextGenerator = AsObject(NewTextGenerator());
    return reinterpret_cast<TextGeneratorScript*>(self->m_InputTextGenerator);
}

// The generator must already hold the current text, as UpdateLabel sees to just before the call.
// With no lines the window stays as it was.
void InputFieldSetDrawRangeToContainCaretPosition(InputFieldScript* self, int32_t caretPos)
{
    TextGeneratorScript* g = InputFieldCachedInputTextGenerator(self);
    const Records r = RecordsOf(g);
    if (r.lines.empty())
        return;
    const RectScript extents = Unboxed<RectScript>(Invoke(g, "get_rectExtents"));
    if (self->m_LineType == kLineSingle)
        SingleLineWindow(self, r, caretPos, extents.m_Width);
    else
        MultiLineWindow(self, g, r, caretPos, extents.m_Height);
}

bool InputFieldIsSelectionVisible(InputFieldScript* self)
{
    // Both ends count as inside, so a caret just after the last shown character is still visible.
    auto inside = [&](int32_t p) { return p >= self->m_VisibleStart && p <= self->m_VisibleEnd; };
    return inside(InputFieldCaretPositionInternal(self)) && inside(InputFieldCaretSelectPositionInternal(self));
}

void InputFieldRebuild(InputFieldScript* self, int32_t update)
{
    // Canvas updates arrive in several stages, and the caret mesh is built in just this one.
    if (update == kLatePreRender)
        InputFieldUpdateGeometry(self);
}

void InputFieldUpdateGeometry(InputFieldScript* self)
{
    // Where this is false the field draws no caret or highlight of its own.
    if (!InputFieldShouldHideMobileInput(self))
        return;
    if (IsNull(self->m_CaretRenderer) && !IsNull(self->m_TextComponent))
        CreateCaretObject(self);
    // Still null when there is no text component to place a caret object beside.
    if (IsNull(self->m_CaretRenderer))
        return;
    MeshScript* mesh = CaretMesh(self);
    OnFillVBO(self, mesh);
    Invoke(self->m_CaretRenderer, "SetMesh", {mesh});
}

void InputFieldUpdateCaretMaterial(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_CaretRenderer))
        return;
    DravikObject* base = dravik_runtime_invoke(FindMethod(UIClass("Graphic"), "get_defaultGraphicMaterial", 0), nullptr, nullptr, nullptr);
    // The text component adjusts the default material as it would for itself, so the caret is
    // drawn under the same conditions as the text.
    DravikObject* material = Invoke(self->m_TextComponent, "GetModifiedMaterial", {base});
    DravikClass* textureClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Texture2D", nullptr));
    // A plain white texture leaves the vertex colours as they are.
    DravikObject* white = dravik_runtime_invoke(FindMethod(textureClass, "get_whiteTexture", 0), nullptr, nullptr, nullptr);
    // The type of the second parameter picks the overload that takes a texture; name and count
    // alone could match another.
    DravikMethod* setMaterial = FindMethod(dravik_object_get_class(self->m_CaretRenderer), "SetMaterial", 2, "VorlaEngine.Texture", 1);
    void* arguments[] = {material, white};
    dravik_runtime_invoke(setMaterial, self->m_CaretRenderer, arguments, nullptr);
}

// Keeps the caret object laid exactly over the text. It runs in each late update while the
// on-screen keyboard edits, so it compares first and writes nothing when the two already match.
void InputFieldAssignPositioningIfNeeded(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_CaretRectTransform))
        return;
    DravikObject* from = AsObject(TextRect(self));
    DravikObject* to = self->m_CaretRectTransform;
    auto same3 = [](const Vector3Script& a, const Vector3Script& b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        // The squared distance is compared, so this limit means a distance of 0.00001.
        return dx * dx + dy * dy + dz * dz < 1e-10f;
    };
    auto same2 = [](const Vector2Script& a, const Vector2Script& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < 1e-10f;
    };
    // The dot product of two unit quaternions is near 1 when they are the same rotation. The same
    // rotation with opposite signs gives -1 and is simply copied.
    auto sameQ = [](const QuaternionScript& a, const QuaternionScript& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w > 0.999999f; };
    auto v3 = [](DravikObject* t, const char* getter) { return Unboxed<Vector3Script>(Invoke(t, getter)); };
    auto v2 = [](DravikObject* t, const char* getter) { return Unboxed<Vector2Script>(Invoke(t, getter)); };
    auto q = [](DravikObject* t) { return Unboxed<QuaternionScript>(Invoke(t, "get_localRotation")); };
    const char* const vectors2[] = {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"};
    bool differs = !same3(v3(from, "get_localPosition"), v3(to, "get_localPosition")) || !sameQ(q(from), q(to)) ||
                   !same3(v3(from, "get_localScale"), v3(to, "get_localScale"));
    for (const char* name : vectors2)
        differs = differs || !same2(v2(from, (std::string("get_") + name).c_str()), v2(to, (std::string("get_") + name).c_str()));
    if (!differs)
        return;
    Vector3Script position = v3(from, "get_localPosition"), scale = v3(from, "get_localScale");
    QuaternionScript rotation = q(from);
    Invoke(to, "set_localPosition", {&position});
    Invoke(to, "set_localRotation", {&rotation});
    Invoke(to, "set_localScale", {&scale});
    for (const char* name : vectors2)
    {
        Vector2Script value = v2(from, (std::string("get_") + name).c_str());
        Invoke(to, (std::string("set_") + name).c_str(), {&value});
    }
}

void InputFieldSetCaretActive(InputFieldScript* self)
{
    if (!self->m_InputActive)
        return;
    if (self->m_CaretBlinkRate > 0.0f)
    {
        // Allows one blink at a time; a running one picks up a new m_BlinkStart by itself.
        if (self->m_BlinkRoutine == nullptr)
        {
            static DravikClass* const blinkClass = UIClass("InputField/CaretBlink");
            auto* blink = reinterpret_cast<CaretBlinkScript*>(dravik_object_new(blinkClass));
            // Must be set before the coroutine starts, since a step with a null field ends the
            // blink at once.
            blink->field = self;
            self->m_BlinkRoutine = AsObject(StartCoroutine(reinterpret_cast<MonoBehaviourScript*>(self), &blink->header));
        }
    }
    else
        self->m_CaretShown = true;
}

// Shows the caret and begins a new blink period. It does not redraw; UpdateLabel marks the
// geometry dirty after calling it.
void InputFieldSetCaretVisible(InputFieldScript* self)
{
    if (!self->m_InputActive)
        return;
    self->m_CaretShown = true;
    self->m_BlinkStart = VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
    InputFieldSetCaretActive(self);
}

void InputFieldRegisterTextCallbacks(InputFieldScript* self, TextScript* text, bool add)
{
    if (IsNull(text))
        return;
    const char* const calls[][2] = {{"RegisterDirtyVerticesCallback", "MarkGeometryAsDirty"},
                                    {"RegisterDirtyVerticesCallback", "UpdateLabel"},
                                    {"RegisterDirtyMaterialCallback", "UpdateCaretMaterial"}};
    for (const auto& call : calls)
    {
        // Drops the capital R and puts "Unr" in front, so "RegisterDirtyVerticesCallback" becomes
        // "UnregisterDirtyVerticesCallback". Both directions share one table and so cannot drift
        // apart.
        const std::string name = add ? call[0] : std::string("Unr") + (call[0] + 1);
        void* arguments[] = {NewVorlaAction(self, call[1])};
        dravik_runtime_invoke(FindMethod(UIClass("Graphic"), name.c_str(), 1), AsObject(text), arguments, nullptr);
    }
}

bool InputFieldShouldHideMobileInput(InputFieldScript* self)
{
    const int32_t platform = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Application::get_platform()");
    // On these platform values the field's own setting decides. Elsewhere the answer is true, so
    // InputFieldUpdateGeometry goes on to draw the caret.
    if (platform == 8 || platform == 11 || platform == 23 || platform == 31)
        return self->m_HideMobileInput;
    return true;
}

float InputFieldPreferredWidth(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent))
        return 0.0f;
    TextGenerationSettingsScript settings = TextGetGenerationSettings(self->m_TextComponent, {0.0f, 0.0f});
    // Measuring uses the generator kept for layout, so the one that GenerateCaret and
    // GenerateHighlight read is left alone.
    TextGeneratorScript* layout = reinterpret_cast<TextGeneratorScript*>(Invoke(self->m_TextComponent, "get_cachedTextGeneratorForLayout"));
    void* arguments[] = {self->m_Text, &settings};
    const float width = Unboxed<float>(dravik_runtime_invoke(FindMethod(ScriptClassOf<TextGeneratorScript>(), "GetPreferredWidth", 2),
                                                             AsObject(layout), arguments, nullptr));
    // Turns the generator's pixels into layout units: 240 at 2 pixels per unit is 120.
    return width / TextPixelsPerUnit(self->m_TextComponent);
}

float InputFieldPreferredHeight(InputFieldScript* self)
{
    if (IsNull(self->m_TextComponent))
        return 0.0f;
    // The present width is passed in so that lines wrap where they do on screen. The height is the
    // unknown here and goes in as 0.
    TextGenerationSettingsScript settings = TextGetGenerationSettings(self->m_TextComponent, {TextRectangle(self).m_Width, 0.0f});
    TextGeneratorScript* layout = reinterpret_cast<TextGeneratorScript*>(Invoke(self->m_TextComponent, "get_cachedTextGeneratorForLayout"));
    void* arguments[] = {self->m_Text, &settings};
    const float height = Unboxed<float>(dravik_runtime_invoke(FindMethod(ScriptClassOf<TextGeneratorScript>(), "GetPreferredHeight", 2),
                                                              AsObject(layout), arguments, nullptr));
    return height / TextPixelsPerUnit(self->m_TextComponent);
}

std::span<const DravikClassDefinition> GetInputFieldDisplayScriptClasses()
{
    return kClasses;
}

} // namespace UIScripts
