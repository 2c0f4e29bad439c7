#pragma once
// The engine's script attributes: metadata that script classes, fields and
// methods carry. An attribute object exists only while reflection reads the
// attributes of a member; the table entry's init fills its fields as the
// constructor arguments at the use site would.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>

namespace VorlaEngineScripts
{
// RequireComponent: up to three required component types (System.Type).
struct RequireComponentScript
{
    DravikObject header;
    DravikObject* m_Type0;
    DravikObject* m_Type1;
    DravikObject* m_Type2;
    static constexpr const char* kScriptClassName = "VorlaEngine.RequireComponent";
};
static_assert(offsetof(RequireComponentScript, m_Type2) == 32);

struct DisallowMultipleComponentScript
{
    DravikObject header;
    static constexpr const char* kScriptClassName = "VorlaEngine.DisallowMultipleComponent";
};

struct ExecuteInEditModeScript
{
    DravikObject header;
    static constexpr const char* kScriptClassName = "VorlaEngine.ExecuteInEditMode";
};

struct DefaultExecutionOrderScript
{
    DravikObject header;
    int32_t m_Order;
    static constexpr const char* kScriptClassName = "VorlaEngine.DefaultExecutionOrder";
};
static_assert(offsetof(DefaultExecutionOrderScript, m_Order) == 16);

// The first attribute of the class (or a subclass of it) on the class or its
// bases, nearest first; null when none.
DravikObject* GetCustomAttributeOfType(DravikClass* klass, DravikClass* attributeClass);

// Use-site inits: [RequireComponent(typeof(A), typeof(B))] is
// {"VorlaEngine.RequireComponent", &InitRequireComponent<kA, kB>} with the
// types' full names in static char arrays.
DravikObject* TypeObjectNamed(const char* fullName);
template<const char* A, const char* B = nullptr, const char* C = nullptr>
void InitRequireComponent(DravikObject* attribute)
{
    auto* r = reinterpret_cast<RequireComponentScript*>(attribute);
    r->m_Type0 = TypeObjectNamed(A);
    r->m_Type1 = B != nullptr ? TypeObjectNamed(B) : nullptr;
    r->m_Type2 = C != nullptr ? TypeObjectNamed(C) : nullptr;
}

template<int32_t Order>
void InitDefaultExecutionOrder(DravikObject* attribute)
{
    reinterpret_cast<DefaultExecutionOrderScript*>(attribute)->m_Order = Order;
}
} // namespace VorlaEngineScripts
