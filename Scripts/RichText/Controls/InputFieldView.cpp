// The input field's caret side: the caret object and the canvas-element
// members that rebuild its mesh (the caret quad or one rectangle per line of
// a selection, in the text component's local units), the caret blink, the
// view that follows the caret, and the vertical scrolling of the text inside
// the viewport by wheel and scrollbar.
#include "Scripts/RichText/Controls/InputFieldView.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/SelectionCaret.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = InputFieldScript;

// The canvas update stage at which Rebuild draws; calls for the other stages leave the caret mesh
// as it is.
constexpr int32_t kLatePreRender = 4;
constexpr int32_t kCaretHideFlags = 52;

// Asks the engine's object comparison instead of testing the pointer. Engine objects such as the
// text component, viewport and renderer go through here, while plain runtime objects such as the
// blink routine are compared with nullptr directly.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// The method as the class or one of its bases defines it; with a type
// name, the overload whose parameter at that position has that type.
DravikMethod* FindMethod(DravikClass* klass, const char* name, int parameters, const char* parameterType = nullptr, int typedParameter = 0)
{
    // The search starts at the given class and climbs to its bases, so the most derived match
    // wins. Null comes back when the whole chain has no match.
    for (; klass != nullptr; klass = dravik_class_get_parent(klass))
        for (DravikMethod* m : dravik_class_get_methods(klass))
            if (std::string_view(dravik_method_get_name(m)) == name && dravik_method_get_param_count(m) == parameters &&
                (parameterType == nullptr || dravik_type_get_name(dravik_method_get_param_type(m, typedParameter)) == parameterType))
                return m;
    return nullptr;
}

DravikObject* Invoke(void* target, const char* name, std::initializer_list<void*> arguments = {})
{
    // There is room for four arguments, so a caller must not pass more. Value types go in as the
    // address of a local, as in {&position}, and object references as the pointer itself. A call
    // without arguments passes a null list.
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    // The argument count takes part in the lookup, so a name with overloads of different lengths
    // still finds the right one. The virtual invoke then runs the target's own override.
    DravikMethod* m = FindMethod(dravik_object_get_class(AsObject(target)), name, n);
    return dravik_runtime_invoke_virtual(m, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

DravikObject* InvokeStatic(const char* typeName, const char* name)
{
    DravikClass* klass = dravik_class_from_type(dravik_type_from_name(typeName, nullptr));
    // An unknown class gives null, which Unboxed turns into a zero value. The method found must
    // take no arguments.
    return klass != nullptr ? dravik_runtime_invoke(FindMethod(klass, name, 0), nullptr, nullptr, nullptr) : nullptr;
}

template<class T>
T Unboxed(DravikObject* boxed)
{
    // A null result becomes the type's zero value, so callers get 0 or an empty vector and need no
    // check of their own.
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : T{};
}

float UnscaledTime()
{
    // Time that ignores the time scale, so the caret keeps blinking at its usual pace while the
    // game is slowed or paused.
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
}

RectTransformScript* TextRect(Self* self)
{
    return TextRectTransform(self->m_TextComponent);
}

// The text component's last layout; null without one.
const SCV_TextInfo* LaidOut(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return nullptr;
    // The pointer leads into the text component's own state, so it is fetched anew for each build
    // and not kept across frames.
    const SCV_TextState* state = TextStateOf(self->m_TextComponent);
    return state != nullptr ? &state->textInfo : nullptr;
}

// The records a build may read: no more than the arrays hold.
int32_t UsableCharacters(const SCV_TextInfo& info)
{
    // With a count of 12 but 10 records in the array this gives 10. Loops and last-record lookups
    // work from this number, so they stay inside the array.
    return std::min(info.characterCount, int32_t(info.characterInfo.size()));
}

int32_t UsableLines(const SCV_TextInfo& info)
{
    return std::min(info.lineCount, int32_t(info.lineInfo.size()));
}

float PreferredHeight(Self* self)
{
    return Unboxed<float>(Invoke(self->m_TextComponent, "get_preferredHeight"));
}

RectScript ViewportRect(Self* self)
{
    return UIScripts::RectTransformRect(self->m_TextViewport);
}

Vector2Script AnchoredPosition(Self* self)
{
    return RectTransformGetAnchoredPosition(TextRect(self));
}

void MoveText(Self* self, Vector2Script position)
{
    // Every shift of the text goes through here because the caret mesh is in the text's local
    // units: the caret's rectangle must take the same position, or the caret would be drawn beside
    // its character.
    Invoke(TextRect(self), "set_anchoredPosition", {&position});
    InputFieldAssignPositioningIfNeeded(self);
}

// The UI framework's simple vertex with texture coordinate 0 at the origin.
UIVertexScript SimpleVertex()
{
    // The field handle is looked up once, but the value is read on each call into a fresh vertex
    // that the caller may change.
    static DravikField* const field = dravik_class_get_field_from_name(ScriptClassOf<UIVertexScript>(), "simpleVert");
    UIVertexScript v{};
    dravik_field_static_get_value(field, &v);
    v.uv0 = {0.0f, 0.0f};
    return v;
}

void CreateCursorVerts(Self* self)
{
    // The four vertices are kept in the field and reused by later builds. GenerateCaret rewrites
    // just position and colour, so the other vertex data must be set here.
    self->m_CaretQuad = dravik_array_new(ScriptClassOf<UIVertexScript>(), 4);
    UIVertexScript* quad = dravik_array_data<UIVertexScript>(self->m_CaretQuad);
    for (int i = 0; i < 4; ++i)
        quad[i] = SimpleVertex();
}

// ---- geometry ----

void GenerateCaret(Self* self, UIScripts::VertexHelperScript* vh)
{
    // A hidden caret adds no vertices, so the mesh is filled empty. The stored indexes and a
    // pending view adjustment also stay as they are until a build with the caret shown.
    if (!self->m_CaretShown)
        return;
    if (self->m_CaretQuad == nullptr)
        CreateCursorVerts(self);
    // The string position is the source here. It is converted to a caret index, limited in place
    // to the valid range, and stored so that other code sees the index that was drawn.
    int32_t caret = InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringPositionInternal(self));
    InputFieldClampCaretPos(self, caret);
    self->m_CaretAnchorIndex = caret;
    const SCV_TextInfo* info = LaidOut(self);
    const int32_t characters = info != nullptr ? UsableCharacters(*info) : 0;
    // Without a character record there is nothing to take a position or height from, so no caret
    // is added.
    if (characters == 0)
        return;
    // A caret behind the last character has no record of its own and stands at the end of the last
    // one. With 5 characters, caret 5 uses record 4 and its xAdvance, while caret 2 uses record 2
    // and its origin.
    const bool past = caret >= info->characterCount || caret >= characters;
    const SCV_CharacterInfo& record = info->characterInfo[size_t(past ? characters - 1 : caret)];
    const Vector2Script start{past ? record.xAdvance : record.origin, record.descender};
    const float height = record.ascender - record.descender;

    const float dx = start.x - self->m_LastCaretOrigin.x, dy = start.y - self->m_LastCaretOrigin.y;
    // The limit is a squared distance, so moves under about 0.00001 units count as standing still.
    const bool moved = dx * dx + dy * dy >= 9.9999994e-11f;
    // The view follows a caret that moved while the field has focus, or any caret when an
    // adjustment is pending. A blink redraws the caret in place, so it does not pull the view.
    if ((self->m_HasFocus && moved) || self->m_ViewAdjustPending)
        InputFieldAdjustRectTransformRelativeToViewport(self, start, height, record.isVisible);
    self->m_LastCaretOrigin = start;

    const float left = start.x, right = start.x + float(self->m_CaretWidth);
    // The quad stands on the descender, reaches up to the ascender and grows to the right. A caret
    // at x 10 with width 2 covers 10 to 12.
    const float bottom = start.y, top = start.y + height;
    const Vector3Script corners[4] = {{left, bottom, 0.0f}, {left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}};
    const Color32Script colour = ColorToColor32(InputFieldCaretColor(self));
    UIVertexScript* quad = dravik_array_data<UIVertexScript>(self->m_CaretQuad);
    for (int i = 0; i < 4; ++i)
    {
        quad[i].position = corners[i];
        quad[i].color = colour;
    }
    UIScripts::VertexHelperAddUIVertexQuad(vh, self->m_CaretQuad);

    const float screenHeight = float(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()"));
    Vector2Script imePosition{start.x, screenHeight - start.y};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Input::INTERNAL_set_compositionCursorPos(VorlaEngine.Vector2&)", &imePosition);
}

void GenerateHighlight(Self* self, UIScripts::VertexHelperScript* vh)
{
    // The two ends are converted and stored separately and not sorted, since the focus end is the
    // one the view has to follow.
    int32_t anchor = InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringPositionInternal(self));
    InputFieldClampCaretPos(self, anchor);
    self->m_CaretAnchorIndex = anchor;
    int32_t focus = InputFieldGetCaretPositionFromStringIndex(self, InputFieldStringSelectPositionInternal(self));
    InputFieldClampCaretPos(self, focus);
    self->m_CaretFocusIndex = focus;
    self->m_ScrollbarRefreshPending = true;

    const SCV_TextInfo* info = LaidOut(self);
    const int32_t characters = info != nullptr ? UsableCharacters(*info) : 0;
    const int32_t lines = info != nullptr ? UsableLines(*info) : 0;
    if (characters == 0)
        return;

    // The view follows the focus end, whichever side of the anchor it is on. Visibility is passed
    // as true, so a multi-line field also shifts sideways when that end stands at a character that
    // is not drawn.
    const int32_t f = InputFieldCaretSelectPositionInternal(self);
    const bool past = f >= info->characterCount || f >= characters;
    const SCV_CharacterInfo& followed = info->characterInfo[size_t(past ? std::max(characters - 1, 0) : std::max(f, 0))];
    InputFieldAdjustRectTransformRelativeToViewport(self, {past ? followed.xAdvance : followed.origin, followed.descender},
                                                    followed.ascender - followed.descender, true);

    // The ends are put in order and the last index made inclusive. Anchor 7 and focus 3 give start
    // 3 and end 6. Equal ends give an end below the start and draw nothing.
    int32_t start = std::max(0, InputFieldCaretPositionInternal(self));
    int32_t end = std::max(0, InputFieldCaretSelectPositionInternal(self));
    if (start > end)
        std::swap(start, end);
    end -= 1;
    if (end < start || start >= characters || lines == 0)
        return;

    // The walk begins on the line of the first selected character. If that line number is out of
    // range, the end of the selection serves as the line end, and a single rectangle is drawn.
    int32_t line = info->characterInfo[size_t(start)].lineNumber;
    int32_t lineEnd = line >= 0 && line < lines ? info->lineInfo[size_t(line)].lastCharacterIndex : end;
    UIVertexScript vertex = SimpleVertex();
    vertex.color = ColorToColor32(self->m_SelectionColor);
    for (int32_t c = start; c <= end && c < info->characterCount && c < characters; ++c)
    {
        if (c != lineEnd && c != end)
            continue;
        const SCV_CharacterInfo& record = info->characterInfo[size_t(c)];
        // The line number goes up by one per rectangle, so it is held within the records before it
        // is used as an index.
        const SCV_LineInfo& lineRecord = info->lineInfo[size_t(std::clamp(line, 0, lines - 1))];
        const float left = info->characterInfo[size_t(start)].origin;
        float right = record.xAdvance;
        // A CR LF pair ends at the carriage return; the line feed has no width to show.
        if (c > 0 && record.character == u'\n' && info->characterInfo[size_t(c - 1)].character == u'\r')
            right = info->characterInfo[size_t(c - 1)].xAdvance;
        // Height comes from the line and not from the characters, so the rectangle stays even when
        // a line mixes sizes.
        const float bottom = lineRecord.descender, top = lineRecord.ascender;
        // Triangle indexes count from the vertices already in the helper. For the second rectangle
        // v is 4, and the triangles are 4, 5, 6 and 6, 7, 4.
        const int32_t v = UIScripts::VertexHelperVertCount(vh);
        const Vector3Script corners[4] = {{left, bottom, 0.0f}, {right, bottom, 0.0f}, {right, top, 0.0f}, {left, top, 0.0f}};
        for (const Vector3Script& corner : corners)
        {
            vertex.position = corner;
            UIScripts::VertexHelperAddVert(vh, vertex);
        }
        UIScripts::VertexHelperAddTriangle(vh, v, v + 1, v + 2);
        UIScripts::VertexHelperAddTriangle(vh, v + 2, v + 3, v);
        // The next rectangle starts at the first character of the following line. Past the last
        // line the old line end stays, which the loop has already passed, so the remainder closes
        // at the selection's end.
        start = c + 1;
        line += 1;
        if (line < lines)
            lineEnd = info->lineInfo[size_t(line)].lastCharacterIndex;
    }
}

// Gives the helper's lists back whether the build returns or unwinds.
struct DisposeOnExit
{
    UIScripts::VertexHelperScript* vh;
    ~DisposeOnExit() { UIScripts::VertexHelperDispose(vh); }
};

// ---- the blink ----

struct CaretBlinkScript
{
    // The runtime's object header has to come first, because the instance is created and passed
    // around as a DravikObject.
    DravikObject header;
    // The input field that blinks. It is cleared when the routine ends or is disposed of, and a
    // null here makes the next MoveNext stop.
    Self* field;
    // 0 before the first step, 1 from then on.
    int32_t state;
};

// Shows the caret and waits a frame, then follows the blink phase each frame
// while the rate is positive; it outlives the focus.
bool BlinkMoveNext(CaretBlinkScript* self)
{
    Self* field = self->field;
    if (field == nullptr)
        return false;
    if (self->state == 0)
    {
        field->m_CaretShown = true;
        self->state = 1;
        return true;
    }
    // A rate set to zero or below ends the routine. Clearing m_BlinkRoutine lets
    // InputFieldSetCaretActive start a new one when the rate is positive again.
    if (field->m_CaretBlinkRate <= 0.0f)
    {
        field->m_BlinkRoutine = nullptr;
        self->field = nullptr;
        return false;
    }
    // Rate and start time are read afresh each frame, so changes act at once. A rate of 2 gives a
    // period of 0.5 seconds: 0.6 seconds after the start the phase is 0.1 and the caret shows, at
    // 0.8 it is 0.3 and the caret is hidden.
    const float period = 1.0f / field->m_CaretBlinkRate;
    const bool on = std::fmod(UnscaledTime() - field->m_BlinkStart, period) < period / 2.0f;
    if (on != field->m_CaretShown)
    {
        field->m_CaretShown = on;
        // A selection is drawn without a caret, so the flag changes but no rebuild is needed.
        if (!InputFieldHasSelection(field))
            InputFieldMarkGeometryAsDirty(field);
    }
    return true;
}

// Nothing is yielded to wait for, so the routine goes on in the next frame.
DravikObject* BlinkCurrent(CaretBlinkScript*) { return nullptr; }
void BlinkReset(CaretBlinkScript*) { dravik_raise_exception(dravik_get_exception_not_supported("The caret blink cannot be reset.")); }
void BlinkDispose(CaretBlinkScript* self) { self->field = nullptr; }

// ---- canvas element ----

void Rebuild(Self* self, int32_t update)
{
    // The drawing happens at this one stage, so several requests in a frame lead to a single mesh
    // build.
    if (update == kLatePreRender)
        InputFieldUpdateGeometry(self);
}

void OnScrollbarValueChange(Self* self, float value)
{
    InputFieldOnScrollbarValueChange(self, value);
}

void OnFillVBO(Self* self, ObjectScript* mesh) { InputFieldOnFillVBO(self, mesh); }
void OnScroll(Self* self, UIScripts::PointerEventDataScript* eventData) { InputFieldOnScroll(self, eventData); }
void AdjustRectTransform(Self* self, Vector2Script startPosition, float height, bool isCharVisible)
{
    InputFieldAdjustRectTransformRelativeToViewport(self, startPosition, height, isCharVisible);
}

// The canvas element interface asks for LayoutComplete and GraphicUpdateComplete; the caret has no
// work at either point, so both share this body.
void Nothing(Self*) {}
TransformScript* ElementTransform(Self* self) { return GetTransform(reinterpret_cast<ComponentScript*>(self)); }
bool IsDestroyedBody(Self* self) { return UIScripts::UIBehaviourIsDestroyed(&self->base.base); }
void AdjustTextPosition(Self* self, float relativePosition) { InputFieldAdjustTextPositionRelativeToViewport(self, relativePosition); }

// NewSlot gives an interface member its own virtual slot. IsDestroyed in the table below leaves it
// out, because it overrides the virtual method of the base class.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// For members that answer an interface but may not be overridden in a derived class.
constexpr uint32_t kFinalInterfaceMember = kInterfaceMember | kDravikMethodFinal;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
// Each row holds name, return type, parameter types, flags and body. The runtime finds methods by
// these strings: InputFieldListenToScrollbar looks up OnScrollbarValueChange with one parameter,
// so a change of name or signature must be made in both places.
const DravikMethodDefinition kMethods[] = {
    {"MarkGeometryAsDirty", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldMarkGeometryAsDirty>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&Rebuild>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"UpdateGeometry", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldUpdateGeometry>},
    {"SetCaretVisible", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretVisible>},
    {"SetCaretActive", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldSetCaretActive>},
    {"AssignPositioningIfNeeded", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldAssignPositioningIfNeeded>},
    {"AdjustTextPositionRelativeToViewport", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&AdjustTextPosition>},
    {"OnScrollbarValueChange", "System.Void", "System.Single", kPrivate, DravikInstanceThunkFor<&OnScrollbarValueChange>},
    {"OnFillVBO", "System.Void", "VorlaEngine.Mesh", kPrivate, DravikInstanceThunkFor<&OnFillVBO>},
    {"GenerateCaret", "System.Void", "VorlaEngine.UI.VertexHelper", kPrivate, DravikInstanceThunkFor<&GenerateCaret>},
    {"GenerateHightlight", "System.Void", "VorlaEngine.UI.VertexHelper", kPrivate, DravikInstanceThunkFor<&GenerateHighlight>},
    {"CreateCursorVerts", "System.Void", "", kPrivate, DravikInstanceThunkFor<&CreateCursorVerts>},
    {"AdjustRectTransformRelativeToViewport", "System.Void", "VorlaEngine.Vector2,System.Single,System.Boolean", kPrivate,
     DravikInstanceThunkFor<&AdjustRectTransform>},
    {"UpdateScrollbar", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldUpdateScrollbar>},
    {"OnScroll", "System.Void", "VorlaEngine.UI.PointerEventData", kInterfaceMember, DravikInstanceThunkFor<&OnScroll>},
};

// The offsets tie the runtime's view of the fields to the native struct, so a new member of
// CaretBlinkScript that the runtime must know of needs a row here.
const DravikFieldDefinition kBlinkFields[] = {
    {"field", "Scrivo.SCV_InputField", offsetof(CaretBlinkScript, field), kDravikFieldPublic},
    {"state", "System.Int32", offsetof(CaretBlinkScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kBlinkMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&BlinkCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&BlinkDispose>},
};
const char* const kIteratorInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// The class is nested in the input field's class, which is why InputFieldSetCaretActive asks for
// it as SCV_InputField/CaretBlink.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "CaretBlink", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(CaretBlinkScript), kBlinkFields,
     kBlinkMethods, {}, kIteratorInterfaces, "Scrivo.SCV_InputField"},
};
} // namespace

std::span<const DravikMethodDefinition> GetInputFieldViewMethods()
{
    // The span refers to a static table, so it stays valid for as long as the program runs.
    return kMethods;
}

std::span<const DravikClassDefinition> GetInputFieldViewScriptClasses()
{
    return kClasses;
}

void InputFieldMarkGeometryAsDirty(Self* self)
{
    // Nothing is drawn yet: the field is put on the registry's list for graphic rebuilds, and the
    // mesh is made when Rebuild is called. Asking again before that is cheap.
    UIScripts::TryRegisterCanvasElementForGraphicRebuild(AsObject(self));
}

void InputFieldUpdateGeometry(Self* self)
{
    // The renderer is set by InputFieldCreateCaretObject, so before that there is nothing to draw
    // on. Nothing is drawn either while the mobile input is not to be hidden.
    if (!InputFieldShouldHideMobileInput(self) || IsNull(self->m_CaretRenderer))
        return;
    // The mesh is filled first and handed to the renderer afterwards, so the renderer receives the
    // finished geometry.
    DravikObject* mesh = Invoke(self, "get_mesh");
    InputFieldOnFillVBO(self, reinterpret_cast<ObjectScript*>(mesh));
    Invoke(self->m_CaretRenderer, "SetMesh", {mesh});
}

void InputFieldOnFillVBO(Self* self, ObjectScript* mesh)
{
    UIScripts::VertexHelperScript* vh = UIScripts::NewVertexHelper();
    const DisposeOnExit dispose{vh};
    // A field without focus that resets on deactivation skips this block. The empty helper still
    // fills the mesh below, and this is what wipes the old caret or selection.
    if (self->m_HasFocus || !self->m_ResetOnDeActivation)
    {
        // Positions set by code arrive as caret indexes, while the builds below start from string
        // indexes. The conversion therefore comes first, or the build would overwrite the new
        // caret indexes with the old place. The flag is cleared so that it happens once.
        if (self->m_CaretSetByCode)
        {
            InputFieldSetStringPositionInternal(self, InputFieldGetStringIndexFromCaretPosition(self, self->m_CaretAnchorIndex));
            InputFieldSetStringSelectPositionInternal(self, InputFieldGetStringIndexFromCaretPosition(self, self->m_CaretFocusIndex));
            self->m_CaretSetByCode = false;
        }
        // The caret and the highlight exclude each other, and each build is followed by its
        // matching selection event.
        if (!InputFieldHasSelection(self))
        {
            GenerateCaret(self, vh);
            InputFieldSendOnEndTextSelection(self);
        }
        else
        {
            GenerateHighlight(self, vh);
            InputFieldSendOnTextSelection(self);
        }
    }
    // This runs even when nothing was added, so geometry from an earlier build does not remain.
    UIScripts::VertexHelperFillMesh(vh, reinterpret_cast<MeshScript*>(mesh));
}

void InputFieldCreateCaretObject(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return;
    GameObjectScript* fieldObject = GetGameObject(reinterpret_cast<ComponentScript*>(self));
    const std::string name = dravik_string_to_utf8(GetName(reinterpret_cast<ObjectScript*>(fieldObject))) + kInputFieldCaretNameSuffix;
    GameObjectScript* caretObject = NewGameObject(dravik_string_new(name.c_str()));
    AddComponent<RectTransformScript>(caretObject);
    auto* caret = AddComponent<SelectionCaretScript>(caretObject);
    auto* graphic = reinterpret_cast<UIScripts::GraphicScript*>(caret);
    // The caret object lies in the text's area and must not catch pointer events meant for the
    // field.
    bool raycastTarget = false;
    Invoke(caret, "set_raycastTarget", {&raycastTarget});
    // The graphic's own colour is fully clear. What the user sees comes from the vertex colours
    // that the caret and highlight builds write.
    UIScripts::GraphicSetColor(graphic, {0.0f, 0.0f, 0.0f, 0.0f});
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(caretObject), kCaretHideFlags);

    // Placed by AssignPositioningIfNeeded below, so the world position need not stay.
    TransformScript* caretTransform = GetTransform(caretObject);
    // The caret shares the text's parent, so InputFieldAssignPositioningIfNeeded can copy local
    // values from one to the other unchanged.
    TransformSetParent(caretTransform, TransformGetParent(GetTransform(reinterpret_cast<ComponentScript*>(self->m_TextComponent))), false);
    // First among its siblings, the caret object is drawn before the text and so lies behind it; a
    // selection does not cover the letters.
    Invoke(caretTransform, "SetAsFirstSibling");
    int32_t layer = Unboxed<int32_t>(Invoke(fieldObject, "get_layer"));
    Invoke(caretObject, "set_layer", {&layer});

    // Both references must be stored before the calls that follow: InputFieldSetCaretMaterial
    // returns early without the renderer, and InputFieldAssignPositioningIfNeeded without the
    // rectangle.
    self->m_CaretRect = reinterpret_cast<RectTransformScript*>(caretTransform);
    self->m_CaretRenderer = UIScripts::GraphicCanvasRenderer(graphic);
    InputFieldSetCaretMaterial(self);
    // A layout group on the shared parent would otherwise place and size the caret as one of its
    // items and undo the copied position.
    auto* element = AddComponent<UIScripts::LayoutElementScript>(caretObject);
    bool ignore = true;
    Invoke(element, "set_ignoreLayout", {&ignore});
    InputFieldAssignPositioningIfNeeded(self);
}

void InputFieldSetCaretMaterial(Self* self)
{
    if (IsNull(self->m_CaretRenderer))
        return;
    DravikObject* material = dravik_runtime_invoke(FindMethod(UIScripts::UIClass("Graphic"), "get_defaultGraphicMaterial", 0), nullptr, nullptr, nullptr);
    // A white texture leaves the vertex colours unchanged, so the caret and selection appear in
    // exactly the colours set for them.
    DravikObject* white = InvokeStatic("VorlaEngine.Texture2D", "get_whiteTexture");
    // SetMaterial has to be picked by type as well as by count: the overload wanted here is the
    // one whose second parameter, position 1, is a texture.
    DravikMethod* setMaterial = FindMethod(dravik_object_get_class(AsObject(self->m_CaretRenderer)), "SetMaterial", 2, "VorlaEngine.Texture", 1);
    void* arguments[] = {material, white};
    dravik_runtime_invoke(setMaterial, AsObject(self->m_CaretRenderer), arguments, nullptr);
}

void InputFieldSetCaretVisible(Self* self)
{
    // Without focus neither the flag nor the blink phase is touched.
    if (!self->m_HasFocus)
        return;
    self->m_CaretShown = true;
    // Restarting the phase keeps the caret visible for the next half period. A routine that is
    // already running picks this up in its next step, so it need not be restarted.
    self->m_BlinkStart = UnscaledTime();
    InputFieldSetCaretActive(self);
}

void InputFieldSetCaretActive(Self* self)
{
    if (!self->m_HasFocus)
        return;
    // At a rate of zero or below the caret is shown steadily and no routine is started.
    if (self->m_CaretBlinkRate <= 0.0f)
    {
        // A caret stopped in its hidden half must be drawn again, not only flagged.
        if (!self->m_CaretShown && !InputFieldHasSelection(self))
            InputFieldMarkGeometryAsDirty(self);
        self->m_CaretShown = true;
        return;
    }
    // One routine per field: a second would run the same blink twice. The reference is cleared
    // when MoveNext ends because of the rate.
    if (self->m_BlinkRoutine != nullptr)
        return;
    static DravikClass* const blinkClass = RichTextClass("SCV_InputField/CaretBlink");
    auto* blink = reinterpret_cast<CaretBlinkScript*>(dravik_object_new(blinkClass));
    // The field must be set before the routine starts, because MoveNext ends at once when it is
    // null.
    blink->field = self;
    self->m_BlinkRoutine = AsObject(StartCoroutine(reinterpret_cast<MonoBehaviourScript*>(self), &blink->header));
}

void InputFieldAssignPositioningIfNeeded(Self* self)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_CaretRect))
        return;
    DravikObject* from = AsObject(TextRect(self));
    DravikObject* to = AsObject(self->m_CaretRect);
    auto v3 = [](DravikObject* t, const char* getter) { return Unboxed<Vector3Script>(Invoke(t, getter)); };
    auto v2 = [](DravikObject* t, const char* getter) { return Unboxed<Vector2Script>(Invoke(t, getter)); };
    auto q = [](DravikObject* t) { return Unboxed<QuaternionScript>(Invoke(t, "get_localRotation")); };
    // The dot product of two unit quaternions is 1 when they are equal, so a value just under 1
    // allows for rounding.
    auto sameQ = [](const QuaternionScript& a, const QuaternionScript& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w > 0.999999f; };
    auto same2 = [](const Vector2Script& a, const Vector2Script& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < 9.9999994e-11f;
    };
    // Getter and setter pairs, used for both the comparison and the copy. The anchors stand first
    // because anchored position and size are measured against them.
    static const char* const kVectors2[][2] = {{"get_anchorMin", "set_anchorMin"},
                                               {"get_anchorMax", "set_anchorMax"},
                                               {"get_anchoredPosition", "set_anchoredPosition"},
                                               {"get_sizeDelta", "set_sizeDelta"},
                                               {"get_pivot", "set_pivot"}};
    // The values are compared before anything is written, so a caret that already matches does not
    // mark its transform as changed on each call.
    bool differs = !Vector3Equality(v3(from, "get_localPosition"), v3(to, "get_localPosition")) || !sameQ(q(from), q(to)) ||
                   !Vector3Equality(v3(from, "get_localScale"), v3(to, "get_localScale"));
    for (const auto& names : kVectors2)
        differs = differs || !same2(v2(from, names[0]), v2(to, names[0]));
    if (!differs)
        return;
    // The local position is written before the anchored values in the loop, so the anchored
    // position and size have the last word.
    Vector3Script position = v3(from, "get_localPosition"), scale = v3(from, "get_localScale");
    QuaternionScript rotation = q(from);
    Invoke(to, "set_localPosition", {&position});
    Invoke(to, "set_localRotation", {&rotation});
    Invoke(to, "set_localScale", {&scale});
    for (const auto& names : kVectors2)
    {
        Vector2Script value = v2(from, names[0]);
        Invoke(to, names[1], {&value});
    }
}

void InputFieldAdjustTextPositionRelativeToViewport(Self* self, float relativePosition)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextViewport))
        return;
    const SCV_TextInfo* info = LaidOut(self);
    // A layout without lines, or with fewer line records than it claims, leaves the text where it
    // is.
    if (info == nullptr || info->lineCount < 1 || int32_t(info->lineInfo.size()) < info->lineCount)
        return;
    Vector2Script position = AnchoredPosition(self);
    // 0 shows the top of the text and 1 its end. With a text height of 300 and a viewport of 100,
    // a value of 0.25 moves the text up by 50. The horizontal position is kept.
    position.y = (PreferredHeight(self) - ViewportRect(self).m_Height) * relativePosition;
    MoveText(self, position);
}

void InputFieldAdjustRectTransformRelativeToViewport(Self* self, Vector2Script startPosition, float height, bool isCharVisible)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextViewport))
        return;
    const RectScript viewport = ViewportRect(self);
    const float vMin = viewport.m_XMin, vMax = viewport.m_XMin + viewport.m_Width;
    const float marginLeft = self->m_TextComponent->m_margin.x, marginRight = self->m_TextComponent->m_margin.z;
    const bool singleLine = !InputFieldMultiLine(self);

    Vector2Script ap = AnchoredPosition(self);
    // The space left between the caret's outer edge and the viewport's right edge; negative means
    // it sticks out. With vMax 100, text at 0, caret at 110, margin 5 and width 1 this is -16, and
    // moving the text by -16 puts that edge exactly at 100.
    const float right = vMax - (ap.x + startPosition.x + marginRight + float(self->m_CaretWidth));
    // In a multi-line field a character that is not drawn, such as a space at the end of a line,
    // does not push the view to the right.
    if (right < 0.0f && (singleLine || isCharVisible))
    {
        ap.x += right;
        MoveText(self, ap);
    }
    // The position is read again after each possible move, so every test works with the text where
    // it now stands. The left edge is tested after the right one and wins when both cannot fit.
    ap = AnchoredPosition(self);
    const float left = (ap.x + startPosition.x - marginLeft) - vMin;
    if (left < 0.0f)
    {
        ap.x -= left;
        MoveText(self, ap);
    }
    if (!singleLine)
    {
        ap = AnchoredPosition(self);
        // Same idea vertically. With the viewport's top at 50 and a caret reaching from 40 to 60
        // this is -10, so the text moves down by 10. The small tolerance keeps rounding from
        // causing tiny moves.
        const float top = (viewport.m_YMin + viewport.m_Height) - (ap.y + startPosition.y + height);
        if (top < -0.0001f)
        {
            ap.y += top;
            MoveText(self, ap);
            // The text has moved without the scrollbar, so its value must be worked out again.
            self->m_ScrollbarRefreshPending = true;
        }
        ap = AnchoredPosition(self);
        // Tested after the top, so for a line taller than the viewport the bottom edge decides.
        const float bottom = (ap.y + startPosition.y) - viewport.m_YMin;
        if (bottom < 0.0f)
        {
            ap.y -= bottom;
            MoveText(self, ap);
            self->m_ScrollbarRefreshPending = true;
        }
    }
    const SCV_TextInfo* info = LaidOut(self);
    const int32_t characters = info != nullptr ? UsableCharacters(*info) : 0;
    // Deleting shortens the text and can leave hidden characters on the left while there is room
    // to show them. This step brings them back into view.
    if (self->m_BackspaceLast && characters > 0)
    {
        ap = AnchoredPosition(self);
        const float first = ap.x + info->characterInfo[0].origin - marginLeft;
        const float last = ap.x + info->characterInfo[size_t(characters - 1)].origin + marginRight;
        const bool atLeftEdge = ap.x + startPosition.x <= vMin + 0.0001f;
        if (atLeftEdge && first < vMin)
        {
            // With the caret at the left edge, the text moves right by half the viewport at most,
            // and never further than its hidden part. With a viewport from -50 to 50 and first at
            // -80 the shift is 30, not 50.
            ap.x += std::min((vMax - vMin) / 2.0f, vMin - first);
            MoveText(self, ap);
        }
        else if (!atLeftEdge && last < vMax && first < vMin)
        {
            // Here the text ends short of the right edge. The shift fills that gap but stops when
            // the start of the text is in view: with last 30, vMax 50, first -60 and vMin -50 it
            // is 10, not 20.
            ap.x += std::min(vMax - last, vMin - first);
            MoveText(self, ap);
        }
    }
    // Both requests count for one pass. The early return at the top leaves them set, so they wait
    // until a text component and viewport exist.
    self->m_BackspaceLast = false;
    self->m_ViewAdjustPending = false;
}

// The scrollbar answers a change of its value at once, inside the write, so
// the skip flag is cleared after it: a write that changes nothing raises no
// echo, and the user's next move must not be taken for one.
namespace
{
void WriteScrollbarValue(Self* self, float value)
{
    self->m_ScrollbarSyncing = true;
    UIScripts::ScrollbarSet(self->m_VerticalScrollbar, value, true);
    self->m_ScrollbarSyncing = false;
}
} // namespace

// A text exactly as tall as the viewport (or of no height) leaves nothing to
// scroll: value 0 and a bar over the whole track, not a division by zero.
void InputFieldUpdateScrollbar(Self* self)
{
    if (IsNull(self->m_VerticalScrollbar) || IsNull(self->m_TextComponent) || IsNull(self->m_TextViewport))
        return;
    const float viewportHeight = ViewportRect(self).m_Height;
    const float preferredHeight = PreferredHeight(self);
    const float range = preferredHeight - viewportHeight;
    const bool nothingToScroll = preferredHeight == 0.0f || range == 0.0f;
    // The bar's size is the visible share of the text and its value the share scrolled. With a
    // viewport of 100, a text height of 400 and the text at y 75, the size is 0.25 and the value
    // 75 / 300, also 0.25.
    UIScripts::ScrollbarSetSize(self->m_VerticalScrollbar, nothingToScroll ? 1.0f : viewportHeight / preferredHeight);
    const float value = nothingToScroll ? 0.0f : AnchoredPosition(self).y / range;
    WriteScrollbarValue(self, value);
    // Kept so that the next turn of the wheel continues from the position shown now.
    self->m_ScrollValue = value;
}

// A laid-out text of no lines has no step to scroll by: value 0 and a full bar.
void InputFieldOnScroll(Self* self, UIScripts::PointerEventDataScript* eventData)
{
    if (IsNull(self->m_TextComponent) || IsNull(self->m_TextViewport) || eventData == nullptr)
        return;
    const float viewportHeight = ViewportRect(self).m_Height;
    // A text shorter than the viewport is fully visible, so the wheel does nothing.
    if (PreferredHeight(self) < viewportHeight)
        return;
    const SCV_TextInfo* info = LaidOut(self);
    const int32_t lineCount = info != nullptr ? info->lineCount : 0;
    // One unit of wheel movement at sensitivity 1 is one line's share of the range. With 20 lines,
    // a delta of 1 lowers the value by 0.05, towards the top, and the result is held between 0 and
    // 1.
    if (lineCount == 0)
        self->m_ScrollValue = 0.0f;
    else
        self->m_ScrollValue = std::clamp(self->m_ScrollValue + self->m_ScrollSensitivity * (eventData->scrollDelta.y * (-1.0f / float(lineCount))),
                                         0.0f, 1.0f);
    InputFieldAdjustTextPositionRelativeToViewport(self, self->m_ScrollValue);
    // From here the field counts as unfocused: InputFieldSetCaretVisible and
    // InputFieldSetCaretActive do nothing, and if it resets on deactivation the next build leaves
    // the mesh empty.
    self->m_HasFocus = false;
    if (IsNull(self->m_VerticalScrollbar))
        return;
    if (lineCount == 0)
        UIScripts::ScrollbarSetSize(self->m_VerticalScrollbar, 1.0f);
    // The text has already been moved, so the scrollbar is written with the skip flag set and its
    // answer does not move it again.
    WriteScrollbarValue(self, self->m_ScrollValue);
}
} // namespace Scrivo

namespace Scrivo
{
// The field's own writes to the scrollbar come back as one echo, skipped.
void InputFieldOnScrollbarValueChange(Self* self, float value)
{
    if (self->m_ScrollbarSyncing)
    {
        self->m_ScrollbarSyncing = false;
        return;
    }
    // Values outside 0 to 1 would move the text beyond its ends, so they are ignored and the last
    // value stays.
    if (value < 0.0f || value > 1.0f)
        return;
    InputFieldAdjustTextPositionRelativeToViewport(self, value);
    // Stored so that the wheel goes on from where the user left the bar.
    self->m_ScrollValue = value;
}

void InputFieldListenToScrollbar(Self* self, UIScripts::ScrollbarScript* scrollbar, bool listen)
{
    // A missing scrollbar, or one without its event, is passed over, so callers need not check
    // first.
    if (IsNull(scrollbar) || scrollbar->m_OnValueChanged == nullptr)
        return;
    // The listener's delegate type is the generic one-argument action closed over System.Single,
    // to match the float that the event sends. Type and method are looked up once and kept.
    static DravikClass* const action = dravik_class_inflate(
        dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
        std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Single", nullptr))});
    static DravikMethod* const method = dravik_class_get_method_from_name(InputFieldClass(), "OnScrollbarValueChange", 1);
    // A new delegate is made for every call, for removal too, so removing relies on a match by
    // target and method and not on the same delegate object.
    DravikObject* listener = dravik_delegate_new(action, AsObject(self), method);
    if (listen)
        AddVorlaEventListener(scrollbar->m_OnValueChanged, listener);
    else
        RemoveVorlaEventListener(scrollbar->m_OnValueChanged, listener);
}
} // namespace Scrivo
