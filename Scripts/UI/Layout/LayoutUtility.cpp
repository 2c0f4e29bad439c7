#include "Scripts/UI/Layout/LayoutUtility.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Layout/LayoutInterfaces.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <algorithm>
#include <climits>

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
// The winning answer among the active layout elements already listed.
float PropertyOverElements(DravikObject* list, const std::function<float(DravikObject*)>& getter, float defaultValue,
                           DravikObject** source)
{
    static DravikMethod* const priorityOf = UIMethod("ILayoutElement", "get_layoutPriority", 0);
    float best = defaultValue;
    int32_t bestPriority = INT32_MIN;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        DravikObject* element = *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
        const int32_t priority = PropertyOf<int32_t>(priorityOf, element);
        if (priority < bestPriority)
            continue;
        const float value = getter(element);
        if (value < 0.0f)
            continue;
        if (priority > bestPriority || value > best)
        {
            best = value;
            bestPriority = priority;
            if (source != nullptr)
                *source = element;
        }
    }
    return best;
}
} // namespace

float LayoutUtilityGetLayoutProperty(RectTransformScript* rect, const std::function<float(DravikObject*)>& getter, float defaultValue,
                                     DravikObject** source)
{
    if (source != nullptr)
        *source = nullptr;
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(rect), nullptr))
        return 0.0f;
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetActiveComponents(&rect->base.base, ScriptTypeOf<ILayoutElementTag>(), list);
    const float best = PropertyOverElements(list, getter, defaultValue, source);
    ListPool<ComponentScript>::Release(list);
    return best;
}

float LayoutUtilityGetMinSize(RectTransformScript* rect, int32_t axis)
{
    return LayoutUtilityGetLayoutProperty(rect, SizeGetter(0, axis), 0.0f);
}

// Both passes over one list of the elements: the same answers and calls as
// two separate queries, with one component search.
float LayoutUtilityGetPreferredSize(RectTransformScript* rect, int32_t axis)
{
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(rect), nullptr))
        return 0.0f;
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetActiveComponents(&rect->base.base, ScriptTypeOf<ILayoutElementTag>(), list);
    const float minimum = PropertyOverElements(list, SizeGetter(0, axis), 0.0f, nullptr);
    const float preferred = PropertyOverElements(list, SizeGetter(1, axis), 0.0f, nullptr);
    ListPool<ComponentScript>::Release(list);
    return std::max(minimum, preferred);
}

float LayoutUtilityGetFlexibleSize(RectTransformScript* rect, int32_t axis)
{
    return LayoutUtilityGetLayoutProperty(rect, SizeGetter(2, axis), 0.0f);
}

std::span<const DravikClassDefinition> GetLayoutUtilityScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
