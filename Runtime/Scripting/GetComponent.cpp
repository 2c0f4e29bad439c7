/*
 * Answers component queries by walking game objects and comparing their components with the wanted
 * class. DetermineSearchMethod reduces the class to one of three comparisons, ChooseWalker picks
 * the template instance for that comparison, the scope and first-or-all, and the walker writes its
 * matches through an untyped result pointer. The entry function then turns the native components
 * into managed wrappers: a single one, a new array or the contents of the caller's list. The fast
 * path answers native classes directly and sends the rest through the same entry function.
 */
#include "Runtime/Scripting/GetComponent.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The first matches stay on the stack, as nearly every query finds only a
// few; past those it reserves 10 at the first spill and doubles when full.
struct ComponentList
{
    // The 17th match is the first to reach items; the 27th finds its 10 places full and raises the
    // capacity to 20.
    static constexpr size_t kInline = 16;
    // Left uninitialised: only the first inlineCount entries hold pointers.
    Vorla::Component* inlineItems[kInline];
    size_t inlineCount = 0;
    dynamic_array<Vorla::Component*> items{kMemTempAlloc};

    size_t size() const { return inlineCount + items.size(); }
    // The order of appending is kept across both stores: with 18 matches, index 15 reads
    // inlineItems[15] and index 17 reads items[1]. There is no bounds check, so i must be below
    // size().
    Vorla::Component* operator[](size_t i) const { return i < inlineCount ? inlineItems[i] : items[i - inlineCount]; }
    void Append(Vorla::Component* component)
    {
        if (inlineCount < kInline)
        {
            inlineItems[inlineCount++] = component;
            return;
        }
        // Capacity 0 is handled apart because doubling it would leave it at 0.
        if (items.capacity() == 0)
            items.reserve(10);
        else if (items.size() == items.capacity())
            items.reserve(items.capacity() * 2);
        items.push_back(component);
    }
};

// The managed list's fields after the header.
struct ManagedListView
{
    // This struct is laid over the managed object by a cast, so the order and sizes of its fields
    // must equal the runtime's own.
    uint8_t header[kScriptingObjectHeaderSize];
    ScriptingArrayPtr items;
    // Elements in use; the length of items is the capacity and may be larger.
    int32_t size;
    int32_t version;
};

// Method is a template argument, so the comparison is chosen once for a query and not again for
// each component.
template<int Method>
bool Matches(Vorla::Component& component, const CompareParameters& p)
{
    if constexpr (Method == kSearchNativeType)
        return component.Is(p.nativeType);
    else if constexpr (Method == kSearchScriptClass)
    {
        // Only a component whose type is exactly MonoBehaviour is asked for its script class,
        // which also makes the cast below valid.
        if (component.GetType() != TypeOf<MonoBehaviour>())
            return false;
        ScriptingClassPtr klass = static_cast<MonoBehaviour&>(component).GetClass();
        return klass != nullptr && (klass == p.klass || scripting_class_has_parent(klass, p.klass));
    }
    else
    {
        // A native component can match an interface too, so it is compared through the scripting
        // class that its native type maps to. Without such a class it does not match.
        ScriptingClassPtr klass = nullptr;
        if (component.GetType() == TypeOf<MonoBehaviour>())
            klass = static_cast<MonoBehaviour&>(component).GetClass();
        else
            klass = Scripting::TypeToScriptingType(component.GetType());
        return klass != nullptr && (klass == p.klass || scripting_class_is_subclass_of(klass, p.klass));
    }
}

// The game object's own components; true when one matched.
template<bool FirstOnly, int Method>
bool GetComponentsImplementation(GameObject& gameObject, bool, const CompareParameters& p, void* result)
{
    // result must point to a Vorla::Component* when FirstOnly is set and to a ComponentList
    // otherwise; the void pointer hides a mix-up from the compiler. The unnamed bool is there to
    // fit Walker, as activity is not tested here.
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !Matches<Method>(*component, p))
            continue;
        found = true;
        if constexpr (FirstOnly)
        {
            *static_cast<Vorla::Component**>(result) = component;
            return true;
        }
        else
            static_cast<ComponentList*>(result)->Append(component);
    }
    return found;
}

// Null for a root, which ends the upward walk, and for an object without a Transform.
GameObject* ParentOf(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

template<bool FirstOnly, int Direction, int Method>
bool GetComponentsImplementationRecurse(GameObject& gameObject, bool includeInactive, const CompareParameters& p, void* result)
{
    if constexpr (Direction == 1)
    {
        bool found = false;
        for (GameObject* current = &gameObject; current != nullptr; current = ParentOf(*current))
        {
            // Skips this object alone: continue still steps to the parent, so an active ancestor
            // above an inactive object is searched. The starting object is tested as well.
            if (!includeInactive && !current->IsActive())
                continue;
            if (GetComponentsImplementation<FirstOnly, Method>(*current, includeInactive, p, result))
            {
                found = true;
                if constexpr (FirstOnly)
                    return true;
            }
        }
        return found;
    }
    else
    {
        // The starting object is searched before its children and without an activity test, unlike
        // in the upward walk.
        bool found = GetComponentsImplementation<FirstOnly, Method>(gameObject, includeInactive, p, result);
        if (FirstOnly && found)
            return true;
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform == nullptr)
            return found;
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            // An inactive child is left out with its whole subtree. Its own flag is enough here,
            // because the objects between it and the start have already passed the same test.
            if (child == nullptr || (!includeInactive && !child->IsSelfActive()))
                continue;
            if (GetComponentsImplementationRecurse<FirstOnly, Direction, Method>(*child, includeInactive, p, result))
            {
                found = true;
                if constexpr (FirstOnly)
                    return true;
            }
        }
        return found;
    }
}

typedef bool (*Walker)(GameObject&, bool, const CompareParameters&, void*);

// Turns run-time values into template arguments. Without recursion the direction is ignored; with
// it, a direction other than 0 or 1 gives null and the query ends with no matches.
template<bool FirstOnly>
Walker ChooseWalker(bool recursive, int direction, int method)
{
    if (!recursive)
    {
        switch (method)
        {
            case kSearchNativeType: return &GetComponentsImplementation<FirstOnly, kSearchNativeType>;
            case kSearchScriptClass: return &GetComponentsImplementation<FirstOnly, kSearchScriptClass>;
            default: return &GetComponentsImplementation<FirstOnly, kSearchInterface>;
        }
    }
    if (direction == 0)
    {
        switch (method)
        {
            case kSearchNativeType: return &GetComponentsImplementationRecurse<FirstOnly, 0, kSearchNativeType>;
            case kSearchScriptClass: return &GetComponentsImplementationRecurse<FirstOnly, 0, kSearchScriptClass>;
            default: return &GetComponentsImplementationRecurse<FirstOnly, 0, kSearchInterface>;
        }
    }
    if (direction == 1)
    {
        switch (method)
        {
            case kSearchNativeType: return &GetComponentsImplementationRecurse<FirstOnly, 1, kSearchNativeType>;
            case kSearchScriptClass: return &GetComponentsImplementationRecurse<FirstOnly, 1, kSearchScriptClass>;
            default: return &GetComponentsImplementationRecurse<FirstOnly, 1, kSearchInterface>;
        }
    }
    return nullptr;
}
} // namespace

// Sets all fields of parameters. The native lookup goes first, so a class with a native type is
// compared by that type; without a ScriptingManager no class counts as native.
void DetermineSearchMethod(ScriptingClassPtr klass, CompareParameters& parameters)
{
    parameters.klass = klass;
    parameters.nativeType = nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    const Vorla::Type* native = manager != nullptr ? manager->NativeTypeForScriptingClass(klass) : nullptr;
    if (native != nullptr)
    {
        parameters.method = kSearchNativeType;
        parameters.nativeType = native;
    }
    else if (scripting_class_is_interface(klass))
        parameters.method = kSearchInterface;
    else
        parameters.method = kSearchScriptClass;
}

ScriptingObjectPtr ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args)
{
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(args.type);
    if (args.type == nullptr || klass == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    CompareParameters parameters;
    DetermineSearchMethod(klass, parameters);
    const bool recursive = args.recursive != 0;
    // A query on the object alone ignores the caller's flag, which counts only for recursive ones.
    const bool includeInactive = recursive ? args.includeInactive != 0 : true;

    if (args.firstOnly != 0)
    {
        Vorla::Component* found = nullptr;
        if (Walker walker = ChooseWalker<true>(recursive, args.direction, parameters.method))
            walker(*args.gameObject, includeInactive, parameters, &found);
        return Scripting::ScriptingWrapperFor(found);
    }

    ComponentList matches;
    if (Walker walker = ChooseWalker<false>(recursive, args.direction, parameters.method))
        walker(*args.gameObject, includeInactive, parameters, &matches);
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingClassPtr elementClass = args.typedArray != 0 ? klass : (core != nullptr ? core->component : nullptr);
    const uint32_t count = (uint32_t)matches.size();

    if (args.resultList == nullptr)
    {
        // No matches give an array of length 0, not null.
        ScriptingArrayPtr array = scripting_array_new(elementClass, sizeof(ScriptingObjectPtr), count);
        for (uint32_t i = 0; i < count; ++i)
            Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor(matches[i]));
        return ToScriptingObject(array);
    }

    ManagedListView* list = reinterpret_cast<ManagedListView*>(args.resultList);
    // The list's own array is reused when it is long enough: 5 matches go into an array of 8 as it
    // stands, while 9 get a new one of exactly 9.
    if (list->items == nullptr || scripting_array_length(list->items) < count)
        list->items = scripting_array_new(elementClass, sizeof(ScriptingObjectPtr), count);
    for (uint32_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(list->items, i, Scripting::ScriptingWrapperFor(matches[i]));
    list->size = (int32_t)count;
    // A managed List compares its version while it is enumerated, so this change makes a running
    // enumerator throw instead of reading on in replaced contents.
    ++list->version;
    return nullptr;
}

ScriptingObjectPtr ScriptingGetComponentsOfTypeFromGameObjectFastPath(GameObject& gameObject, ScriptingSystemTypeObjectPtr type)
{
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(type);
    ScriptingManager* manager = GetScriptingManagerPtr();
    const Vorla::Type* native = klass != nullptr && manager != nullptr ? manager->NativeTypeForScriptingClass(klass) : nullptr;
    if (native != nullptr)
        return Scripting::ScriptingWrapperFor(gameObject.QueryComponentByType(native));
    // In field order: no list, not recursive, first only, inactive included, direction 0, typed
    // array. A null class also gets this far, so the general function raises the exception for it.
    ScriptingGetComponentsArgs args{&gameObject, type, nullptr, 0, 1, 1, 0, 1};
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}
