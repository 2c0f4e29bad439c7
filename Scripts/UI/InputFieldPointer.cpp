// Placing the caret with the pointer and selecting by dragging: a point in
// the text's local space becomes a character of the visible text, and a drag
// held outside the text keeps extending the selection.
#include "Scripts/UI/InputField.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <span>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Seconds between two steps of the outside drag. A step moves by one character in a single line
// field and by one line in the others, so the line steps come half as often.
constexpr float kSingleLineScrollInterval = 0.05f;
constexpr float kMultiLineScrollInterval = 0.1f;

// Uses the engine's own object comparison instead of a pointer test, so an object that the engine
// counts as equal to null is treated as missing too.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// Gives a view of the list's own array, so it must not be kept across a change to the list. A null
// or empty list gives an empty span.
template<class T>
std::span<T> ListItems(DravikObject* list)
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    if (l == nullptr || l->items == nullptr || l->size <= 0)
        return {};
    return {dravik_array_data<T>(l->items), size_t(l->size)};
}

DravikObject* GeneratorList(TextGeneratorScript* generator, const char* getter)
{
    return dravik_runtime_invoke(dravik_class_get_method_from_name(ScriptClassOf<TextGeneratorScript>(), getter, 0), &generator->header, nullptr,
                                 nullptr);
}

RectTransformScript* TextRect(InputFieldScript* self)
{
    return GraphicRectTransform(reinterpret_cast<GraphicScript*>(self->m_TextComponent));
}

// Uses the camera of the press, so a whole drag is measured with the camera it began with.
bool ToLocal(InputFieldScript* self, PointerEventDataScript* eventData, Vector2Script& local)
{
    return RectTransformUtilityScreenPointToLocalPointInRectangle(TextRect(self), eventData->position, PointerEventDataPressEventCamera(eventData),
                                                                  local);
}

// The coroutine that keeps moving the selection end while the pointer is
// held outside the text.
struct DragOutsideScript
{
    // The header must stay first, because the object is created and passed around as a
    // DravikObject and cast to this type.
    DravikObject header;
    // Null marks the coroutine as finished: MoveNext then returns false at once. Both the normal
    // end and Dispose set it.
    InputFieldScript* field;
    // The position is read from this object again on each step.
    PointerEventDataScript* eventData;
    DravikObject* current;
};

// One step of the scroll loop. It moves the selection end by one unit towards the side where the
// pointer is, then yields a wait. The loop ends when the drag stops, the pointer is back inside or
// the text component is gone.
bool DragOutsideMoveNext(DragOutsideScript* self)
{
    InputFieldScript* field = self->field;
    if (field == nullptr)
        return false;
    if (!field->m_Dragging || !field->m_DragOutside || IsNull(field->m_TextComponent))
    {
        // Clearing the field's reference lets a later InputFieldOnDrag start a new loop, since it
        // starts one only when m_DragRoutine is null.
        field->m_DragRoutine = nullptr;
        self->field = nullptr;
        return false;
    }
    Vector2Script point{};
    ToLocal(field, self->eventData, point);
    const RectScript rect = RectTransformRect(TextRect(field));
    const bool multiLine = field->m_LineType != kLineSingle;
    if (multiLine)
    {
        // Local y grows upwards, so a point above the rectangle's top moves up a line. The
        // sideways position is not looked at in this mode. Shift is passed as true so that the
        // anchor stays and the selection extends.
        if (point.y > rect.m_YMin + rect.m_Height)
            InputFieldMoveUp(field, true, true);
        else if (point.y < rect.m_YMin)
            InputFieldMoveDown(field, true, true);
    }
    else
    {
        if (point.x < rect.m_XMin)
            InputFieldMoveLeft(field, true, false);
        else if (point.x > rect.m_XMin + rect.m_Width)
            InputFieldMoveRight(field, true, false);
    }
    InputFieldUpdateLabel(field);
    // The wait runs on real time, so the scroll speed does not follow the game's time scale.
    self->current = &NewWaitForSecondsRealtime(multiLine ? kMultiLineScrollInterval : kSingleLineScrollInterval)->header;
    return true;
}

DravikObject* DragOutsideCurrent(DragOutsideScript* self) { return self->current; }
void DragOutsideReset(DragOutsideScript*) { dravik_raise_exception(dravik_get_exception_not_supported("The drag scroll cannot be reset.")); }
void DragOutsideDispose(DragOutsideScript* self) { self->field = nullptr; }

} // namespace

// Kept for callers of the older interface.
Vector2Script InputFieldScreenToLocal(InputFieldScript* self, Vector2Script screen)
{
    if (IsNull(self->m_TextComponent))
        return screen;
    auto* canvas = reinterpret_cast<BehaviourScript*>(GraphicCanvas(reinterpret_cast<GraphicScript*>(self->m_TextComponent)));
    if (IsNull(canvas))
        return screen;
    TransformScript* transform = GetTransform(reinterpret_cast<ComponentScript*>(self->m_TextComponent));
    DravikClass* canvasClass = dravik_object_get_class(reinterpret_cast<DravikObject*>(canvas));
    auto call = [&](DravikClass* klass, void* target, const char* name, void** arguments = nullptr, int count = 0) {
        return dravik_runtime_invoke(dravik_class_get_method_from_name(klass, name, count), static_cast<DravikObject*>(target), arguments, nullptr);
    };
    auto inverse = [&](Vector3Script p) {
        void* arguments[] = {&p};
        DravikObject* boxed = call(ScriptClassOf<TransformScript>(), transform, "InverseTransformPoint", arguments, 1);
        return boxed != nullptr ? *static_cast<Vector3Script*>(dravik_object_unbox(boxed)) : Vector3Script{};
    };
    const int32_t mode = *static_cast<int32_t*>(dravik_object_unbox(call(canvasClass, canvas, "get_renderMode")));
    // In this mode the screen point itself serves as a world point at z 0, and no camera is
    // needed.
    if (mode == 0)
    {
        const Vector3Script local = inverse({screen.x, screen.y, 0.0f});
        return {local.x, local.y};
    }
    auto* camera = reinterpret_cast<CameraScript*>(call(canvasClass, canvas, "get_worldCamera"));
    if (IsNull(camera))
        return {0.0f, 0.0f};
    const RayScript ray = RectTransformUtilityScreenPointToRay(camera, screen);
    const Vector3Script origin = TransformGetPosition(transform);
    DravikObject* boxed = call(ScriptClassOf<TransformScript>(), transform, "get_forward");
    const Vector3Script forward = boxed != nullptr ? *static_cast<Vector3Script*>(dravik_object_unbox(boxed)) : Vector3Script{0, 0, 1};
    // Intersects the pointer's ray with the plane through the text's position, facing along its
    // forward axis. A denominator of 0 means the ray runs parallel to that plane and has no single
    // hit point.
    const float denominator = ray.m_Direction.x * forward.x + ray.m_Direction.y * forward.y + ray.m_Direction.z * forward.z;
    if (denominator == 0.0f)
        return {0.0f, 0.0f};
    // This is the distance along the ray to the plane. For a ray from z -10 along (0, 0, 1) and a
    // plane at z 0 facing the same way, t is 10 / 1 = 10.
    const float t = ((origin.x - ray.m_Origin.x) * forward.x + (origin.y - ray.m_Origin.y) * forward.y + (origin.z - ray.m_Origin.z) * forward.z) /
                    denominator;
    const Vector3Script local =
        inverse({ray.m_Origin.x + ray.m_Direction.x * t, ray.m_Origin.y + ray.m_Direction.y * t, ray.m_Origin.z + ray.m_Direction.z * t});
    return {local.x, local.y};
}

namespace
{
constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Describes DragOutsideScript to the runtime. A member added to the struct needs an entry here
// with its own offset if managed code is to see it.
const DravikFieldDefinition kDragFields[] = {
    {"field", "VorlaEngine.UI.InputField", offsetof(DragOutsideScript, field), kDravikFieldPublic},
    {"eventData", "VorlaEngine.UI.PointerEventData", offsetof(DragOutsideScript, eventData), kDravikFieldPublic},
    {"current", "System.Object", offsetof(DragOutsideScript, current), kDravikFieldPrivate},
};
// These entries supply the members of the two interfaces listed below, which is what lets
// StartCoroutine drive the object. The names and signatures must match those interfaces.
const DravikMethodDefinition kDragMethods[] = {
    {"MoveNext", "System.Boolean", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideMoveNext>},
    {"get_Current", "System.Object", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&DragOutsideCurrent>},
    {"Reset", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideReset>},
    {"Dispose", "System.Void", "", kFinalInterfaceMember, DravikInstanceThunkFor<&DragOutsideDispose>},
};
const char* const kIteratorInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// The class is nested in InputField, so InputFieldOnDrag looks it up as
// "InputField/MouseDragOutsideRect"; a rename has to be made in both places.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "MouseDragOutsideRect", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(DragOutsideScript), kDragFields,
     kDragMethods, {}, kIteratorInterfaces, "VorlaEngine.UI.InputField"},
};
} // namespace

// Returns -1 for a point above the first line and the line count for one below the last, so the
// caller can tell these cases from a real line.
int32_t InputFieldGetUnclampedCharacterLineFromPosition(InputFieldScript* self, Vector2Script point, TextGeneratorScript* generator)
{
    if (self->m_LineType == kLineSingle)
        return 0;
    // Line positions are in the generator's pixels, so the local y is scaled up to them.
    const float y = point.y * TextPixelsPerUnit(self->m_TextComponent);
    float lastBottom = 0.0f;
    const std::span<UILineInfoScript> lines = ListItems<UILineInfoScript>(GeneratorList(generator, "get_lines"));
    for (int32_t i = 0; i < int32_t(lines.size()); ++i)
    {
        const float top = lines[size_t(i)].topY;
        const float bottom = top - float(lines[size_t(i)].height);
        // The point lies in the gap above line i, and the nearer line wins. With the previous
        // bottom at -20 and this top at -24, the middle is -22: y -21 gives the previous line and
        // y -23 gives this one.
        if (y > top)
            return y > top - 0.5f * (top - lastBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        lastBottom = bottom;
    }
    return int32_t(lines.size());
}

// Picks the line first and then the character along it. The index counts from the start of the
// text the component shows, so a caller that needs a position in the whole text adds
// m_VisibleStart. No lines, or a point above them, gives 0.
int32_t InputFieldGetCharacterIndexFromPosition(InputFieldScript* self, Vector2Script point)
{
    TextGeneratorScript* g = TextCachedGenerator(self->m_TextComponent);
    const std::span<UILineInfoScript> lines = ListItems<UILineInfoScript>(GeneratorList(g, "get_lines"));
    if (lines.empty())
        return 0;
    const int32_t visible = TextGeneratorCharacterCount(g) - 1;
    const int32_t line = InputFieldGetUnclampedCharacterLineFromPosition(self, point, g);
    if (line < 0)
        return 0;
    if (line >= int32_t(lines.size()))
        return visible;
    const std::span<UICharInfoScript> characters = ListItems<UICharInfoScript>(GeneratorList(g, "get_characters"));
    const float ppu = TextPixelsPerUnit(self->m_TextComponent);
    const int32_t start = lines[size_t(line)].startCharIdx;
    const int32_t end = InputFieldGetLineEndPosition(g, line);
    for (int32_t i = start; i < end && i < visible && i < int32_t(characters.size()); ++i)
    {
        const float x = characters[size_t(i)].cursorPos.x / ppu;
        const float w = characters[size_t(i)].charWidth / ppu;
        // Compares the distances to the character's left and right edges. With x 10 and width 8, a
        // point at 13 returns i, while 14 or more moves on to the next character. A point past the
        // last one falls through to the line's end.
        if (point.x - x < x + w - point.x)
            return i;
    }
    return end;
}

// The shared condition for starting, continuing and ending a drag: an active, interactable field,
// the left button, a text component and no touch keyboard.
bool InputFieldMayDrag(InputFieldScript* self, PointerEventDataScript* eventData)
{
    return UIBehaviourIsActive(&self->base.base) && SelectableIsInteractable(&self->base) && eventData->button == kInputButtonLeft &&
           !IsNull(self->m_TextComponent) && self->m_TouchKeyboard == nullptr;
}

void InputFieldOnBeginDrag(InputFieldScript* self, PointerEventDataScript* eventData)
{
    if (InputFieldMayDrag(self, eventData))
        self->m_Dragging = true;
}

// Moves only the selection end, so the anchor stays where it was and the text between them is
// selected.
void InputFieldOnDrag(InputFieldScript* self, PointerEventDataScript* eventData)
{
    if (!InputFieldMayDrag(self, eventData))
        return;
    Vector2Script point{};
    ToLocal(self, eventData, point);
    InputFieldSetCaretSelectPositionInternal(self, InputFieldGetCharacterIndexFromPosition(self, point) + self->m_VisibleStart);
    InputFieldMarkGeometryAsDirty(self);
    // Written on each drag event and read by DragOutsideMoveNext, which is how a running loop
    // learns that the pointer has come back inside.
    self->m_DragOutside = !RectTransformUtilityRectangleContainsScreenPoint(TextRect(self), eventData->position,
                                                                           PointerEventDataPressEventCamera(eventData));
    // A loop that is still running is reused, so leaving the rectangle again before its next step
    // does not start a second one.
    if (self->m_DragOutside && self->m_DragRoutine == nullptr)
    {
        static DravikClass* const dragClass = UIClass("InputField/MouseDragOutsideRect");
        auto* routine = reinterpret_cast<DragOutsideScript*>(dravik_object_new(dragClass));
        routine->field = self;
        routine->eventData = eventData;
        // The routine object stands in here until StartCoroutine returns. MoveNext clears the
        // member if it ends during the first step, and the check below then keeps the finished
        // coroutine from being stored.
        self->m_DragRoutine = &routine->header;
        CoroutineScript* started = StartCoroutine(reinterpret_cast<MonoBehaviourScript*>(self), &routine->header);
        // The first step may already have ended the loop.
        if (self->m_DragRoutine != nullptr)
            self->m_DragRoutine = reinterpret_cast<DravikObject*>(started);
    }
    EventDataUse(reinterpret_cast<AbstractEventDataScript*>(eventData));
}

// Clearing m_Dragging does not stop the coroutine directly; the loop sees it at its next step and
// ends itself.
void InputFieldOnEndDrag(InputFieldScript* self, PointerEventDataScript* eventData)
{
    if (InputFieldMayDrag(self, eventData))
        self->m_Dragging = false;
}

std::span<const DravikClassDefinition> GetInputFieldPointerScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
