/*
 * Finds six physics queries by reflection, wraps each in a delegate, and describes the cache class
 * and its delegate types to the managed runtime. Construct drives the lookup: PhysicsClass
 * resolves a class, FindQuery picks the overload and Bind makes the delegate, and a null from one
 * step travels on to end as a null field. The instance is made on first request and sits in the
 * class's static data, where managed and native callers share it. The Cache functions pack
 * argument pointers for Invoke, which runs the delegate without testing it for null.
 */
#include "Scripts/UI/Core/ReflectionMethodsCache.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <string>
#include <string_view>

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::RayScript;
using VorlaEngineScripts::RaycastHit2DScript;

// Layout of the class's static storage. The class table reserves sizeof(CacheStatics) for it, and
// the offset of s_Instance counts from the start of this block, not from a cache object.
struct CacheStatics
{
    ReflectionMethodsCacheScript* s_Instance;
};

DravikClass* CacheClass()
{
    // Looked up on the first call and kept for the life of the process.
    static DravikClass* const klass = UIClass("ReflectionMethodsCache");
    return klass;
}

DravikClass* CallbackClass(const char* name)
{
    // A slash joins a nested class to its declaring class, so "Raycast3DCallback" becomes
    // "ReflectionMethodsCache/Raycast3DCallback". The temporary string lives until UIClass
    // returns, which keeps the pointer valid during the call.
    return UIClass((std::string("ReflectionMethodsCache/") + name).c_str());
}

// A public static method of the class with exactly these parameter and result types.
DravikMethod* FindQuery(DravikClass* klass, const char* name, std::initializer_list<std::string_view> parameters, std::string_view result)
{
    // A class that PhysicsClass could not resolve gives no method, so its queries end as null
    // fields instead of failing here.
    if (klass == nullptr)
        return nullptr;
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        const uint32_t flags = dravik_method_get_flags(method);
        // Overloads share a name, so name, access, static flag, parameter count and result must
        // all fit before the parameter types are read. The count check also keeps the index below
        // within the method's parameters.
        if (std::string_view(dravik_method_get_name(method)) != name || (flags & kDravikMethodAccessMask) != kDravikMethodPublic ||
            !dravik_method_is_static(method) || dravik_method_get_param_count(method) != static_cast<int>(parameters.size()) ||
            dravik_type_get_name(dravik_method_get_return_type(method)) != result)
            continue;
        int i = 0;
        bool same = true;
        // Types are compared by full name, in which by-reference and array marks count:
        // "VorlaEngine.RaycastHit&" does not match "VorlaEngine.RaycastHit[]". After the first
        // mismatch the && stops evaluating its right side, so i no longer advances, which does no
        // harm because the method is already rejected.
        for (std::string_view parameter : parameters)
            same = same && dravik_type_get_name(dravik_method_get_param_type(method, i++)) == parameter;
        if (same)
            return method;
    }
    return nullptr;
}

// Makes a delegate of the named callback type over a static method, hence the null target. A null
// method gives a null delegate, which is how a missing query shows in the cache.
DravikObject* Bind(const char* callback, DravikMethod* method)
{
    return method != nullptr ? dravik_delegate_new(CallbackClass(callback), nullptr, method) : nullptr;
}

DravikClass* PhysicsClass(const char* name)
{
    DravikType* type = dravik_type_from_name(name, nullptr);
    return type != nullptr ? dravik_class_from_type(type) : nullptr;
}

// Runs both as the managed .ctor and from NewReflectionMethodsCache. Each field is resolved on its
// own: if only VorlaEngine.Physics is absent, the three fields bound to it are null while the
// three bound to VorlaEngine.Physics2D can still be set. Each signature here must agree with the
// Invoke entry of the matching callback table below.
void Construct(ReflectionMethodsCacheScript* self)
{
    constexpr std::string_view kRay = "VorlaEngine.Ray", kFloat = "System.Single", kInt = "System.Int32", kVector2 = "VorlaEngine.Vector2";
    DravikClass* physics = PhysicsClass("VorlaEngine.Physics");
    DravikClass* physics2D = PhysicsClass("VorlaEngine.Physics2D");
    self->raycast3D =
        Bind("Raycast3DCallback", FindQuery(physics, "Raycast", {kRay, "VorlaEngine.RaycastHit&", kFloat, kInt}, "System.Boolean"));
    self->raycast2D =
        Bind("Raycast2DCallback", FindQuery(physics2D, "Raycast", {kVector2, kVector2, kFloat, kInt}, "VorlaEngine.RaycastHit2D"));
    self->raycast3DAll = Bind("RaycastAllCallback", FindQuery(physics, "RaycastAll", {kRay, kFloat, kInt}, "VorlaEngine.RaycastHit[]"));
    self->getRayIntersectionAll = Bind("GetRayIntersectionAllCallback",
                                       FindQuery(physics2D, "GetRayIntersectionAll", {kRay, kFloat, kInt}, "VorlaEngine.RaycastHit2D[]"));
    // The physics method is called GetRayIntersectionNonAlloc, without the "All" that the field
    // and callback names carry. Its int result is the hit count, and the hits go into the array
    // passed second.
    self->getRayIntersectionAllNonAlloc =
        Bind("GetRayIntersectionAllNonAllocCallback",
             FindQuery(physics2D, "GetRayIntersectionNonAlloc", {kRay, "VorlaEngine.RaycastHit2D[]", kFloat, kInt}, kInt));
    self->getRaycastNonAlloc = Bind("GetRaycastNonAllocCallback",
                                    FindQuery(physics, "RaycastNonAlloc", {kRay, "VorlaEngine.RaycastHit[]", kFloat, kInt}, kInt));
}

// Serves as Invoke for all six callback types. The target is the delegate itself and the arguments
// are already in the runtime's pointer form, so they pass through untouched whatever the
// signature.
DravikObject* CallbackInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

DravikObject* Invoke(DravikObject* callback, std::initializer_list<void*> arguments)
{
    // Room for four arguments, which the NonAlloc queries fill exactly: ray, hits, distance and
    // layer mask. A query with a fifth would need a larger array, as the loop does not check the
    // bound.
    void* params[4] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return dravik_delegate_invoke(callback, params, nullptr);
}

// Value results come back boxed. A null box reads as 0, which callers see as no hits.
int32_t UnboxInt(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : 0;
}

constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// In each of these tables BeginInvoke takes Invoke's parameters followed by a callback and a state
// object, and EndInvoke returns Invoke's result. This EndInvoke also repeats the by-reference hit,
// because that value is only ready when the call ends.
const DravikMethodDefinition kRaycast3DMethods[] = {
    {"Invoke", "System.Boolean", "VorlaEngine.Ray,VorlaEngine.RaycastHit&,System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult",
     "VorlaEngine.Ray,VorlaEngine.RaycastHit&,System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Boolean", "VorlaEngine.RaycastHit&,System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kRaycastAllMethods[] = {
    {"Invoke", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray,System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult", "VorlaEngine.Ray,System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "VorlaEngine.RaycastHit[]", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kRaycast2DMethods[] = {
    {"Invoke", "VorlaEngine.RaycastHit2D", "VorlaEngine.Vector2,VorlaEngine.Vector2,System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult",
     "VorlaEngine.Vector2,VorlaEngine.Vector2,System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "VorlaEngine.RaycastHit2D", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kIntersectionAllMethods[] = {
    {"Invoke", "VorlaEngine.RaycastHit2D[]", "VorlaEngine.Ray,System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult", "VorlaEngine.Ray,System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "VorlaEngine.RaycastHit2D[]", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
// The caller's hit array comes second, between the ray and the distance, and Invoke returns an int
// instead of an array.
const DravikMethodDefinition kIntersectionNonAllocMethods[] = {
    {"Invoke", "System.Int32", "VorlaEngine.Ray,VorlaEngine.RaycastHit2D[],System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult",
     "VorlaEngine.Ray,VorlaEngine.RaycastHit2D[],System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Int32", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kRaycastNonAllocMethods[] = {
    {"Invoke", "System.Int32", "VorlaEngine.Ray,VorlaEngine.RaycastHit[],System.Single,System.Int32", kInvoke, &CallbackInvoke},
    {"BeginInvoke", "System.IAsyncResult",
     "VorlaEngine.Ray,VorlaEngine.RaycastHit[],System.Single,System.Int32,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Int32", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

ReflectionMethodsCacheScript* SingletonManaged()
{
    return ReflectionMethodsCacheSingleton();
}

// The instance fields are placed by their offset in ReflectionMethodsCacheScript. The last entry
// is static and takes its offset from CacheStatics instead.
const DravikFieldDefinition kFields[] = {
    {"raycast3D", "VorlaEngine.UI.ReflectionMethodsCache/Raycast3DCallback", offsetof(ReflectionMethodsCacheScript, raycast3D)},
    {"raycast3DAll", "VorlaEngine.UI.ReflectionMethodsCache/RaycastAllCallback", offsetof(ReflectionMethodsCacheScript, raycast3DAll)},
    {"raycast2D", "VorlaEngine.UI.ReflectionMethodsCache/Raycast2DCallback", offsetof(ReflectionMethodsCacheScript, raycast2D)},
    {"getRayIntersectionAll", "VorlaEngine.UI.ReflectionMethodsCache/GetRayIntersectionAllCallback",
     offsetof(ReflectionMethodsCacheScript, getRayIntersectionAll)},
    {"getRayIntersectionAllNonAlloc", "VorlaEngine.UI.ReflectionMethodsCache/GetRayIntersectionAllNonAllocCallback",
     offsetof(ReflectionMethodsCacheScript, getRayIntersectionAllNonAlloc)},
    {"getRaycastNonAlloc", "VorlaEngine.UI.ReflectionMethodsCache/GetRaycastNonAllocCallback",
     offsetof(ReflectionMethodsCacheScript, getRaycastNonAlloc)},
    {"s_Instance", "VorlaEngine.UI.ReflectionMethodsCache", offsetof(CacheStatics, s_Instance),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_Singleton", "VorlaEngine.UI.ReflectionMethodsCache", "", kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&SingletonManaged>},
};

constexpr const char* kCache = "VorlaEngine.UI.ReflectionMethodsCache";
constexpr uint32_t kNestedDelegate = kDravikClassNestedPublic | kDravikClassSealed;
constexpr uint32_t kDelegateSize = sizeof(CorlibDelegate);
// The callback types are nested in the cache class through kCache. They add no fields of their
// own, so their instance size is that of CorlibDelegate.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ReflectionMethodsCache", nullptr, kDravikClassPublic, sizeof(ReflectionMethodsCacheScript), kFields, kMethods, {}, {},
     nullptr, sizeof(CacheStatics)},
    {kUINamespace, "Raycast3DCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kRaycast3DMethods, {}, {}, kCache},
    {kUINamespace, "RaycastAllCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kRaycastAllMethods, {}, {}, kCache},
    {kUINamespace, "Raycast2DCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kRaycast2DMethods, {}, {}, kCache},
    {kUINamespace, "GetRayIntersectionAllCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kIntersectionAllMethods,
     {}, {}, kCache},
    {kUINamespace, "GetRayIntersectionAllNonAllocCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {},
     kIntersectionNonAllocMethods, {}, {}, kCache},
    {kUINamespace, "GetRaycastNonAllocCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kRaycastNonAllocMethods, {},
     {}, kCache},
};
} // namespace

ReflectionMethodsCacheScript* NewReflectionMethodsCache()
{
    // The native constructor is called directly on the new object, so the fields are filled before
    // anyone receives it.
    auto* cache = reinterpret_cast<ReflectionMethodsCacheScript*>(dravik_object_new(CacheClass()));
    Construct(cache);
    return cache;
}

ReflectionMethodsCacheScript* ReflectionMethodsCacheSingleton()
{
    // The reference lives in the class's static data instead of a C++ global, so managed code
    // reading s_Instance sees the same object. Nothing here locks, so two threads arriving
    // together could each build a cache.
    auto& statics = *static_cast<CacheStatics*>(dravik_class_get_static_data(CacheClass()));
    if (statics.s_Instance == nullptr)
        statics.s_Instance = NewReflectionMethodsCache();
    return statics.s_Instance;
}

DravikArray* CacheRaycast3DAll(ReflectionMethodsCacheScript* cache, RayScript ray, float distance, int32_t layerMask)
{
    // Value arguments are passed by the address of the local copies, which stay alive until the
    // call returns.
    return reinterpret_cast<DravikArray*>(Invoke(cache->raycast3DAll, {&ray, &distance, &layerMask}));
}

int32_t CacheGetRaycastNonAlloc(ReflectionMethodsCacheScript* cache, RayScript ray, DravikArray* hits, float distance, int32_t layerMask)
{
    // hits is already a reference, so it goes in as it is, while the ray, distance and mask go in
    // by address. Passing &hits would hand the query a pointer to the pointer.
    return UnboxInt(Invoke(cache->getRaycastNonAlloc, {&ray, hits, &distance, &layerMask}));
}

DravikArray* CacheGetRayIntersectionAll(ReflectionMethodsCacheScript* cache, RayScript ray, float distance, int32_t layerMask)
{
    return reinterpret_cast<DravikArray*>(Invoke(cache->getRayIntersectionAll, {&ray, &distance, &layerMask}));
}

int32_t CacheGetRayIntersectionAllNonAlloc(ReflectionMethodsCacheScript* cache, RayScript ray, DravikArray* hits, float distance,
                                           int32_t layerMask)
{
    return UnboxInt(Invoke(cache->getRayIntersectionAllNonAlloc, {&ray, hits, &distance, &layerMask}));
}

std::span<const DravikClassDefinition> GetReflectionMethodsCacheScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
