#include "Scripts/UI/Layout/LayoutUtility.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutInterfaces.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

float Unboxed(DravikObject* boxed)
{
    return *static_cast<float*>(dravik_object_unbox(boxed));
}

// The element's property by interface method, read without a box.
template<class T>
T PropertyOf(DravikMethod* method, DravikObject* element)
{
    T value{};
    dravik_runtime_invoke_virtual_value(method, element, nullptr, &value, sizeof(value), nullptr);
    return value;
}

// One cached getter per query.
std::function<float(DravikObject*)> Getter(const char* property)
{
    DravikMethod* method = UIMethod("ILayoutElement", property, 0);
    return [method](DravikObject* element) { return PropertyOf<float>(method, element); };
}

const std::function<float(DravikObject*)>& SizeGetter(int32_t kind, int32_t axis)
{
    static const std::function<float(DravikObject*)> getters[3][2] = {
        {Getter("get_minWidth"), Getter("get_minHeight")},
        {Getter("get_preferredWidth"), Getter("get_preferredHeight")},
        {Getter("get_flexibleWidth"), Getter("get_flexibleHeight")},
    };
    return getters[kind][axis == 0 ? 0 : 1];
}

template<int32_t Kind, int32_t Axis>
float Query(RectTransformScript* rect)
{
    if constexpr (Kind == 0)
        return LayoutUtilityGetMinSize(rect, Axis);
    else if constexpr (Kind == 1)
        return LayoutUtilityGetPreferredSize(rect, Axis);
    else
        return LayoutUtilityGetFlexibleSize(rect, Axis);
}

float GetLayoutPropertyManaged(RectTransformScript* rect, DravikObject* getter, float defaultValue)
{
    dravik_raise_if_null(getter);
    return LayoutUtilityGetLayoutProperty(
        rect,
        [getter](DravikObject* element) {
            void* arguments[] = {element};
            return Unboxed(dravik_delegate_invoke(getter, arguments, nullptr));
        },
        defaultValue);
}

float GetLayoutPropertySourceManaged(RectTransformScript* rect, DravikObject* getter, float defaultValue, DravikObject*& source)
{
    dravik_raise_if_null(getter);
    return LayoutUtilityGetLayoutProperty(
        rect,
        [getter](DravikObject* element) {
            void* arguments[] = {element};
            return Unboxed(dravik_delegate_invoke(getter, arguments, nullptr));
        },
        defaultValue, &source);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr const char* kRect = "VorlaEngine.RectTransform";
constexpr const char* kGetter = "VorlaEngine.RectTransform,System.Func`2<VorlaEngine.UI.ILayoutElement,System.Single>,System.Single";

const DravikMethodDefinition kMethods[] = {
    {"GetMinSize", "System.Single", "VorlaEngine.RectTransform,System.Int32", kPublicStatic, DravikThunkFor<&LayoutUtilityGetMinSize>},
    {"GetPreferredSize", "System.Single", "VorlaEngine.RectTransform,System.Int32", kPublicStatic,
     DravikThunkFor<&LayoutUtilityGetPreferredSize>},
    {"GetFlexibleSize", "System.Single", "VorlaEngine.RectTransform,System.Int32", kPublicStatic,
     DravikThunkFor<&LayoutUtilityGetFlexibleSize>},
    {"GetMinWidth", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<0, 0>>},
    {"GetPreferredWidth", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<1, 0>>},
    {"GetFlexibleWidth", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<2, 0>>},
    {"GetMinHeight", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<0, 1>>},
    {"GetPreferredHeight", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<1, 1>>},
    {"GetFlexibleHeight", "System.Single", kRect, kPublicStatic, DravikThunkFor<&Query<2, 1>>},
    {"GetLayoutProperty", "System.Single", kGetter, kPublicStatic, DravikThunkFor<&GetLayoutPropertyManaged>},
    {"GetLayoutProperty", "System.Single",
     "VorlaEngine.RectTransform,System.Func`2<VorlaEngine.UI.ILayoutElement,System.Single>,System.Single,VorlaEngine.UI.ILayoutElement&",
     kPublicStatic, DravikThunkFor<&GetLayoutPropertySourceManaged>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "LayoutUtility", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kMethods},
};
} // namespace

namespace
{
// Getter slots of an element class: the priority, then min, preferred and
// flexible sizes, width before height.
constexpr int kPrioritySlot = 0;
constexpr int kSlotCount = 7;

int SizeSlot(int32_t kind, int32_t axis)
{
    return 1 + kind * 2 + (axis == 0 ? 0 : 1);
}

DravikMethod* InterfaceGetter(int slot)
{
    static DravikMethod* const methods[kSlotCount] = {
        UIMethod("ILayoutElement", "get_layoutPriority", 0), UIMethod("ILayoutElement", "get_minWidth", 0),
        UIMethod("ILayoutElement", "get_minHeight", 0),      UIMethod("ILayoutElement", "get_preferredWidth", 0),
        UIMethod("ILayoutElement", "get_preferredHeight", 0), UIMethod("ILayoutElement", "get_flexibleWidth", 0),
        UIMethod("ILayoutElement", "get_flexibleHeight", 0),
    };
    return methods[slot];
}

constexpr uint64_t kNeverAsked = ~uint64_t(0);

struct KeptElement
{
    DravikObject* element;
    BehaviourScript* behaviour;   // null for a component that is no behaviour
    uint32_t getters;             // index into LayoutElementCache::classes; 0 for a controller
    // The hierarchy version its liveness was last asked at, and the answer.
    uint64_t liveAt = kNeverAsked;
    bool live = false;
};

// Every element is kept, and whether it is active is asked again once the
// hierarchy version moved: destroying an object or turning a behaviour or
// game object off or on moves it, so an element turned off during a rebuild
// is seen at once though it marks nothing.
[[gnu::always_inline]] inline bool IsLive(KeptElement& kept)
{
    const uint64_t now = HierarchyVersion::Current();
    if (kept.liveAt == now)
        return kept.live;
    kept.live = !IsNullObject(kept.element) && (kept.behaviour == nullptr || IsActiveAndEnabled(kept.behaviour));
    kept.liveAt = now;
    return kept.live;
}

// The overrides an element class uses, resolved on first use; where that is
// the layout element's own getter, its field is read in place.
struct ClassGetters
{
    DravikClass* klass;
    DravikMethod* resolved[kSlotCount];
    int32_t fieldOffset[kSlotCount];
    // Other interface methods called on the class's elements, with their overrides.
    static constexpr int kOverrideCount = 3;
    DravikMethod* overridden[kOverrideCount];
    DravikMethod* overrides[kOverrideCount];
    // Per axis: whether the priority and the three sizes are all fields.
    int8_t sizesFromFields[2];
};
constexpr int8_t kFieldsUnknown = -1;

constexpr int32_t kNoField = -1;

// The layout element's own getter of the slot, and the field it returns.
struct StockGetter
{
    DravikMethod* method;
    int32_t fieldOffset;
};

const StockGetter& StockGetterOf(int slot)
{
    static const StockGetter getters[kSlotCount] = {
        {UIMethod("LayoutElement", "get_layoutPriority", 0), offsetof(LayoutElementScript, m_LayoutPriority)},
        {UIMethod("LayoutElement", "get_minWidth", 0), offsetof(LayoutElementScript, m_MinWidth)},
        {UIMethod("LayoutElement", "get_minHeight", 0), offsetof(LayoutElementScript, m_MinHeight)},
        {UIMethod("LayoutElement", "get_preferredWidth", 0), offsetof(LayoutElementScript, m_PreferredWidth)},
        {UIMethod("LayoutElement", "get_preferredHeight", 0), offsetof(LayoutElementScript, m_PreferredHeight)},
        {UIMethod("LayoutElement", "get_flexibleWidth", 0), offsetof(LayoutElementScript, m_FlexibleWidth)},
        {UIMethod("LayoutElement", "get_flexibleHeight", 0), offsetof(LayoutElementScript, m_FlexibleHeight)},
    };
    return getters[slot];
}

// Managed objects are 16-byte aligned: the high half of the product spreads
// them over the buckets, where its low bits would not.
struct SpreadPointer
{
    uint32_t operator()(const void* p) const { return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >> 32); }
};
// A rect's kept components of each interface, listed in one walk of its
// components when any of them is first asked for.
struct KeptRect
{
    RectTransformScript* rect;
    LayoutElementSlice slices[kKeptInterfaceCount];
    // The sizes on an axis (bit axis of sizesKept) when every element answered
    // them from its own fields, with which elements were live then: the same
    // elements live give the same answers, as fields change only through
    // setters that drop the table.
    uint8_t sizesKept = 0;
    // Per axis: whether every element answers from its fields, once known.
    int8_t fromFields[2] = {-1, -1};
    uint32_t liveWhenKept[2] = {};
    // The hierarchy version the sizes were kept at: unmoved, every element
    // is as live as it was then.
    uint64_t keptAt[2] = {kNeverAsked, kNeverAsked};
    LayoutSizes sizes[2] = {};
    KeptChildren children;
    // The gather kept at gatheredAt: a slice of LayoutElementCache::gathered.
    uint64_t gatheredAt = kNeverAsked;
    uint32_t firstGathered = 0;
    uint32_t gatheredCount = 0;
    uint64_t quietAt[kQuietSlots] = {kNeverAsked, kNeverAsked, kNeverAsked, kNeverAsked,
                                     kNeverAsked, kNeverAsked, kNeverAsked, kNeverAsked};
};

struct KeptChild
{
    RectTransformScript* rect;   // null for a plain transform
    uint64_t activeAt = kNeverAsked;
    bool active = false;
};
constexpr uint32_t kMaxElementsForKeptSizes = 32;

struct ClassInfo
{
    uint8_t mask;
    uint32_t getters;   // index into LayoutElementCache::classes
};

struct LayoutElementCache
{
    int32_t depth = 0;
    // What the tables hold outlives a rebuild while the hierarchy version
    // stays at builtAt and no drop came; sizes are read again each rebuild.
    uint64_t builtAt = kNeverAsked;
    bool dropped = false;
    uint64_t listings = 0;
    // Each rect's index into records: small buckets, as every query of a
    // rebuild looks its rect up.
    core::hash_map<RectTransformScript*, uint32_t, SpreadPointer> rects{kMemDefault};
    dynamic_array<KeptRect> records{kMemDefault};
    // The records with sizes kept this rebuild: sizes are read again every
    // rebuild, and only these need forgetting.
    dynamic_array<uint32_t> sized{kMemDefault};
    // The record after the last one found: the passes walk the same children
    // in the order they were first listed in.
    uint32_t nextRecord = 0;
    // Only appended to until the outermost rebuild ends, so slices handed out
    // stay valid across a drop.
    dynamic_array<KeptElement> elements{kMemDefault};
    // Appended to in the same way; a rect's slice is listed again when the
    // hierarchy version moved since.
    dynamic_array<KeptChild> children{kMemDefault};
    // Kept gathers and their ignorers, appended in the same way.
    dynamic_array<KeptGatherChild> gathered{kMemDefault};
    dynamic_array<const LayoutElementScript*> gatheredIgnorers{kMemDefault};
    dynamic_array<ClassGetters> classes{kMemDefault};
    // Which of the kept interfaces each component class has, bit k for interface k,
    // and whether it is a behaviour; with its getters for an element or ignorer class.
    core::hash_map<DravikClass*, ClassInfo, SpreadPointer> classInfo{kMemDefault};
};

// Made on first use and never destroyed: a layout run from an exit handler
// registered before the first use comes after the static destructors of
// later statics. Later uses read one pointer rather than call through a guard.
LayoutElementCache* gCache = nullptr;

LayoutElementCache& MakeCache()
{
    static LayoutElementCache* cache = new LayoutElementCache();
    gCache = cache;
    return *cache;
}

inline LayoutElementCache& Cache()
{
    return gCache != nullptr ? *gCache : MakeCache();
}

// Beside the interface bits: the class is a behaviour.
constexpr uint8_t kBehaviourBit = 1u << kKeptInterfaceCount;

constexpr uint8_t kWithGetters = (1u << int(KeptInterface::kElement)) | (1u << int(KeptInterface::kIgnorer));

ClassInfo InfoOf(LayoutElementCache& cache, DravikObject* component)
{
    auto found = cache.classInfo.find(component->klass);
    if (found != cache.classInfo.end())
        return found->second;
    static DravikClass* const interfaces[kKeptInterfaceCount] = {ScriptClassOf<ILayoutElementTag>(), ScriptClassOf<ILayoutControllerTag>(),
                                                                 ScriptClassOf<ILayoutIgnorerTag>()};
    ClassInfo info{0, 0};
    for (int k = 0; k < kKeptInterfaceCount; ++k)
        if (dravik_object_isinst(component, interfaces[k]) != nullptr)
            info.mask = uint8_t(info.mask | (1u << k));
    if (AsBehaviour(component) != nullptr)
        info.mask = uint8_t(info.mask | kBehaviourBit);
    if ((info.mask & kWithGetters) != 0)
    {
        info.getters = static_cast<uint32_t>(cache.classes.size());
        cache.classes.push_back(ClassGetters{component->klass, {}, {}, {}, {}, {kFieldsUnknown, kFieldsUnknown}});
    }
    cache.classInfo.insert(component->klass, info);
    return info;
}

// The class's override of the slot, found on first use: finding it runs no script.
ClassGetters& ResolvedGetters(LayoutElementCache& cache, const KeptElement& kept, int slot)
{
    ClassGetters& getters = cache.classes[kept.getters];
    DravikMethod*& resolved = getters.resolved[slot];
    if (resolved == nullptr)
    {
        resolved = dravik_object_get_virtual_method(kept.element, InterfaceGetter(slot));
        const StockGetter& stock = StockGetterOf(slot);
        getters.fieldOffset[slot] = resolved == stock.method ? stock.fieldOffset : kNoField;
    }
    return getters;
}

// Kept elements answer through their class's override, found once.
template<class T>
T KeptProperty(LayoutElementCache& cache, const KeptElement& kept, int slot)
{
    const ClassGetters& getters = ResolvedGetters(cache, kept, slot);
    DravikMethod* resolved = getters.resolved[slot];
    T value{};
    if (getters.fieldOffset[slot] != kNoField)
    {
        std::memcpy(&value, reinterpret_cast<const char*>(kept.element) + getters.fieldOffset[slot], sizeof(value));
        return value;
    }
    dravik_runtime_invoke_value(resolved, kept.element, nullptr, &value, sizeof(value), nullptr);
    return value;
}

// The winning answer among the listed elements: the highest priority with a
// non-negative answer, the largest answer among equal priorities.
template<class Priority, class Value, class Skip>
float Winner(int32_t count, Priority priorityAt, Value valueAt, Skip skip, float defaultValue, int32_t* winner)
{
    float best = defaultValue;
    int32_t bestPriority = INT32_MIN;
    for (int32_t i = 0; i < count; ++i)
    {
        if (skip(i))
            continue;
        const int32_t priority = priorityAt(i);
        if (priority < bestPriority)
            continue;
        const float value = valueAt(i);
        if (value < 0.0f)
            continue;
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
            if (winner != nullptr)
                *winner = i;
        }
    }
    return best;
}

// The winning answer among the active layout elements already listed.
float PropertyOverElements(DravikObject* list, const std::function<float(DravikObject*)>& getter, float defaultValue,
                           DravikObject** source)
{
    static DravikMethod* const priorityOf = InterfaceGetter(kPrioritySlot);
    auto at = [list](int32_t i) { return *static_cast<DravikObject**>(dravik_list_element_addr(list, i)); };
    int32_t winner = -1;
    const float best = Winner(
        dravik_list_count(list), [&](int32_t i) { return PropertyOf<int32_t>(priorityOf, at(i)); },
        [&](int32_t i) { return getter(at(i)); }, [](int32_t) { return false; }, defaultValue, &winner);
    if (source != nullptr && winner >= 0)
        *source = at(winner);
    return best;
}

template<class Value>
float PropertyOverKept(LayoutElementCache& cache, LayoutElementSlice slice, Value valueOf, float defaultValue, DravikObject** source)
{
    KeptElement* kept = cache.elements.data() + slice.first;
    int32_t winner = -1;
    const float best = Winner(
        static_cast<int32_t>(slice.count), [&](int32_t i) { return KeptProperty<int32_t>(cache, kept[i], kPrioritySlot); },
        [&](int32_t i) { return valueOf(kept[i]); }, [&](int32_t i) { return !IsLive(kept[i]); }, defaultValue, &winner);
    if (source != nullptr && winner >= 0)
        *source = cache.elements[slice.first + uint32_t(winner)].element;
    return best;
}

float KeptSize(LayoutElementCache& cache, LayoutElementSlice slice, int32_t kind, int32_t axis)
{
    const int slot = SizeSlot(kind, axis);
    return PropertyOverKept(
        cache, slice, [&](const KeptElement& kept) { return KeptProperty<float>(cache, kept, slot); }, 0.0f, nullptr);
}

[[gnu::noinline]] uint32_t LiveElementsOfMany(LayoutElementCache& cache, LayoutElementSlice slice)
{
    uint32_t live = 0;
    for (uint32_t i = 0; i < slice.count; ++i)
        if (IsLive(cache.elements[slice.first + i]))
            live |= 1u << i;
    return live;
}

// Bit i for element i of the slice live now. The usual rect of one element
// is asked in line; the loop, with its calls, stays out of its caller.
inline uint32_t LiveElements(LayoutElementCache& cache, LayoutElementSlice slice)
{
    if (slice.count == 1)
        return IsLive(cache.elements[slice.first]) ? 1u : 0u;
    return LiveElementsOfMany(cache, slice);
}

// Whether every element answers the priority and the three sizes on the axis
// from its fields, its class's getters resolved once to find out.
bool SizesFromFields(LayoutElementCache& cache, LayoutElementSlice slice, int32_t axis)
{
    const int side = axis == 0 ? 0 : 1;
    const int slots[4] = {kPrioritySlot, SizeSlot(0, axis), SizeSlot(1, axis), SizeSlot(2, axis)};
    for (uint32_t i = 0; i < slice.count; ++i)
    {
        const KeptElement& kept = cache.elements[slice.first + i];
        int8_t& known = cache.classes[kept.getters].sizesFromFields[side];
        if (known == kFieldsUnknown)
        {
            known = 1;
            for (int slot : slots)
                if (ResolvedGetters(cache, kept, slot).fieldOffset[slot] == kNoField)
                    known = 0;
        }
        if (known == 0)
            return false;
    }
    return true;
}

template<class T>
T FieldAt(const DravikObject* element, int32_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(element) + offset, sizeof(value));
    return value;
}

// SizesOverFields for a rect of more elements than one.
[[gnu::noinline]] void SizesOverManyFields(const LayoutElementCache& cache, LayoutElementSlice slice, int32_t axis, uint32_t live,
                                            LayoutSizes& kept, LayoutSizes& sizes)
{
    float best[3] = {0.0f, 0.0f, 0.0f};
    int32_t bestPriority[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    const KeptElement* elements = cache.elements.data() + slice.first;
    for (uint32_t i = 0; i < slice.count; ++i)
    {
        if ((live & (1u << i)) == 0)
            continue;
        const KeptElement& element = elements[i];
        const int32_t* offsets = cache.classes[element.getters].fieldOffset;
        const int32_t priority = FieldAt<int32_t>(element.element, offsets[kPrioritySlot]);
#pragma GCC unroll 3
        for (int kind = 0; kind < 3; ++kind)
        {
            if (priority < bestPriority[kind])
                continue;
            const float value = FieldAt<float>(element.element, offsets[SizeSlot(kind, axis)]);
            if (value < 0.0f)
                continue;
            if (priority > bestPriority[kind] || value > best[kind])
            {
                best[kind] = value;
                bestPriority[kind] = priority;
            }
        }
    }
    const float minimum = best[0];
    const float preferred = std::max(best[0], best[1]);
    const float flexible = best[2];
    kept.min = sizes.min = minimum;
    kept.preferred = sizes.preferred = preferred;
    kept.flexible = sizes.flexible = flexible;
}

// The three winners of KeptSize over the live elements (bit i of live), in
// one pass: with every answer a field read, nothing changes between passes.
// Written to both, field by field.
void SizesOverFields(const LayoutElementCache& cache, LayoutElementSlice slice, int32_t axis, uint32_t live, LayoutSizes& kept,
                     LayoutSizes& sizes)
{
    if (slice.count == 1)
    {
        // The usual rect of one element: against the start (0 at the lowest
        // priority) a non-negative answer wins when its priority is above the
        // lowest or it is above 0.
        float answers[3] = {0.0f, 0.0f, 0.0f};
        if ((live & 1u) != 0)
        {
            const KeptElement& element = cache.elements[slice.first];
            const int32_t* offsets = cache.classes[element.getters].fieldOffset;
            const bool anyPriority = FieldAt<int32_t>(element.element, offsets[kPrioritySlot]) > INT32_MIN;
            for (int kind = 0; kind < 3; ++kind)
            {
                const float value = FieldAt<float>(element.element, offsets[SizeSlot(kind, axis)]);
                if (!(value < 0.0f) && (anyPriority || value > 0.0f))
                    answers[kind] = value;
            }
        }
        const float preferred = std::max(answers[0], answers[1]);
        kept.min = sizes.min = answers[0];
        kept.preferred = sizes.preferred = preferred;
        kept.flexible = sizes.flexible = answers[2];
        return;
    }
    SizesOverManyFields(cache, slice, axis, live, kept, sizes);
}

// The one list every listing fills: listing runs no script, so no listing
// starts while another is under way. Lives for the process.
DravikObject* ListingList()
{
    static DravikObject* const list = [] {
        DravikObject* made = dravik_list_new(ScriptClassOf<ComponentScript>(), 0);
        dravik_gchandle_new(made, false);
        return made;
    }();
    return list;
}

// The rect's record, listed on first use. One list of all the components,
// sorted into the interfaces in their order: the same lists as one search
// per interface.
[[gnu::noinline]] KeptRect& FindOrListRect(LayoutElementCache& cache, RectTransformScript* rect)
{
    auto found = cache.rects.find(rect);
    if (found != cache.rects.end())
    {
        cache.nextRecord = found->second + 1;
        return cache.records[found->second];
    }
    DravikObject* list = ListingList();
    ++cache.listings;
    GetComponentsOfType(GetGameObject(&rect->base.base), ScriptTypeOf<ComponentScript>(), list);
    const int32_t count = dravik_list_count(list);
    // Each component's interfaces and getters asked once, not once per interface.
    constexpr int32_t kInlineListed = 16;
    ClassInfo inlineListed[kInlineListed];
    dynamic_array<ClassInfo> moreListed(kMemTempAlloc);
    if (count > kInlineListed)
        moreListed.resize_uninitialized(static_cast<size_t>(count));
    ClassInfo* listed = count > kInlineListed ? moreListed.data() : inlineListed;
    for (int32_t i = 0; i < count; ++i)
    {
        DravikObject* component = *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
        listed[i] = component != nullptr ? InfoOf(cache, component) : ClassInfo{0, 0};
    }
    KeptRect kept;
    kept.rect = rect;
    for (int k = 0; k < kKeptInterfaceCount; ++k)
    {
        kept.slices[k].first = static_cast<uint32_t>(cache.elements.size());
        for (int32_t i = 0; i < count; ++i)
        {
            if ((listed[i].mask & (1u << k)) == 0)
                continue;
            DravikObject* component = *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
            BehaviourScript* behaviour = (listed[i].mask & kBehaviourBit) != 0 ? reinterpret_cast<BehaviourScript*>(component) : nullptr;
            cache.elements.push_back(KeptElement{component, behaviour, listed[i].getters});
        }
        kept.slices[k].count = static_cast<uint32_t>(cache.elements.size()) - kept.slices[k].first;
    }
    dravik_list_clear(list);
    const uint32_t index = static_cast<uint32_t>(cache.records.size());
    cache.records.push_back(kept);
    cache.rects.insert(rect, index);
    cache.nextRecord = index + 1;
    return cache.records[index];
}

// A rect has one record, so a record naming it is its record: the next one in
// listing order, or the one just found again. Null when neither names it.
inline KeptRect* NextRecordNaming(LayoutElementCache& cache, RectTransformScript* rect)
{
    if (cache.nextRecord < cache.records.size() && cache.records[cache.nextRecord].rect == rect)
        return &cache.records[cache.nextRecord++];
    if (cache.nextRecord > 0 && cache.nextRecord <= cache.records.size() && cache.records[cache.nextRecord - 1].rect == rect)
        return &cache.records[cache.nextRecord - 1];
    return nullptr;
}

inline KeptRect& ListRect(LayoutElementCache& cache, RectTransformScript* rect)
{
    if (KeptRect* record = NextRecordNaming(cache, rect))
        return *record;
    return FindOrListRect(cache, rect);
}
} // namespace

LayoutElementCacheScope::LayoutElementCacheScope()
{
    LayoutElementCache& cache = Cache();
    if (cache.depth++ > 0)
        return;
    const uint64_t now = HierarchyVersion::Current();
    if (cache.builtAt != now || cache.dropped)
    {
        // The arrays keep their storage.
        cache.rects.clear();
        cache.records.clear_dealloc_none();
        cache.sized.clear_dealloc_none();
        cache.elements.clear_dealloc_none();
        cache.children.clear_dealloc_none();
        cache.gathered.clear_dealloc_none();
        cache.gatheredIgnorers.clear_dealloc_none();
        cache.classes.clear_dealloc_none();
        cache.classInfo.clear();
        cache.builtAt = now;
        cache.dropped = false;
    }
    for (uint32_t index : cache.sized)
        cache.records[index].sizesKept = 0;
    cache.sized.clear_dealloc_none();
    cache.nextRecord = 0;
}

LayoutElementCacheScope::~LayoutElementCacheScope()
{
    --Cache().depth;
}

void DropLayoutElementCache()
{
    LayoutElementCache& cache = Cache();
    // Between rebuilds the kept structure answers to the hierarchy version alone.
    if (cache.depth == 0)
        return;
    cache.rects.clear();
    cache.records.clear_dealloc_none();
    cache.sized.clear_dealloc_none();
    cache.dropped = true;
}

bool IsLayoutElementCacheActive()
{
    return Cache().depth > 0;
}

uint64_t LayoutElementCacheListings()
{
    return Cache().listings;
}

LayoutElementSlice KeptComponents(RectTransformScript* rect, KeptInterface kind)
{
    if (IsNullObject(rect))
        return {};
    return ListRect(Cache(), rect).slices[static_cast<int>(kind)];
}

KeptChildren KeptChildRects(RectTransformScript* rect)
{
    if (IsNullObject(rect))
        return {};
    LayoutElementCache& cache = Cache();
    KeptRect& kept = ListRect(cache, rect);
    if (kept.children.listedAt == HierarchyVersion::Current())
        return kept.children;
    // Listing runs no script; the record stays in place.
    TransformScript* transform = &rect->base;
    const int32_t count = TransformChildCount(transform);
    KeptChildren listed;
    listed.first = static_cast<uint32_t>(cache.children.size());
    for (int32_t i = 0; i < count; ++i)
        cache.children.push_back(KeptChild{AsRectTransform(TransformGetChild(transform, i))});
    listed.count = static_cast<uint32_t>(cache.children.size()) - listed.first;
    // Read after the walk, which may have made the children's managed objects.
    listed.listedAt = HierarchyVersion::Current();
    kept.children = listed;
    return listed;
}

bool IsKeptQuiet(RectTransformScript* rect, int slot)
{
    return ListRect(Cache(), rect).quietAt[slot] == HierarchyVersion::Current();
}

void KeepQuiet(RectTransformScript* rect, int slot, uint64_t at)
{
    ListRect(Cache(), rect).quietAt[slot] = at;
}

bool FindKeptGather(RectTransformScript* rect, KeptGather& gather)
{
    LayoutElementCache& cache = Cache();
    const KeptRect& kept = ListRect(cache, rect);
    if (kept.gatheredAt != HierarchyVersion::Current())
        return false;
    gather.children = cache.gathered.data() + kept.firstGathered;
    gather.count = kept.gatheredCount;
    return true;
}

const LayoutElementScript* KeptGatherIgnorer(uint32_t index)
{
    return Cache().gatheredIgnorers[index];
}

void KeepGather(RectTransformScript* rect, uint64_t at, std::span<const KeptGatherChild> children,
                std::span<const LayoutElementScript* const> ignorers)
{
    LayoutElementCache& cache = Cache();
    KeptRect& kept = ListRect(cache, rect);
    const uint32_t firstIgnorer = static_cast<uint32_t>(cache.gatheredIgnorers.size());
    for (const LayoutElementScript* ignorer : ignorers)
        cache.gatheredIgnorers.push_back(ignorer);
    kept.firstGathered = static_cast<uint32_t>(cache.gathered.size());
    kept.gatheredCount = static_cast<uint32_t>(children.size());
    for (KeptGatherChild child : children)
    {
        child.firstIgnorer += firstIgnorer;
        cache.gathered.push_back(child);
    }
    kept.gatheredAt = at;
}

RectTransformScript* KeptChildRect(uint32_t index)
{
    return Cache().children[index].rect;
}

bool KeptChildActiveInHierarchy(uint32_t index)
{
    KeptChild& kept = Cache().children[index];
    const uint64_t now = HierarchyVersion::Current();
    if (kept.activeAt != now)
    {
        kept.active = GetActiveInHierarchy(GetGameObject(&kept.rect->base.base));
        kept.activeAt = now;
    }
    return kept.active;
}

DravikObject* KeptComponent(uint32_t index)
{
    DravikObject* component = Cache().elements[index].element;
    return IsNullObject(component) ? nullptr : component;
}

DravikObject* KeptActiveComponent(uint32_t index)
{
    KeptElement& kept = Cache().elements[index];
    return IsLive(kept) ? kept.element : nullptr;
}

DravikMethod* KeptElementOverride(uint32_t index, DravikMethod* method)
{
    LayoutElementCache& cache = Cache();
    const KeptElement& kept = cache.elements[index];
    ClassGetters& getters = cache.classes[kept.getters];
    for (int i = 0; i < ClassGetters::kOverrideCount; ++i)
    {
        if (getters.overridden[i] == method)
            return getters.overrides[i];
        if (getters.overridden[i] == nullptr)
        {
            getters.overridden[i] = method;
            getters.overrides[i] = dravik_object_get_virtual_method(kept.element, method);
            return getters.overrides[i];
        }
    }
    return dravik_object_get_virtual_method(kept.element, method);
}

float LayoutUtilityGetLayoutProperty(RectTransformScript* rect, const std::function<float(DravikObject*)>& getter, float defaultValue,
                                     DravikObject** source)
{
    if (source != nullptr)
        *source = nullptr;
    if (IsNullObject(rect))
        return 0.0f;
    if (IsLayoutElementCacheActive())
    {
        LayoutElementCache& cache = Cache();
        return PropertyOverKept(
            cache, KeptComponents(rect, KeptInterface::kElement), [&](const KeptElement& kept) { return getter(kept.element); }, defaultValue, source);
    }
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetActiveComponents(&rect->base.base, ScriptTypeOf<ILayoutElementTag>(), list);
    const float best = PropertyOverElements(list, getter, defaultValue, source);
    ListPool<ComponentScript>::Release(list);
    return best;
}

namespace
{
float SizeQuery(RectTransformScript* rect, int32_t kind, int32_t axis)
{
    if (!IsLayoutElementCacheActive())
        return LayoutUtilityGetLayoutProperty(rect, SizeGetter(kind, axis), 0.0f);
    if (IsNullObject(rect))
        return 0.0f;
    LayoutElementCache& cache = Cache();
    return KeptSize(cache, KeptComponents(rect, KeptInterface::kElement), kind, axis);
}
} // namespace

float LayoutUtilityGetMinSize(RectTransformScript* rect, int32_t axis)
{
    return SizeQuery(rect, 0, axis);
}

// Both passes over one list of the elements: the same answers and calls as
// two separate queries, with one component search.
float LayoutUtilityGetPreferredSize(RectTransformScript* rect, int32_t axis)
{
    if (IsNullObject(rect))
        return 0.0f;
    if (IsLayoutElementCacheActive())
    {
        LayoutElementCache& cache = Cache();
        const LayoutElementSlice slice = KeptComponents(rect, KeptInterface::kElement);
        return std::max(KeptSize(cache, slice, 0, axis), KeptSize(cache, slice, 1, axis));
    }
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetActiveComponents(&rect->base.base, ScriptTypeOf<ILayoutElementTag>(), list);
    const float minimum = PropertyOverElements(list, SizeGetter(0, axis), 0.0f, nullptr);
    const float preferred = PropertyOverElements(list, SizeGetter(1, axis), 0.0f, nullptr);
    ListPool<ComponentScript>::Release(list);
    return std::max(minimum, preferred);
}

float LayoutUtilityGetFlexibleSize(RectTransformScript* rect, int32_t axis)
{
    return SizeQuery(rect, 2, axis);
}

namespace
{
// The three queries over the kept elements, apart from the field reads so
// that their calls cost those nothing.
[[gnu::noinline]] void SizesByQueries(LayoutElementCache& cache, LayoutElementSlice slice, int32_t axis, LayoutSizes& sizes)
{
    sizes.min = KeptSize(cache, slice, 0, axis);
    sizes.preferred = std::max(sizes.min, KeptSize(cache, slice, 1, axis));
    sizes.flexible = KeptSize(cache, slice, 2, axis);
}

// LayoutUtilityGetSizes past its kept answer; record is the rect's when found.
[[gnu::noinline]] void SizesOfRect(LayoutElementCache& cache, KeptRect* found, RectTransformScript* rect, int32_t axis, LayoutSizes& sizes)
{
    KeptRect& record = found != nullptr ? *found : FindOrListRect(cache, rect);
    const LayoutElementSlice slice = record.slices[static_cast<int>(KeptInterface::kElement)];
    const int side = axis == 0 ? 0 : 1;
    const uint8_t sideBit = uint8_t(1u << side);
    // Read after the listing, which may have made managed objects.
    const uint64_t now = HierarchyVersion::Current();
    if ((record.sizesKept & sideBit) != 0 && record.keptAt[side] == now)
    {
        sizes.min = record.sizes[side].min;
        sizes.preferred = record.sizes[side].preferred;
        sizes.flexible = record.sizes[side].flexible;
        return;
    }
    const bool keepable = slice.count <= kMaxElementsForKeptSizes;
    const uint32_t live = keepable ? LiveElements(cache, slice) : 0;
    if (keepable && (record.sizesKept & sideBit) != 0 && record.liveWhenKept[side] == live)
    {
        record.keptAt[side] = now;
        sizes.min = record.sizes[side].min;
        sizes.preferred = record.sizes[side].preferred;
        sizes.flexible = record.sizes[side].flexible;
        return;
    }
    // Answers read from fields make no call, so nothing lists other rects or
    // drops the table meanwhile and the record stays in place.
    if (keepable && record.fromFields[side] < 0)
        record.fromFields[side] = SizesFromFields(cache, slice, axis) ? 1 : 0;
    if (keepable && record.fromFields[side] > 0)
    {
        SizesOverFields(cache, slice, axis, live, record.sizes[side], sizes);
        record.liveWhenKept[side] = live;
        record.keptAt[side] = now;
        if (record.sizesKept == 0)
            cache.sized.push_back(static_cast<uint32_t>(&record - cache.records.data()));
        record.sizesKept = uint8_t(record.sizesKept | sideBit);
        return;
    }
    SizesByQueries(cache, slice, axis, sizes);
}
} // namespace

void LayoutUtilityGetSizes(RectTransformScript* rect, int32_t axis, LayoutSizes& sizes)
{
    if (!IsLayoutElementCacheActive() || IsNullObject(rect))
    {
        sizes.min = LayoutUtilityGetMinSize(rect, axis);
        sizes.preferred = LayoutUtilityGetPreferredSize(rect, axis);
        sizes.flexible = LayoutUtilityGetFlexibleSize(rect, axis);
        return;
    }
    LayoutElementCache& cache = Cache();
    KeptRect* record = NextRecordNaming(cache, rect);
    // The sizes kept at this version, the usual answer when placing.
    const int side = axis == 0 ? 0 : 1;
    if (record != nullptr && (record->sizesKept & (1u << side)) != 0 && record->keptAt[side] == HierarchyVersion::Current())
    {
        sizes.min = record->sizes[side].min;
        sizes.preferred = record->sizes[side].preferred;
        sizes.flexible = record->sizes[side].flexible;
        return;
    }
    SizesOfRect(cache, record, rect, axis, sizes);
}

std::span<const DravikClassDefinition> GetLayoutUtilityScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
