/*
 * Lets native graphics code reach engine and managed members, either through internal calls or by
 * finding a method by name and invoking it. Find walks a class and its parents; InvokeWith packs
 * the arguments and hands them to a plain or a virtual invoke. Base calls start the search at the
 * parent and skip virtual dispatch, while CallNamed starts at the target's own class. Fixed
 * methods are looked up once and kept in function statics.
 */
#include "Scripts/UI/GraphicCalls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

DravikObject* AsObject(const void* object)
{
    return static_cast<DravikObject*>(const_cast<void*>(object));
}

// A null type name accepts any method; a given one rejects methods without parameters.
bool FirstParameterIs(DravikMethod* method, const char* parameterType)
{
    return parameterType == nullptr ||
           (dravik_method_get_param_count(method) > 0 && dravik_type_get_name(dravik_method_get_param_type(method, 0)) == parameterType);
}

// Holds at most eight arguments. Objects are passed as their own pointer, values such as a Vector2
// by address, so a value must outlive the call. No exception slot is passed, unlike in
// Texture2DGetPixelBilinearCatching.
DravikObject* InvokeWith(DravikObject* (*invoke)(const DravikMethod*, void*, void**, DravikObject**), DravikMethod* method, void* target,
                         std::initializer_list<void*> arguments)
{
    void* params[8] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return invoke(method, target, n != 0 ? params : nullptr, nullptr);
}

// Gives the virtual invoke the same signature as the plain one, so InvokeWith can take either.
DravikObject* InvokeVirtual(const DravikMethod* method, void* target, void** params, DravikObject** exception)
{
    return dravik_runtime_invoke_virtual(method, AsObject(target), params, exception);
}

DravikClass* UIModuleClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", name);
}

DravikClass* EngineClass(const char* name)
{
    return dravik_class_from_type(dravik_type_from_name(name, nullptr));
}

// The most derived match wins, since the walk goes from the class upwards. Overloads with equal
// parameter counts are told apart only by the first parameter's type; without it the first one
// listed is taken.
DravikMethod* Find(DravikClass* klass, const char* name, int parameters, const char* parameterType = nullptr)
{
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
        for (DravikMethod* m : dravik_class_get_methods(k))
            if (std::string_view(dravik_method_get_name(m)) == name && dravik_method_get_param_count(m) == parameters &&
                FirstParameterIs(m, parameterType))
                return m;
    return nullptr;
}
} // namespace

DravikMethod* BaseMethod(DravikClass* klass, const char* name, int parameters, const char* parameterType)
{
    return Find(dravik_class_get_parent(klass), name, parameters, parameterType);
}

// The class must be the one whose body makes the call, not the target's: for a target of a
// subclass, searching from its own parent could find the calling body again and recurse. Null is
// also the answer when no base method exists.
DravikObject* CallBase(DravikClass* klass, const char* name, void* target, std::initializer_list<void*> arguments, const char* parameterType)
{
    DravikMethod* method = BaseMethod(klass, name, static_cast<int>(arguments.size()), parameterType);
    if (method == nullptr)
        return nullptr;
    return InvokeWith(&dravik_runtime_invoke, method, target, arguments);
}

DravikObject* CallNamed(void* target, const char* name)
{
    DravikMethod* method = Find(dravik_object_get_class(AsObject(target)), name, 0);
    if (method == nullptr)
        return nullptr;
    return InvokeWith(&InvokeVirtual, method, target, {});
}

RectScript RectTransformRect(RectTransformScript* rect)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_rect(VorlaEngine.Rect&)", AsObject(rect), &value);
    return value;
}

Vector2Script RectTransformPivot(RectTransformScript* rect)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_pivot(VorlaEngine.Vector2&)", AsObject(rect), &value);
    return value;
}

// The getter returns a boxed Vector2, copied into a local whose address then serves as the
// setter's argument.
void RectTransformSetAnchorMaxToMin(RectTransformScript* rect)
{
    static DravikClass* const klass = ScriptClassOf<RectTransformScript>();
    static DravikMethod* const getMin = Find(klass, "get_anchorMin", 0);
    static DravikMethod* const setMax = Find(klass, "set_anchorMax", 1);
    DravikObject* boxed = InvokeWith(&dravik_runtime_invoke, getMin, rect, {});
    Vector2Script anchor = *static_cast<Vector2Script*>(dravik_object_unbox(boxed));
    InvokeWith(&dravik_runtime_invoke, setMax, rect, {&anchor});
}

void RectTransformSetSizeDeltaTo(RectTransformScript* rect, Vector2Script size)
{
    static DravikMethod* const setSize = Find(ScriptClassOf<RectTransformScript>(), "set_sizeDelta", 1);
    InvokeWith(&dravik_runtime_invoke, setSize, rect, {&size});
}

float CanvasReferencePixelsPerUnitOf(BehaviourScript* canvas)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Canvas::get_referencePixelsPerUnit()", AsObject(canvas));
}

float CanvasScaleFactorOf(BehaviourScript* canvas)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Canvas::get_scaleFactor()", AsObject(canvas));
}

// A null texture is a valid argument here: an image without a sprite passes one.
void CanvasRendererSetAlphaTextureOf(ComponentScript* renderer, ObjectScript* texture)
{
    static DravikMethod* const method = Find(UIModuleClass("CanvasRenderer"), "SetAlphaTexture", 1);
    InvokeWith(&dravik_runtime_invoke, method, renderer, {texture});
}

// Runs Graphic's own getter without virtual dispatch. Image's override falls back to this
// function, so a virtual call would lead back into that override.
ObjectScript* GraphicWhiteTexture(GraphicScript* graphic)
{
    static DravikMethod* const method = Find(UIClass("Graphic"), "get_mainTexture", 0);
    return reinterpret_cast<ObjectScript*>(InvokeWith(&dravik_runtime_invoke, method, graphic, {}));
}

ObjectScript* MaterialMainTextureOf(ObjectScript* material)
{
    if (IsNullObject(material))
        return nullptr;
    static DravikMethod* const method = Find(EngineClass("VorlaEngine.Material"), "get_mainTexture", 0);
    return reinterpret_cast<ObjectScript*>(InvokeWith(&dravik_runtime_invoke, method, material, {}));
}

ObjectScript* GraphicMainTextureOfMaterial(GraphicScript* graphic, ObjectScript* material)
{
    ObjectScript* texture = MaterialMainTextureOf(material);
    return !IsNullObject(texture) ? texture : GraphicWhiteTexture(graphic);
}

std::string ObjectName(void* object)
{
    DravikString* name = GetName(static_cast<ObjectScript*>(object));
    return name != nullptr ? dravik_string_to_utf8(name) : std::string();
}

// The color is written only on success, so the caller must look at the returned exception before
// using it.
DravikObject* Texture2DGetPixelBilinearCatching(Texture2DScript* texture, float u, float v, ColorScript& color)
{
    static DravikMethod* const method = Find(ScriptClassOf<Texture2DScript>(), "GetPixelBilinear", 2);
    void* params[] = {&u, &v};
    DravikObject* exception = nullptr;
    DravikObject* boxed = dravik_runtime_invoke(method, texture, params, &exception);
    if (exception == nullptr && boxed != nullptr)
        color = *static_cast<ColorScript*>(dravik_object_unbox(boxed));
    return exception;
}

bool IsEngineException(DravikObject* exception)
{
    DravikClass* engine = EngineClass("VorlaEngine.VorlaException");
    return engine != nullptr && dravik_object_isinst(exception, engine) != nullptr;
}

std::string ExceptionMessage(DravikObject* exception)
{
    DravikString* message = dravik_exception_get_message(exception);
    return message != nullptr ? dravik_string_to_utf8(message) : std::string();
}

int32_t RoundToInt(float value)
{
    // Follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
    const float rounded = std::nearbyint(value);
    // NaN and values beyond the int range give the range's minimum, as the
    // processor's own conversion does, instead of an undefined cast.
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

float InverseLerp(float a, float b, float value)
{
    // Equal ends would divide by zero. Otherwise 30 between 10 and 90 gives 0.25.
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float Repeat(float t, float length)
{
    // Flooring wraps negative values forwards: -1 with length 4 gives -1 + 4 = 3. The clamp below
    // catches rounding that lands just outside 0..length. The length must not be zero.
    const float r = t - std::floor(t / length) * length;
    return r < 0.0f ? 0.0f : (r > length ? length : r);
}
} // namespace UIScripts
