/*
 * Turns "this rect's layout changed" into one rebuild of the layout root above it, and runs that
 * rebuild when the canvas update registry calls back. A mark goes from the rect to its root,
 * through answers kept per hierarchy version, then to a pooled rebuilder offered to the registry;
 * the rebuilder returns to the pool in LayoutComplete, or at once when it is refused. A rebuild
 * makes four walks from the root: horizontal sizes, horizontal placement, then the same two
 * vertically. The walks share quiet marks per rect, so branches that called nothing are skipped
 * while the hierarchy version stands. The tables near the end expose the functions to managed code
 * by name.
 */
#include "Scripts/UI/Layout/LayoutRebuilder.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Layout/LayoutInterfaces.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Static fields of the managed class. The runtime owns the storage: kClasses gives it this
// struct's size, and Statics casts it back to this type.
struct LayoutRebuilderStatics
{
    ObjectPoolScript* s_Rebuilders;   // ObjectPool<LayoutRebuilder>
};

DravikClass* RebuilderClass()
{
    static DravikClass* const klass = UIClass("LayoutRebuilder");
    return klass;
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

bool IsNull(void* object)
{
    return IsNullObject(object);
}

// Looks up System.Object's method once and calls it virtually, so the object's own override
// answers. The result comes back boxed and is unboxed here.
int32_t HashOf(DravikObject* object)
{
    static DravikMethod* const getHashCode =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "GetHashCode", 0);
    return *static_cast<int32_t*>(dravik_object_unbox(CallVirtual(getHashCode, object)));
}

// Handed to the pool in Statics. Dropping the root keeps an idle rebuilder from holding a rect
// reachable, and the hash goes with it because the two describe the same root.
void ClearRebuilder(DravikObject* element)
{
    auto* rebuilder = reinterpret_cast<LayoutRebuilderScript*>(element);
    rebuilder->m_Root = nullptr;
    rebuilder->m_RootHash = 0;
}

// Target of the delegate built in Statics, which finds it by name and argument count through
// kMethods.
void ReapplyDrivenProperties(RectTransformScript* driven)
{
    MarkLayoutForRebuild(driven);
}

// Made on the first use of the class: the pool, and the handler of the
// driven-properties event.
LayoutRebuilderStatics& Statics()
{
    auto& statics = *static_cast<LayoutRebuilderStatics*>(dravik_class_get_static_data(RebuilderClass()));
    // A null pool means the set-up has not run. The pool is stored before the handler is added, so
    // a nested call made while adding it finds the pool and does not subscribe a second time.
    if (statics.s_Rebuilders == nullptr)
    {
        statics.s_Rebuilders = NewObjectPool(RebuilderClass(), nullptr, &ClearRebuilder);
        DravikClass* rectTransform = ScriptClassOf<RectTransformScript>();
        // The delegate's target is null because the handler is a static method.
        DravikObject* handler =
            dravik_delegate_new(dravik_class_from_name(dravik_class_get_image(rectTransform), "VorlaEngine", "RectTransform/ReapplyDrivenProperties"),
                                nullptr, dravik_class_get_method_from_name(RebuilderClass(), "ReapplyDrivenProperties", 1));
        void* arguments[] = {handler};
        dravik_runtime_invoke(dravik_class_get_method_from_name(rectTransform, "add_reapplyDrivenProperties", 1), nullptr, arguments, nullptr);
    }
    return statics;
}

ObjectPoolScript* Pool()
{
    return Statics().s_Rebuilders;
}

DravikObject* Element(DravikObject* list, int32_t index)
{
    return *static_cast<DravikObject**>(dravik_list_element_addr(list, index));
}

void ListRelease(DravikObject* list)
{
    ListPool<ComponentScript>::Release(list);
}

// A component of the interface on the rect that is an active and enabled behaviour.
bool HasActiveBehaviour(RectTransformScript* rect, DravikObject* interfaceType, DravikObject* list)
{
    // The query clears the list first, so FindLayoutRoot can pass the same list for one parent
    // after another.
    GetComponentsOfType(GetGameObject(&rect->base.base), interfaceType, list);
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        // A component that is not a behaviour does not count here, whereas GetActiveComponents
        // keeps such components.
        BehaviourScript* behaviour = AsBehaviour(*static_cast<DravikObject**>(dravik_list_element_addr(list, i)));
        if (behaviour != nullptr && IsActiveAndEnabled(behaviour))
            return true;
    }
    return false;
}

// The outermost rect of the chain of parents with an active layout group
// above the rect, or the rect with an active layout controller; null when
// neither, or for a rect without a game object.
RectTransformScript* FindLayoutRoot(RectTransformScript* rect);

// Each rect's layout root as last found, all at one hierarchy version: what
// the search reads (components, whether behaviours are active and enabled,
// parents, destroyed objects) moves the version when it changes.
struct KeptLayoutRoots
{
    // The hierarchy version that all of the roots belong to; MarkLayoutForRebuild empties the map
    // when the current version differs.
    uint64_t at = 0;
    uint64_t searches = 0;
    // A null value is an answer too: the rect was searched and has no layout root, so it need not
    // be searched again at this version.
    core::hash_map<RectTransformScript*, RectTransformScript*> roots{kMemDefault};
};

// Never destroyed: a text torn down at exit still marks its layout, after
// the static destructors of statics made later than its clean-up's
// registration have run.
KeptLayoutRoots& KeptRoots()
{
    static KeptLayoutRoots* kept = new KeptLayoutRoots();
    return *kept;
}

RectTransformScript* FindLayoutRoot(RectTransformScript* rect)
{
    ++KeptRoots().searches;
    // Returns before a list is taken from the pool, so there is nothing to release on this path.
    if (IsNull(GetGameObject(&rect->base.base)))
        return nullptr;
    DravikObject* list = ListPool<ComponentScript>::Get();
    RectTransformScript* layoutRoot = rect;
    RectTransformScript* parent = AsRectTransform(TransformGetParent(&rect->base));
    // The chain of groups must be unbroken. With outer group > inner group > rect the root is the
    // outer group; with outer group > plain rect > rect the first step already stops, and the
    // outer group is not reached.
    while (!IsNull(parent) && !IsNull(GetGameObject(&parent->base.base)))
    {
        if (!HasActiveBehaviour(parent, ScriptTypeOf<ILayoutGroupTag>(), list))
            break;
        layoutRoot = parent;
        parent = AsRectTransform(TransformGetParent(&parent->base));
    }
    // With no group directly above, the rect is its own root only if it has an active controller.
    // When a group was found the test is skipped, since layoutRoot has moved off the rect.
    if (layoutRoot == rect && !HasActiveBehaviour(rect, ScriptTypeOf<ILayoutControllerTag>(), list))
        layoutRoot = nullptr;
    ListRelease(list);
    return layoutRoot;
}

void MarkLayoutRootForRebuild(RectTransformScript* root)
{
    // Null is the ordinary answer for a rect that no layout drives, so nothing is queued.
    if (root == nullptr)
        return;
    auto* rebuilder = reinterpret_cast<LayoutRebuilderScript*>(ObjectPoolGet(Pool()));
    rebuilder->m_Root = root;
    rebuilder->m_RootHash = HashOf(AsObject(root));
    // A refused rebuilder will get no LayoutComplete call from the registry, so it has to go back
    // to the pool here.
    if (!TryRegisterCanvasElementForLayoutRebuild(&rebuilder->header))
        ObjectPoolRelease(Pool(), &rebuilder->header);
}


template<class Each>
void ForEachChild(RectTransformScript* rect, Each each)
{
    ForEachChildRect(rect, [&each](RectTransformScript* child, uint32_t) { each(child); });
}

// The rect's components of the interface active when the walk reaches it:
// the ones it calls, whatever the calls turn off or on.
class ActiveNow
{
public:
    ActiveNow(RectTransformScript* rect, KeptInterface kind)
    {
        // The active components are copied out before any of them is called, so the walk iterates
        // over a fixed set.
        const LayoutElementSlice kept = KeptComponents(rect, kind);
        for (uint32_t i = 0; i < kept.count; ++i)
            if (DravikObject* component = KeptActiveComponent(kept.first + i))
            {
                // The first eight entries need no allocation. The ninth, index 8, goes to
                // m_More[0], which At reads back as 8 - 8.
                if (m_Count < kInline)
                    m_Inline[m_Count] = {component, kept.first + i};
                else
                    m_More.push_back({component, kept.first + i});
                ++m_Count;
            }
    }
    uint32_t Count() const { return m_Count; }
    DravikObject* operator[](uint32_t i) const { return At(i).component; }
    // Its index among the kept components.
    uint32_t KeptIndex(uint32_t i) const { return At(i).index; }

private:
    struct Entry
    {
        DravikObject* component;
        // Counted over all kept components, not within this rect's slice: it is kept.first + i,
        // the form KeptElementOverride is given.
        uint32_t index;
    };
    const Entry& At(uint32_t i) const { return i < kInline ? m_Inline[i] : m_More[i - kInline]; }
    static constexpr uint32_t kInline = 8;
    Entry m_Inline[kInline];
    dynamic_array<Entry> m_More{kMemTempAlloc};
    uint32_t m_Count = 0;
};

// The values feed WholeSlot and ChildrenSlot, so they must stay distinct and start at 0: four
// walks use slots 0 to 7, with kSetVertical taking 6 and 7.
enum WalkStep
{
    kCalculateHorizontal,
    kSetHorizontal,
    kCalculateVertical,
    kSetVertical,
};

// Two quiet slots per walk step: the rect with everything below it, and its
// children alone.
int WholeSlot(int walk)
{
    return walk * 2;
}

int ChildrenSlot(int walk)
{
    return walk * 2 + 1;
}

// Whether the visit called nothing, nor changed the hierarchy: a visit that
// called nothing at one hierarchy version calls nothing at it again.
bool WasQuiet(RectTransformScript* rect, int slot, uint64_t startedAt, bool called)
{
    // If the version moved during the visit, the result mixes two states of the hierarchy; it is
    // not kept, and the caller is told the visit was not quiet.
    if (called || HierarchyVersion::Current() != startedAt)
        return false;
    KeepQuiet(rect, slot, startedAt);
    return true;
}

// Visits the children with visit (true when it called nothing) unless they
// were all found quiet at this version; true when none called anything.
template<class Visit>
bool VisitChildren(RectTransformScript* rect, int walk, Visit visit)
{
    if (IsKeptQuiet(rect, ChildrenSlot(walk)))
        return true;
    const uint64_t startedAt = HierarchyVersion::Current();
    bool called = false;
    // The compound assignment runs the visit for each child even after one has called something; a
    // short-circuiting test would leave the later siblings without layout.
    ForEachChild(rect, [&visit, &called](RectTransformScript* child) { called |= !visit(child); });
    return WasQuiet(rect, ChildrenSlot(walk), startedAt, called);
}

// True when it called nothing on the rect or below it.
bool PerformLayoutCalculation(RectTransformScript* rect, DravikMethod* step, int walk)
{
    // A null rect counts as quiet, so it does not stop its parent from being marked quiet.
    if (IsNull(rect) || IsKeptQuiet(rect, WholeSlot(walk)))
        return true;
    const uint64_t startedAt = HierarchyVersion::Current();
    const ActiveNow elements(rect, KeptInterface::kElement);
    // A rect with no active element ends the descent, unless it carries a layout group. That query
    // does not look at whether the group is enabled, so the children of a disabled group are still
    // calculated.
    if (elements.Count() == 0 && GetComponent(GetGameObject(&rect->base.base), ScriptTypeOf<ILayoutGroupTag>()) == nullptr)
        return WasQuiet(rect, WholeSlot(walk), startedAt, false);
    // Children come first, because a group's own calculation reads the sizes its children have
    // just worked out.
    bool called = !VisitChildren(rect, walk, [step, walk](RectTransformScript* child) { return PerformLayoutCalculation(child, step, walk); });
    // The layout element's own steps do nothing: only overrides are called.
    static DravikMethod* const stockSteps[] = {UIMethod("LayoutElement", "CalculateLayoutInputHorizontal", 0),
                                               UIMethod("LayoutElement", "CalculateLayoutInputVertical", 0)};
    for (uint32_t i = 0; i < elements.Count(); ++i)
    {
        // The step is an interface method; this is the implementation the component's class
        // supplies. A class that inherits LayoutElement's empty step resolves to a stock one and
        // is skipped, which lets its rect stay quiet.
        DravikMethod* resolved = KeptElementOverride(elements.KeptIndex(i), step);
        if (resolved != stockSteps[0] && resolved != stockSteps[1])
        {
            dravik_runtime_invoke(resolved, elements[i], nullptr, nullptr);
            called = true;
        }
    }
    return WasQuiet(rect, WholeSlot(walk), startedAt, called);
}

// True when it called nothing on the rect or below it.
bool PerformLayoutControl(RectTransformScript* rect, DravikMethod* step, int walk)
{
    if (IsNull(rect) || IsKeptQuiet(rect, WholeSlot(walk)))
        return true;
    const uint64_t startedAt = HierarchyVersion::Current();
    const ActiveNow controllers(rect, KeptInterface::kController);
    // Placement goes down only through rects with an active controller; whatever lies below a rect
    // without one is not reached from this root.
    if (controllers.Count() == 0)
        return WasQuiet(rect, WholeSlot(walk), startedAt, false);
    DravikClass* selfController = ScriptClassOf<ILayoutSelfControllerTag>();
    // Self controllers go first: they set this rect's own size, which the groups in the second
    // loop then share out among the children.
    for (uint32_t i = 0; i < controllers.Count(); ++i)
        if (dravik_object_isinst(controllers[i], selfController) != nullptr)
            CallVirtual(step, controllers[i]);
    for (uint32_t i = 0; i < controllers.Count(); ++i)
        if (dravik_object_isinst(controllers[i], selfController) == nullptr)
            CallVirtual(step, controllers[i]);
    // The children follow their parent, whose controllers may just have resized them. The result
    // is not needed, since a controller was called here and the rect cannot be quiet, but the call
    // still records whether the children alone were quiet for the next rebuild.
    VisitChildren(rect, walk, [step, walk](RectTransformScript* child) { return PerformLayoutControl(child, step, walk); });
    return false;
}

// ---- managed members ----

void Construct(LayoutRebuilderScript*) {}

void Rebuild(LayoutRebuilderScript* self, int32_t executing)
{
    // The registry calls with different update stages; layout is done in this one only.
    if (executing != kCanvasUpdateLayout)
        return;
    static DravikMethod* const calculateHorizontal = UIMethod("ILayoutElement", "CalculateLayoutInputHorizontal", 0);
    static DravikMethod* const calculateVertical = UIMethod("ILayoutElement", "CalculateLayoutInputVertical", 0);
    static DravikMethod* const setHorizontal = UIMethod("ILayoutController", "SetLayoutHorizontal", 0);
    static DravikMethod* const setVertical = UIMethod("ILayoutController", "SetLayoutVertical", 0);
    // Lives until the end of the function, so it spans all four walks.
    LayoutElementCacheScope keepElements;
    PerformLayoutCalculation(self->m_Root, calculateHorizontal, kCalculateHorizontal);
    // Widths are set before any vertical size is calculated, so an element whose height depends on
    // its width, such as wrapped text, answers for the width it now has. Swapping the axes or
    // grouping both calculations would use old widths.
    PerformLayoutControl(self->m_Root, setHorizontal, kSetHorizontal);
    PerformLayoutCalculation(self->m_Root, calculateVertical, kCalculateVertical);
    PerformLayoutControl(self->m_Root, setVertical, kSetVertical);
}

TransformScript* GetTransformOfRoot(LayoutRebuilderScript* self)
{
    return self->m_Root != nullptr ? &self->m_Root->base : nullptr;
}

bool IsDestroyed(LayoutRebuilderScript* self)
{
    return IsNull(self->m_Root);
}

// Ends the rebuilder's use: it goes back to the pool, so the caller must not rely on its root or
// hash afterwards.
void LayoutComplete(LayoutRebuilderScript* self)
{
    ObjectPoolRelease(Pool(), &self->header);
}

void GraphicUpdateComplete(LayoutRebuilderScript*) {}

// Compares the other object's hash code with the root's. Another rebuilder answers with its own
// root's hash, so two rebuilders for one root are equal although they are different objects.
bool Equals(LayoutRebuilderScript* self, DravikObject* other)
{
    return other != nullptr && HashOf(other) == self->m_RootHash;
}

// Stays fixed while the rebuilder is in use, as a hashed collection requires. ClearRebuilder
// zeroes it, so the rebuilder must have left such a collection before it is released.
int32_t GetHashCode(LayoutRebuilderScript* self)
{
    return self->m_RootHash;
}

DravikString* ToString(LayoutRebuilderScript* self)
{
    static DravikMethod* const toString =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "ToString", 0);
    DravikString* root = self->m_Root != nullptr ? reinterpret_cast<DravikString*>(CallVirtual(toString, AsObject(self->m_Root)))
                                                 : dravik_string_empty();
    return dravik_string_concat(dravik_string_new("(Layout Rebuilder for) "), root);
}

// Final with a new slot is how a non-virtual C# method implements an interface member. kOverride
// leaves out the new slot, so Equals, GetHashCode and ToString replace System.Object's and virtual
// calls reach them.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;

// Instance offsets count from LayoutRebuilderScript, while the static field's offset counts from
// LayoutRebuilderStatics.
const DravikFieldDefinition kFields[] = {
    {"m_Root", "VorlaEngine.RectTransform", offsetof(LayoutRebuilderScript, m_Root), kDravikFieldPrivate},
    {"m_RootHash", "System.Int32", offsetof(LayoutRebuilderScript, m_RootHash), kDravikFieldPrivate},
    {"s_Rebuilders", "VorlaEngine.UI.ObjectPool`1<VorlaEngine.UI.LayoutRebuilder>", offsetof(LayoutRebuilderStatics, s_Rebuilders),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// Names, parameter types and flags must match the functions behind the thunks. Statics looks up
// ReapplyDrivenProperties here by its string, so a rename has to be made in both places.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&Rebuild>},
    {"get_transform", "VorlaEngine.Transform", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&GetTransformOfRoot>},
    {"IsDestroyed", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&IsDestroyed>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&LayoutComplete>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&GraphicUpdateComplete>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&Equals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&GetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ToString>},
    {"MarkLayoutForRebuild", "System.Void", "VorlaEngine.RectTransform", kPublicStatic, DravikThunkFor<&MarkLayoutForRebuild>},
    {"ForceRebuildLayoutImmediate", "System.Void", "VorlaEngine.RectTransform", kPublicStatic, DravikThunkFor<&ForceRebuildLayoutImmediate>},
    {"ReapplyDrivenProperties", "System.Void", "VorlaEngine.RectTransform", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&ReapplyDrivenProperties>},
};
const char* const kInterfaces[] = {"VorlaEngine.UI.ICanvasElement"};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "LayoutRebuilder", nullptr, kDravikClassPublic, sizeof(LayoutRebuilderScript), kFields, kMethods, {}, kInterfaces,
     nullptr, sizeof(LayoutRebuilderStatics)},
};
} // namespace

// Gives null both for no transform and for one that is not a RectTransform, so the climb in
// FindLayoutRoot ends at a plain transform just as it does at the top.
RectTransformScript* AsRectTransform(TransformScript* transform)
{
    if (transform == nullptr)
        return nullptr;
    return reinterpret_cast<RectTransformScript*>(dravik_object_isinst(AsObject(transform), ScriptClassOf<RectTransformScript>()));
}

// Filters the list in place, keeping the order. For three components of which the second is
// disabled, the third moves to index 1, index 2 is cleared and the size becomes 2.
void GetActiveComponents(ComponentScript* on, DravikObject* interfaceType, DravikObject* list)
{
    GetComponentsOfType(GetGameObject(on), interfaceType, list);
    CorlibList* items = reinterpret_cast<CorlibList*>(list);
    int32_t kept = 0;
    for (int32_t i = 0; i < items->size; ++i)
    {
        DravikObject* element = Element(list, i);
        BehaviourScript* behaviour = AsBehaviour(element);
        // Only a behaviour can be inactive or disabled; any other component is kept as it is.
        if (behaviour != nullptr && !IsActiveAndEnabled(behaviour))
            continue;
        dravik_array_set_ref(items->items, static_cast<uint32_t>(kept++), element);
    }
    // Slots past the new size are nulled so that the backing array does not keep the dropped
    // components reachable.
    for (int32_t i = kept; i < items->size; ++i)
        dravik_array_set_ref(items->items, static_cast<uint32_t>(i), nullptr);
    items->size = kept;
    // The list was changed behind its own methods, so its version is raised by hand; managed
    // enumerators rely on it to notice a change.
    ++items->version;
}

void GetComponentsOfType(GameObjectScript* gameObject, DravikObject* type, DravikObject* list)
{
    dravik_list_clear(list);
    GetComponentsInternal(gameObject, type, false, false, true, false, list);
}

void MarkLayoutForRebuild(RectTransformScript* rect)
{
    // Comes before the null test, so the cached elements are dropped whatever rect is passed.
    DropLayoutElementCache();
    if (IsNull(rect))
        return;
    KeptLayoutRoots& kept = KeptRoots();
    const uint64_t startedAt = HierarchyVersion::Current();
    // One moved version makes all kept roots stale, so the whole map goes. For example, a rect
    // marked twice at version 7 is searched once, and a mark at version 8 searches again.
    if (kept.at != startedAt)
    {
        kept.roots.clear();
        kept.at = startedAt;
    }
    else
    {
        auto found = kept.roots.find(rect);
        if (found != kept.roots.end())
        {
            // The kept root may be null, which MarkLayoutRootForRebuild takes as nothing to do.
            MarkLayoutRootForRebuild(found->second);
            return;
        }
    }
    RectTransformScript* layoutRoot = FindLayoutRoot(rect);
    // Wrappers made on the way move the version: the answer is kept only
    // when nothing did.
    if (HierarchyVersion::Current() == startedAt)
        kept.roots.insert(rect, layoutRoot);
    MarkLayoutRootForRebuild(layoutRoot);
}

// Rises by one for each FindLayoutRoot call and stays put when a kept answer is used, so the
// difference between two reads shows how many marks had to search.
uint64_t LayoutRootSearches()
{
    return KeptRoots().searches;
}

// Runs all four walks before returning, without the registry. It starts at the rect it is given
// and does not look for a layout root above it.
void ForceRebuildLayoutImmediate(RectTransformScript* layoutRoot)
{
    auto* rebuilder = reinterpret_cast<LayoutRebuilderScript*>(ObjectPoolGet(Pool()));
    rebuilder->m_Root = layoutRoot;
    // With a null root there is no object to ask for a hash, so 0 is stored; the walks in Rebuild
    // then return at their null test.
    rebuilder->m_RootHash = layoutRoot != nullptr ? HashOf(AsObject(layoutRoot)) : 0;
    Rebuild(rebuilder, kCanvasUpdateLayout);
    // The registry never saw this rebuilder, so no LayoutComplete will release it.
    ObjectPoolRelease(Pool(), &rebuilder->header);
}

std::span<const DravikClassDefinition> GetLayoutRebuilderScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
