#pragma once
// The script calls both dropdowns make alike, the UI framework's and the
// rich-text package's: members by name, rectangle accessors, components
// found or added, and the list's sorting order and fade time. Main thread.

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace UIScripts::DropdownCommon
{
using namespace VorlaEngineScripts;

constexpr int32_t kListSortingOrder = 30000;
constexpr float kFadeSeconds = 0.15f;

struct CanvasTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Canvas";
};
struct CanvasGroupTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.CanvasGroup";
};
struct EngineObjectTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Object";
};
struct GraphicRaycasterTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.GraphicRaycaster";
};

inline bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

inline DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// A member of the class by name, called on the target; the result boxed.
inline DravikObject* Member(DravikClass* klass, const char* name, void* target, std::initializer_list<void*> arguments = {})
{
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    DravikMethod* method = dravik_class_get_method_from_name(klass, name, n);
    if (method == nullptr)
        return nullptr;
    return dravik_runtime_invoke(method, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

template<class R>
R Unboxed(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<R*>(dravik_object_unbox(boxed)) : R{};
}

inline DravikClass* RectClass() { return ScriptClassOf<RectTransformScript>(); }
inline RectScript RectOf(RectTransformScript* rect) { return Unboxed<RectScript>(Member(RectClass(), "get_rect", rect)); }
inline Vector2Script Get2(RectTransformScript* rect, const char* name) { return Unboxed<Vector2Script>(Member(RectClass(), name, rect)); }
inline void Set2(RectTransformScript* rect, const char* name, Vector2Script value) { Member(RectClass(), name, rect, {&value}); }

inline RectTransformScript* AsRect(TransformScript* transform)
{
    return transform != nullptr ? reinterpret_cast<RectTransformScript*>(dravik_object_isinst(AsObject(transform), RectClass())) : nullptr;
}

inline GameObjectScript* ObjectOf(void* component)
{
    return GetGameObject(static_cast<ComponentScript*>(component));
}

inline TransformScript* TransformOf(void* component)
{
    return GetTransform(static_cast<ComponentScript*>(component));
}

inline ComponentScript* GetOrAdd(GameObjectScript* gameObject, DravikObject* type)
{
    ComponentScript* found = GetComponent(gameObject, type);
    return !IsNull(found) ? found : AddComponent(gameObject, type);
}

// GetOrAddComponent<T>: the component type is the instantiation's argument.
inline ComponentScript* GetOrAddComponent(std::span<DravikClass* const> types, GameObjectScript* gameObject)
{
    return GetOrAdd(gameObject, dravik_class_get_type_object(types[0]));
}

inline void LogError(const char* message, void* context)
{
    DebugLogText(kScriptLogError, message, static_cast<ObjectScript*>(context));
}

// Item i of n in the open list: anchored to the bottom edge, one item high,
// stacked down from the first at the top above the offset.
inline void PlaceItem(RectTransformScript* rect, int32_t i, int32_t n, float bottom, float itemHeight)
{
    Vector2Script anchorMin = Get2(rect, "get_anchorMin");
    Vector2Script anchorMax = Get2(rect, "get_anchorMax");
    Vector2Script position = RectTransformGetAnchoredPosition(rect);
    Vector2Script size = RectTransformGetSizeDelta(rect);
    const Vector2Script pivot = Get2(rect, "get_pivot");
    anchorMin.y = 0.0f;
    anchorMax.y = 0.0f;
    position.y = bottom + itemHeight * static_cast<float>(n - 1 - i) + itemHeight * pivot.y;
    size.y = itemHeight;
    Set2(rect, "set_anchorMin", anchorMin);
    Set2(rect, "set_anchorMax", anchorMax);
    Set2(rect, "set_anchoredPosition", position);
    Set2(rect, "set_sizeDelta", size);
}
} // namespace UIScripts::DropdownCommon
