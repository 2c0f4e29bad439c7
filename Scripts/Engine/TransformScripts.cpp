/*
 * Implements the script-visible Transform and RectTransform classes and describes them to the
 * managed runtime. Accessors mostly pass the object header and the address of a local to a native
 * engine call named by its managed signature, then return that local; vector, quaternion and
 * matrix arithmetic is borrowed from the managed math classes through cached method lookups.
 * Rectangle offsets, sizes and corners are computed here on top of those accessors. The tables
 * near the end tie managed names, signatures and field offsets to the C++ functions and structs,
 * and GetTransformScriptClasses hands them out. The only mutable state shared between calls,
 * besides the cached method pointers, is the static list of reapply listeners in the RectTransform
 * class data.
 */
#include "Scripts/Engine/TransformScripts.h"

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/StaticEventScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <string_view>

namespace VorlaEngineScripts
{
namespace
{
// Resolved by name at run time, so the core module image has to be loaded before a math helper is
// first used.
DravikClass* CoreClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", name);
}

// A value-type method of the math classes, by name and first parameter type.
DravikMethod* MathMethod(const char* klass, const char* name, const char* firstParameter)
{
    // The first match in enumeration order is returned, and parameters after the first are not
    // compared.
    for (DravikMethod* method : dravik_class_get_methods(CoreClass(klass)))
    {
        if (std::string_view(dravik_method_get_name(method)) != name)
            continue;
        const int count = dravik_method_get_param_count(method);
        // A null firstParameter asks for the overload without parameters, as for get_forward;
        // otherwise at least one parameter is required and the type name must match in full,
        // namespace included.
        if ((firstParameter == nullptr && count == 0) ||
            (firstParameter != nullptr && count > 0 && dravik_type_get_name(dravik_method_get_param_type(method, 0)) == firstParameter))
            return method;
    }
    return nullptr;
}

// Copies the value out of the box, so the result does not depend on the boxed object staying
// alive. R must have the same layout as the managed value type, because the cast checks nothing.
template<class R>
R Unbox(DravikObject* boxed)
{
    return *static_cast<R*>(dravik_object_unbox(boxed));
}

Vector3Script Forward()
{
    // The lookup walks the methods of the class, so it runs on the first call only and the pointer
    // is kept for the rest of the run. The other math helpers cache theirs the same way.
    static DravikMethod* const forward = MathMethod("Vector3", "get_forward", nullptr);
    return Unbox<Vector3Script>(dravik_runtime_invoke(forward, nullptr, nullptr, nullptr));
}

// Applies the rotation to v through the managed multiplication operator. The operator is static,
// so the target is null and both operands travel as arguments, rotation first.
Vector3Script Rotate(QuaternionScript rotation, Vector3Script v)
{
    static DravikMethod* const multiply = MathMethod("Quaternion", "op_Multiply", "VorlaEngine.Quaternion");
    // Value-type arguments are passed as addresses of their data; the by-value parameters of this
    // function stay alive for the whole call.
    void* params[] = {&rotation, &v};
    return Unbox<Vector3Script>(dravik_runtime_invoke(multiply, nullptr, params, nullptr));
}

QuaternionScript Euler(Vector3Script degrees)
{
    // The parameter type selects the overload that takes the three angles as one vector.
    static DravikMethod* const euler = MathMethod("Quaternion", "Euler", "VorlaEngine.Vector3");
    void* params[] = {&degrees};
    return Unbox<QuaternionScript>(dravik_runtime_invoke(euler, nullptr, params, nullptr));
}

// Unlike the static operators above, this is an instance method on a value type, so the address of
// the raw matrix is passed as the target. That is why the matrix comes in by non-const reference.
Vector3Script MultiplyPoint(Matrix4x4Script& matrix, Vector3Script point)
{
    static DravikMethod* const multiplyPoint = MathMethod("Matrix4x4", "MultiplyPoint", "VorlaEngine.Vector3");
    void* params[] = {&point};
    return Unbox<Vector3Script>(dravik_runtime_invoke(multiplyPoint, &matrix, params, nullptr));
}

// Gives the runtime's view of a transform, the object header embedded in its innermost base. It
// takes the address of a member, so callers that accept a null parent test for null first and pass
// nullptr themselves.
DravikObject* Object(TransformScript* self)
{
    return &self->base.base.header;
}

// ---- Transform ----

void TransformConstruct(TransformScript*) {}

QuaternionScript TransformGetRotation(TransformScript* self)
{
    // The native getter returns nothing and fills this local through its address. The other
    // struct-valued getters follow the same pattern, starting from a zeroed value.
    QuaternionScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_rotation(VorlaEngine.Quaternion&)", Object(self), &value);
    return value;
}

QuaternionScript TransformGetLocalRotation(TransformScript* self)
{
    QuaternionScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_localRotation(VorlaEngine.Quaternion&)", Object(self), &value);
    return value;
}

void TransformSetLocalRotation(TransformScript* self, QuaternionScript value)
{
    // The setter also takes its struct by reference; the address is that of the by-value
    // parameter, so the caller's own variable is not exposed to native code.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localRotation(VorlaEngine.Quaternion&)", Object(self), &value);
}

// Only the resulting quaternion is stored, not the angles, so different angles that describe the
// same orientation leave the transform in the same state.
void TransformSetLocalEulerAngles(TransformScript* self, Vector3Script degrees)
{
    TransformSetLocalRotation(self, Euler(degrees));
}

// Turns the constant forward vector of the math class by the world rotation, so rotations of the
// parents are included. It costs one native call and two managed invocations, worth remembering in
// tight loops.
Vector3Script TransformGetForward(TransformScript* self)
{
    return Rotate(TransformGetRotation(self), Forward());
}

Vector3Script TransformGetLocalScale(TransformScript* self)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_localScale(VorlaEngine.Vector3&)", Object(self), &value);
    return value;
}

void TransformSetLocalScale(TransformScript* self, Vector3Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", Object(self), &value);
}

Vector3Script TransformGetLossyScale(TransformScript* self)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_lossyScale(VorlaEngine.Vector3&)", Object(self), &value);
    return value;
}

Matrix4x4Script TransformGetWorldToLocalMatrix(TransformScript* self)
{
    Matrix4x4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_worldToLocalMatrix(VorlaEngine.Matrix4x4&)", Object(self), &value);
    return value;
}

Matrix4x4Script TransformGetLocalToWorldMatrix(TransformScript* self)
{
    Matrix4x4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_localToWorldMatrix(VorlaEngine.Matrix4x4&)", Object(self), &value);
    return value;
}

// Returns the native result unchanged, including null when there is no parent. The public
// get_parent ends up here through TransformGetParent.
TransformScript* TransformGetParentInternal(TransformScript* self)
{
    return VORLA_INTERNAL_CALL(TransformScript*, "VorlaEngine.Transform::get_parentInternal()", Object(self));
}

void TransformSetParentInternal(TransformScript* self, TransformScript* parent)
{
    // A null parent is allowed and is passed on as a null object, which detaches the transform.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::set_parentInternal(VorlaEngine.Transform)", Object(self),
                        parent != nullptr ? Object(parent) : nullptr);
}

// A rectangle transform warns: parenting it this way keeps its world
// position, which layouts rarely want.
void TransformSetParentProperty(TransformScript* self, TransformScript* parent)
{
    // Comparing class pointers exactly is enough to recognise a rectangle transform, because the
    // class table marks RectTransform as sealed and so it has no subclasses. The object itself
    // goes along as the context of the log entry.
    if (dravik_object_get_class(Object(self)) == ScriptClassOf<RectTransformScript>())
        DebugLogText(kScriptLogWarning,
                     "Parent of RectTransform is being set with parent property. Consider using the SetParent method instead, with the "
                     "worldPositionStays argument set to false. This will retain local orientation and scale rather than world orientation "
                     "and scale, which can prevent common UI scaling issues.",
                     &self->base.base);
    // The warning does not stop the change; the parent is set in both cases.
    TransformSetParentInternal(self, parent);
}

// Body of the one-argument SetParent overload, which is the two-argument form with
// worldPositionStays set to true.
void TransformSetParentKeepingWorld(TransformScript* self, TransformScript* parent)
{
    TransformSetParent(self, parent, true);
}

Vector3Script TransformTransformPoint(TransformScript* self, Vector3Script point)
{
    Vector3Script value{};
    // This native entry is static in form: the transform is its first declared parameter, followed
    // by the input point and the address that receives the result.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_CALL_TransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        Object(self), &point, &value);
    return value;
}

Vector3Script TransformInverseTransformPoint(TransformScript* self, Vector3Script point)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Transform::INTERNAL_CALL_InverseTransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        Object(self), &point, &value);
    return value;
}

void TransformSetAsFirstSibling(TransformScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::SetAsFirstSibling()", Object(self));
}

// A null parent is handed to the native side as a null object, so the answer for null is decided
// there.
bool TransformIsChildOf(TransformScript* self, TransformScript* parent)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Transform::IsChildOf(VorlaEngine.Transform)", Object(self),
                               parent != nullptr ? Object(parent) : nullptr);
}

bool TransformGetHasChanged(TransformScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Transform::get_hasChanged()", Object(self));
}

void TransformSetHasChanged(TransformScript* self, bool changed)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::set_hasChanged(System.Boolean)", Object(self), changed);
}

// ---- Transform/Enumerator ----

struct TransformEnumeratorScript
{
    DravikObject header;
    TransformScript* outer;
    // Index of the child that Current returns, or -1 while the enumerator stands before the first
    // child.
    int32_t currentIndex;
    static constexpr const char* kScriptClassName = "VorlaEngine.Transform/Enumerator";
};
// The field table publishes this offset to the runtime, so the struct has to keep the managed
// layout: a 16-byte object header, then the reference.
static_assert(offsetof(TransformEnumeratorScript, outer) == 16);

void EnumeratorConstruct(TransformEnumeratorScript* self, TransformScript* outer)
{
    self->outer = outer;
    // MoveNext increments before it compares, so -1 makes the first step land on child 0.
    self->currentIndex = -1;
}

// The count is read on every step, so children added meanwhile are seen.
bool EnumeratorMoveNext(TransformEnumeratorScript* self)
{
    const int32_t count = TransformChildCount(self->outer);
    // With two children, three calls move the index to 0, 1 and 2 and return true, true and false.
    // Because the count is compared afresh, removing children during a walk also shortens it, and
    // the ones behind shift under the index.
    return ++self->currentIndex < count;
}

// Meaningful only after MoveNext has returned true; the index goes to the native GetChild as it
// stands, without a range check here.
DravikObject* EnumeratorCurrent(TransformEnumeratorScript* self)
{
    return Object(TransformGetChild(self->outer, self->currentIndex));
}

void EnumeratorReset(TransformEnumeratorScript* self)
{
    self->currentIndex = -1;
}

DravikObject* TransformGetEnumerator(TransformScript* self)
{
    // A new object is made for each call, so nested loops over the same transform keep separate
    // positions.
    auto* enumerator = reinterpret_cast<TransformEnumeratorScript*>(dravik_object_new(ScriptClassOf<TransformEnumeratorScript>()));
    // The constructor body is called directly on the new object. An index left at zero would make
    // the first MoveNext step to 1 and skip child 0.
    EnumeratorConstruct(enumerator, self);
    return &enumerator->header;
}

// ---- RectTransform ----

DravikObject* Object(RectTransformScript* self)
{
    return Object(&self->base);
}

// Refers straight into the static storage the runtime holds for RectTransform, so writes through
// the reference change the real static field. The size of that storage is given by
// sizeof(RectTransformStatics) in the class table.
RectTransformStatics& RectStatics()
{
    return *static_cast<RectTransformStatics*>(dravik_class_get_static_data(ScriptClassOf<RectTransformScript>()));
}

RectScript RectTransformGetRect(RectTransformScript* self)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_rect(VorlaEngine.Rect&)", Object(self), &value);
    return value;
}

// Produces a getter and a setter for one Vector2 property, with the native name pasted into the
// signature by string literal concatenation. The getters end in Impl because functions without the
// suffix exist outside the anonymous namespace for some properties, and equal names in both places
// would make calls ambiguous.
#define VORLA_RECT_VECTOR_PROPERTY(Name, name)                                                                                         \
    Vector2Script RectTransformGet##Name##Impl(RectTransformScript* self)                                                              \
    {                                                                                                                                  \
        Vector2Script value{};                                                                                                         \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_" name "(VorlaEngine.Vector2&)", Object(self), &value);     \
        return value;                                                                                                                  \
    }                                                                                                                                  \
    void RectTransformSet##Name(RectTransformScript* self, Vector2Script value)                                                        \
    {                                                                                                                                  \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_" name "(VorlaEngine.Vector2&)", Object(self), &value);     \
    }

// The first argument forms the C++ function name and the second the native property name, so
// AnchorMin with anchorMin reaches INTERNAL_get_anchorMin and INTERNAL_set_anchorMin.
VORLA_RECT_VECTOR_PROPERTY(AnchorMin, "anchorMin")
VORLA_RECT_VECTOR_PROPERTY(AnchorMax, "anchorMax")
VORLA_RECT_VECTOR_PROPERTY(AnchoredPosition, "anchoredPosition")
VORLA_RECT_VECTOR_PROPERTY(SizeDelta, "sizeDelta")
VORLA_RECT_VECTOR_PROPERTY(Pivot, "pivot")
#undef VORLA_RECT_VECTOR_PROPERTY

void ChangeReapplyListeners(DravikObject* value, bool add)
{
    // The static slot is handed over with the delegate to add or remove, and the shared event
    // helper updates it; both accessors below differ only in the flag.
    ChangeStaticEvent(RectStatics().reapplyDrivenProperties, value, add, nullptr);
}

void AddReapplyDrivenProperties(DravikObject* value)
{
    ChangeReapplyListeners(value, true);
}

void RemoveReapplyDrivenProperties(DravikObject* value)
{
    ChangeReapplyListeners(value, false);
}

// Raises the event. It is marked as required by native code in the method table, since the engine
// and not a script is the expected caller.
void SendReapplyDrivenProperties(RectTransformScript* driven)
{
    DravikObject* listeners = RectStatics().reapplyDrivenProperties;
    // The slot is null while nobody has subscribed, so there is nothing to invoke.
    if (listeners == nullptr)
        return;
    // Reference-type arguments go into the array as the object pointer itself, in contrast to the
    // math helpers, which store addresses of values. A null driven object is passed on as null.
    void* params[] = {driven != nullptr ? Object(driven) : nullptr};
    dravik_delegate_invoke(listeners, params, nullptr);
}

Vector2Script Sub(Vector2Script a, Vector2Script b) { return {a.x - b.x, a.y - b.y}; }
Vector2Script Add(Vector2Script a, Vector2Script b) { return {a.x + b.x, a.y + b.y}; }
Vector2Script Scale(Vector2Script a, Vector2Script b) { return {a.x * b.x, a.y * b.y}; }
Vector2Script OneMinus(Vector2Script a) { return {1.0f - a.x, 1.0f - a.y}; }
// Returns a reference so that one component can be assigned in place. Zero selects x and other
// values select y, which matches Horizontal = 0 and Vertical = 1 in the Axis enum.
float& Axis(Vector2Script& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Guards both corner methods: a null array or one of length 3 logs the caller's message and is
// left untouched, while length 4 or more passes. Elements beyond the fourth are not written.
bool CheckCorners(DravikArray* corners, const char* message)
{
    if (corners != nullptr && dravik_array_length(corners) >= 4)
        return true;
    DebugLogText(kScriptLogError, message);
    return false;
}

// Gives direct access to an element inside the managed array, so assigning through the reference
// changes what the script sees. The array must hold Vector3 elements, and callers run CheckCorners
// before using indices 0 to 3.
Vector3Script& Corner(DravikArray* corners, uint32_t index)
{
    return *static_cast<Vector3Script*>(dravik_array_addr(corners, sizeof(Vector3Script), index));
}

// Writes the corners in the order bottom left, top left, top right, bottom right, with z at 0. A
// rectangle with minimum (-50, -20), width 100 and height 40 gives (-50, -20), (-50, 20), (50, 20)
// and (50, -20).
void FillLocalCorners(RectTransformScript* self, DravikArray* corners)
{
    const RectScript r = RectTransformGetRect(self);
    Corner(corners, 0) = {r.m_XMin, r.m_YMin, 0.0f};
    Corner(corners, 1) = {r.m_XMin, r.m_YMin + r.m_Height, 0.0f};
    Corner(corners, 2) = {r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0f};
    Corner(corners, 3) = {r.m_XMin + r.m_Width, r.m_YMin, 0.0f};
}

void GetLocalCorners(RectTransformScript* self, DravikArray* corners)
{
    if (CheckCorners(corners, "Calling GetLocalCorners with an array that is null or has less than 4 elements."))
        FillLocalCorners(self, corners);
}

void GetWorldCorners(RectTransformScript* self, DravikArray* corners)
{
    // Checked here before the call to GetLocalCorners, so that the error names the method the
    // script called and is logged once.
    if (!CheckCorners(corners, "Calling GetWorldCorners with an array that is null or has less than 4 elements."))
        return;
    // The caller's array doubles as working space: it first receives the local corners, which the
    // loop then replaces one by one with world positions.
    GetLocalCorners(self, corners);
    // Fetched once, so the four corners are transformed by the same matrix with a single native
    // read.
    Matrix4x4Script toWorld = TransformGetLocalToWorldMatrix(&self->base);
    for (uint32_t i = 0; i < 4; ++i)
        Corner(corners, i) = MultiplyPoint(toWorld, Corner(corners, i));
}

// ---- DrivenRectTransformTracker: nothing to track at run time ----

struct DrivenRectTransformTrackerScript
{
    bool m_Unused;
};

// Both methods do nothing but remain in the method table, so scripts that call Add and Clear still
// bind and run. Nothing is recorded by Add, so Clear has nothing to undo.
void TrackerAdd(DrivenRectTransformTrackerScript*, DravikObject*, DravikObject*, int32_t) {}
void TrackerClear(DrivenRectTransformTrackerScript*) {}

// Body of the delegate type's Invoke method. The target is the delegate object itself, and the
// argument array is forwarded as received.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
// The special-name flag marks property accessors, as opposed to ordinary methods.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// Virtual so that interface calls can reach the method, final so that a subclass cannot override
// it, and in a new slot so that it does not replace an inherited method.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// Rows give the name, return type, parameter types, flags and thunk. The type strings must agree
// with the C++ signature behind the thunk, and they are what tells the two SetParent overloads
// apart. Some rows point to functions defined after the anonymous namespace, which works because
// they are already declared at this point.
const DravikMethodDefinition kTransformMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&TransformConstruct>},
    {"get_position", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&TransformGetPosition>},
    {"get_localPosition", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&TransformGetLocalPosition>},
    {"set_localPosition", "System.Void", "VorlaEngine.Vector3", kAccessor, DravikInstanceThunkFor<&TransformSetLocalPosition>},
    {"get_rotation", "VorlaEngine.Quaternion", "", kAccessor, DravikInstanceThunkFor<&TransformGetRotation>},
    {"get_localRotation", "VorlaEngine.Quaternion", "", kAccessor, DravikInstanceThunkFor<&TransformGetLocalRotation>},
    {"set_localRotation", "System.Void", "VorlaEngine.Quaternion", kAccessor, DravikInstanceThunkFor<&TransformSetLocalRotation>},
    {"set_localEulerAngles", "System.Void", "VorlaEngine.Vector3", kAccessor, DravikInstanceThunkFor<&TransformSetLocalEulerAngles>},
    {"get_forward", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&TransformGetForward>},
    {"get_localScale", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&TransformGetLocalScale>},
    {"set_localScale", "System.Void", "VorlaEngine.Vector3", kAccessor, DravikInstanceThunkFor<&TransformSetLocalScale>},
    {"get_lossyScale", "VorlaEngine.Vector3", "", kAccessor, DravikInstanceThunkFor<&TransformGetLossyScale>},
    {"get_worldToLocalMatrix", "VorlaEngine.Matrix4x4", "", kAccessor, DravikInstanceThunkFor<&TransformGetWorldToLocalMatrix>},
    {"get_localToWorldMatrix", "VorlaEngine.Matrix4x4", "", kAccessor, DravikInstanceThunkFor<&TransformGetLocalToWorldMatrix>},
    {"get_parent", "VorlaEngine.Transform", "", kAccessor, DravikInstanceThunkFor<&TransformGetParent>},
    {"set_parent", "System.Void", "VorlaEngine.Transform", kAccessor, DravikInstanceThunkFor<&TransformSetParentProperty>},
    {"get_parentInternal", "VorlaEngine.Transform", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&TransformGetParentInternal>},
    {"set_parentInternal", "System.Void", "VorlaEngine.Transform", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&TransformSetParentInternal>},
    {"SetParent", "System.Void", "VorlaEngine.Transform", kPublic, DravikInstanceThunkFor<&TransformSetParentKeepingWorld>},
    {"SetParent", "System.Void", "VorlaEngine.Transform,System.Boolean", kPublic, DravikInstanceThunkFor<&TransformSetParent>},
    {"TransformPoint", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&TransformTransformPoint>},
    {"InverseTransformPoint", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&TransformInverseTransformPoint>},
    {"get_childCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&TransformChildCount>},
    {"GetChild", "VorlaEngine.Transform", "System.Int32", kPublic, DravikInstanceThunkFor<&TransformGetChild>},
    {"SetAsFirstSibling", "System.Void", "", kPublic, DravikInstanceThunkFor<&TransformSetAsFirstSibling>},
    {"IsChildOf", "System.Boolean", "VorlaEngine.Transform", kPublic, DravikInstanceThunkFor<&TransformIsChildOf>},
    {"get_hasChanged", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&TransformGetHasChanged>},
    {"set_hasChanged", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&TransformSetHasChanged>},
    {"GetEnumerator", "System.Collections.IEnumerator", "", kInterfaceMember, DravikInstanceThunkFor<&TransformGetEnumerator>},
};
// Being enumerable is what lets a script loop over a transform's children with foreach;
// GetEnumerator supplies the walk.
const char* const kTransformInterfaces[] = {"System.Collections.IEnumerable"};

// Offsets are taken from the struct, so reordering its members keeps this table right, but a new
// member needs its own row to be visible to the runtime.
const DravikFieldDefinition kEnumeratorFields[] = {
    {"outer", "VorlaEngine.Transform", offsetof(TransformEnumeratorScript, outer), kDravikFieldPrivate},
    {"currentIndex", "System.Int32", offsetof(TransformEnumeratorScript, currentIndex), kDravikFieldPrivate},
};
const DravikMethodDefinition kEnumeratorMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Transform", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&EnumeratorConstruct>},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&EnumeratorCurrent>},
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&EnumeratorMoveNext>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&EnumeratorReset>},
};
const char* const kEnumeratorInterfaces[] = {"System.Collections.IEnumerator"};

// This field is static, so its offset counts from the start of the class's static storage and not
// from an object.
const DravikFieldDefinition kRectTransformFields[] = {
    {"reapplyDrivenProperties", "VorlaEngine.RectTransform/ReapplyDrivenProperties", offsetof(RectTransformStatics, reapplyDrivenProperties),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// Holds only what RectTransform adds; position, rotation, parenting and child access come from its
// base class Transform. The constructor shares the empty body of TransformConstruct.
const DravikMethodDefinition kRectTransformMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&TransformConstruct>},
    {"get_rect", "VorlaEngine.Rect", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetRect>},
    {"get_anchorMin", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetAnchorMinImpl>},
    {"set_anchorMin", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetAnchorMin>},
    {"get_anchorMax", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetAnchorMaxImpl>},
    {"set_anchorMax", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetAnchorMax>},
    {"get_anchoredPosition", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetAnchoredPositionImpl>},
    {"set_anchoredPosition", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetAnchoredPosition>},
    {"get_sizeDelta", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetSizeDeltaImpl>},
    {"set_sizeDelta", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetSizeDelta>},
    {"get_pivot", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&RectTransformGetPivotImpl>},
    {"set_pivot", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetPivot>},
    {"add_reapplyDrivenProperties", "System.Void", "VorlaEngine.RectTransform/ReapplyDrivenProperties", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&AddReapplyDrivenProperties>},
    {"remove_reapplyDrivenProperties", "System.Void", "VorlaEngine.RectTransform/ReapplyDrivenProperties", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&RemoveReapplyDrivenProperties>},
    {"SendReapplyDrivenProperties", "System.Void", "VorlaEngine.RectTransform", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&SendReapplyDrivenProperties>, kRequiredByNativeCode},
    {"set_offsetMin", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetOffsetMin>},
    {"set_offsetMax", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&RectTransformSetOffsetMax>},
    {"GetLocalCorners", "System.Void", "VorlaEngine.Vector3[]", kPublic, DravikInstanceThunkFor<&GetLocalCorners>},
    {"GetWorldCorners", "System.Void", "VorlaEngine.Vector3[]", kPublic, DravikInstanceThunkFor<&GetWorldCorners>},
    {"SetInsetAndSizeFromParentEdge", "System.Void", "VorlaEngine.RectTransform/Edge,System.Single,System.Single", kPublic,
     DravikInstanceThunkFor<&RectTransformSetInsetAndSizeFromParentEdge>},
    {"SetSizeWithCurrentAnchors", "System.Void", "VorlaEngine.RectTransform/Axis,System.Single", kPublic,
     DravikInstanceThunkFor<&RectTransformSetSizeWithCurrentAnchors>},
    {"GetParentSize", "VorlaEngine.Vector2", "", kDravikMethodPrivate, DravikInstanceThunkFor<&RectTransformGetParentSize>},
};
// DelegateInvoke is entered directly and not through a thunk, because it already takes the method,
// target and raw argument array.
const DravikMethodDefinition kReapplyMethods[] = {
    {"Invoke", "System.Void", "VorlaEngine.RectTransform", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, &DelegateInvoke},
};

// The values cross into native code as plain integers through SetInsetAndSizeFromParentEdge, so
// they must stay in step with the engine's numbering.
const DravikFieldDefinition kEdgeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Edge", "Left", 0), VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Edge", "Right", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Edge", "Top", 2), VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Edge", "Bottom", 3),
};
// The helper named Axis depends on these numbers: 0 picks the x component and 1 the y component.
const DravikFieldDefinition kAxisFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Axis", "Horizontal", 0), VORLA_ENUM_MEMBER("VorlaEngine.RectTransform/Axis", "Vertical", 1),
};
// Apart from None and All, the values are single bits and can be combined: AnchoredPositionX with
// AnchoredPositionY is 2 | 4 = 6. All is -1, which sets every bit of the 32-bit value.
const DravikFieldDefinition kDrivenPropertiesFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "None", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "All", -1),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchoredPositionX", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchoredPositionY", 4),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "Rotation", 16),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "ScaleX", 32),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "ScaleY", 64),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchorMinX", 256),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchorMinY", 512),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchorMaxX", 2048),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "AnchorMaxY", 4096),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "SizeDeltaX", 16384),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "SizeDeltaY", 32768),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "PivotX", 65536),
    VORLA_ENUM_MEMBER("VorlaEngine.DrivenTransformProperties", "PivotY", 131072),
};
const DravikMethodDefinition kTrackerMethods[] = {
    {"Add", "System.Void", "VorlaEngine.Object,VorlaEngine.RectTransform,VorlaEngine.DrivenTransformProperties", kPublic,
     DravikInstanceThunkFor<&TrackerAdd>},
    {"Clear", "System.Void", "", kPublic, DravikInstanceThunkFor<&TrackerClear>},
};

constexpr uint32_t kClass = kDravikClassPublic;
// Used for the nested delegate type as well as for the enums, since both are public, nested and
// sealed.
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;
// Sizes come from the C++ structs so that managed objects have room for the fields the code above
// reads. Nested types name their enclosing class, enums have size 0 and name System.Int32 as their
// underlying type, and RectTransform also states the size of its static storage.
const DravikClassDefinition kTransformClasses[] = {
    {"VorlaEngine", "Transform", "VorlaEngine.Component", kClass, sizeof(TransformScript), {}, kTransformMethods, {}, kTransformInterfaces},
    {"VorlaEngine", "Enumerator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(TransformEnumeratorScript), kEnumeratorFields,
     kEnumeratorMethods, {}, kEnumeratorInterfaces, "VorlaEngine.Transform"},
    {"VorlaEngine", "RectTransform", "VorlaEngine.Transform", kClass | kDravikClassSealed, sizeof(RectTransformScript), kRectTransformFields,
     kRectTransformMethods, {}, {}, nullptr, sizeof(RectTransformStatics)},
    {"VorlaEngine", "ReapplyDrivenProperties", "System.MulticastDelegate", kNestedEnum, sizeof(CorlibDelegate), {}, kReapplyMethods, {}, {},
     "VorlaEngine.RectTransform"},
    {"VorlaEngine", "Edge", "System.Enum", kNestedEnum, 0, kEdgeFields, {}, {}, {}, "VorlaEngine.RectTransform", 0, "System.Int32"},
    {"VorlaEngine", "Axis", "System.Enum", kNestedEnum, 0, kAxisFields, {}, {}, {}, "VorlaEngine.RectTransform", 0, "System.Int32"},
    {"VorlaEngine", "DrivenTransformProperties", "System.Enum", kClass | kDravikClassSealed, 0, kDrivenPropertiesFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {"VorlaEngine", "DrivenRectTransformTracker", "System.ValueType", kClass | kDravikClassSealed, sizeof(DrivenRectTransformTrackerScript), {},
     kTrackerMethods},
};
} // namespace

Vector3Script TransformGetPosition(TransformScript* self)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_position(VorlaEngine.Vector3&)", Object(self), &value);
    return value;
}

Vector3Script TransformGetLocalPosition(TransformScript* self)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_localPosition(VorlaEngine.Vector3&)", Object(self), &value);
    return value;
}

void TransformSetLocalPosition(TransformScript* self, Vector3Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localPosition(VorlaEngine.Vector3&)", Object(self), &value);
}

// Public route to the parent for other C++ code; scripts reading the parent property arrive here
// too.
TransformScript* TransformGetParent(TransformScript* self)
{
    return TransformGetParentInternal(self);
}

// With worldPositionStays true the object keeps its place in the world and its local values are
// adapted; with false the local values are kept and are read relative to the new parent. A null
// parent is passed on as null.
void TransformSetParent(TransformScript* self, TransformScript* parent, bool worldPositionStays)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::SetParent(VorlaEngine.Transform,System.Boolean)", Object(self),
                        parent != nullptr ? Object(parent) : nullptr, worldPositionStays);
}

// Goes to the native side on each call and caches nothing, which the enumerator relies on to
// notice changes.
int32_t TransformChildCount(TransformScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Transform::get_childCount()", Object(self));
}

TransformScript* TransformGetChild(TransformScript* self, int32_t index)
{
    return VORLA_INTERNAL_CALL(TransformScript*, "VorlaEngine.Transform::GetChild(System.Int32)", Object(self), index);
}

// Makes the macro-generated getter, which is private to this translation unit, callable from
// elsewhere.
Vector2Script RectTransformGetSizeDelta(RectTransformScript* self)
{
    return RectTransformGetSizeDeltaImpl(self);
}

Vector2Script RectTransformGetAnchoredPosition(RectTransformScript* self)
{
    return RectTransformGetAnchoredPositionImpl(self);
}

// Each property is read again just before it is used.
void RectTransformSetOffsetMin(RectTransformScript* self, Vector2Script value)
{
    // The inner expression is the present lower-left offset, position minus size times pivot. With
    // position 10, size 100 and pivot 0.5 on one axis it is 10 - 50 = -40, so a requested -20
    // gives a difference of 20.
    const Vector2Script offset =
        Sub(value, Sub(RectTransformGetAnchoredPositionImpl(self), Scale(RectTransformGetSizeDeltaImpl(self), RectTransformGetPivotImpl(self))));
    // Moving the lower-left corner inwards by 20 shrinks the size from 100 to 80.
    RectTransformSetSizeDelta(self, Sub(RectTransformGetSizeDeltaImpl(self), offset));
    // The pivot point moves by the part of the difference that lies on its far side, 20 * (1 -
    // 0.5) = 10, so the position becomes 20. The lower-left offset is then 20 - 40 = -20 as
    // requested, and the upper-right one stays at 20 + 40 = 60.
    RectTransformSetAnchoredPosition(self, Add(RectTransformGetAnchoredPositionImpl(self), Scale(offset, OneMinus(RectTransformGetPivotImpl(self)))));
}

void RectTransformSetOffsetMax(RectTransformScript* self, Vector2Script value)
{
    // The present upper-right offset is position plus size times one minus pivot. With position
    // 10, size 100 and pivot 0.25 it is 10 + 75 = 85, so a requested 105 gives a difference of 20.
    const Vector2Script offset = Sub(
        value, Add(RectTransformGetAnchoredPositionImpl(self), Scale(RectTransformGetSizeDeltaImpl(self), OneMinus(RectTransformGetPivotImpl(self)))));
    // Here the difference is added, since moving the upper-right corner outwards enlarges the
    // rectangle: 100 becomes 120.
    RectTransformSetSizeDelta(self, Add(RectTransformGetSizeDeltaImpl(self), offset));
    // The position shifts by 20 * 0.25 = 5 to 15, which keeps the lower-left offset at 15 - 30 =
    // -15, as it was before at 10 - 25.
    RectTransformSetAnchoredPosition(self, Add(RectTransformGetAnchoredPositionImpl(self), Scale(offset, RectTransformGetPivotImpl(self))));
}

// Native in one call: the four reads and sets made here one call each cost
// more than the layout arithmetic around them.
void RectTransformSetInsetAndSizeFromParentEdge(RectTransformScript* self, int32_t edge, float inset, float size)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::SetInsetAndSizeFromParentEdge(VorlaEngine.RectTransform/Edge,System.Single,System.Single)",
                        Object(self), edge, inset, size);
}

// Gives the rectangle an absolute size along one axis without touching the anchors. The size delta
// of the other axis is read and written back unchanged.
void RectTransformSetSizeWithCurrentAnchors(RectTransformScript* self, int32_t axis, float size)
{
    Vector2Script parentSize = RectTransformGetParentSize(self);
    Vector2Script sizeDelta = RectTransformGetSizeDeltaImpl(self);
    Vector2Script anchorMax = RectTransformGetAnchorMaxImpl(self);
    Vector2Script anchorMin = RectTransformGetAnchorMinImpl(self);
    // The size delta is what remains after the stretch between the anchors. With a parent 800
    // wide, anchors at 0.25 and 0.75 and a wanted size of 500, it is 500 - 800 * 0.5 = 100. When
    // the anchors coincide it equals the wanted size.
    Axis(sizeDelta, axis) = size - Axis(parentSize, axis) * (Axis(anchorMax, axis) - Axis(anchorMin, axis));
    RectTransformSetSizeDelta(self, sizeDelta);
}

// The parent's rectangle when the parent is exactly a live RectTransform.
Vector2Script RectTransformGetParentSize(RectTransformScript* self)
{
    TransformScript* parent = TransformGetParent(&self->base);
    // The null test comes first because the later ones read through the pointer. An empty cached
    // pointer means that the script object has outlived its native counterpart, which could not
    // answer the rectangle query. In these cases the zero result makes SetSizeWithCurrentAnchors
    // store the wanted size unchanged.
    if (parent == nullptr || dravik_object_get_class(Object(parent)) != ScriptClassOf<RectTransformScript>() || parent->base.base.m_CachedPtr == nullptr)
        return {0.0f, 0.0f};
    // The cast is valid because the class was compared just above.
    const RectScript r = RectTransformGetRect(reinterpret_cast<RectTransformScript*>(parent));
    return {r.m_Width, r.m_Height};
}

// The span and the tables it refers to have static storage, so the caller may keep them without
// copying.
std::span<const DravikClassDefinition> GetTransformScriptClasses()
{
    return kTransformClasses;
}
} // namespace VorlaEngineScripts
