/*
 * Lets native UI code use canvases, canvas renderers and transforms through the script runtime.
 * Canvas module calls go through a Lazy method, found by name on first use and kept in a function
 * static, then through Invoke, and boxed values are unpacked before they are returned. The inverse
 * transform calls use internal calls instead, and the point and rectangle helpers at the end are
 * plain arithmetic on values.
 */
#include "Scripts/UI/Core/CanvasCalls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <initializer_list>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Holds off the lookup until the first call and keeps the method after that. A lookup that gives
// null is not remembered as done, so the next call tries again.
struct Lazy
{
    const char* klass;
    const char* name;
    int parameters;
    DravikMethod* method = nullptr;
    DravikMethod* operator()()
    {
        if (method == nullptr)
            method = dravik_class_get_method_from_name(CanvasModuleClass(klass), name, parameters);
        return method;
    }
};

// Takes at most four arguments. Values such as a bool or a rect go in by address, object
// references as the pointer itself; with no arguments the runtime gets a null array.
DravikObject* Invoke(DravikMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* params[4] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return dravik_runtime_invoke_virtual(method, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

// R has to match the type in the box, because the bytes are read without a check.
template<class R>
R Unboxed(DravikObject* boxed)
{
    return *static_cast<R*>(dravik_object_unbox(boxed));
}
} // namespace

DravikClass* CanvasModuleClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", name);
}

DravikObject* CanvasType()
{
    static DravikObject* const type = dravik_class_get_type_object(CanvasModuleClass("Canvas"));
    return type;
}

bool CanvasOverrideSorting(BehaviourScript* canvas)
{
    static Lazy method{"Canvas", "get_overrideSorting", 0};
    return UnboxBool(Invoke(method(), canvas));
}

int32_t CanvasGetRenderMode(BehaviourScript* canvas)
{
    static Lazy method{"Canvas", "get_renderMode", 0};
    return Unboxed<int32_t>(Invoke(method(), canvas));
}

BehaviourScript* CanvasGetRootCanvas(BehaviourScript* canvas)
{
    static Lazy method{"Canvas", "get_rootCanvas", 0};
    return reinterpret_cast<BehaviourScript*>(Invoke(method(), canvas));
}

bool RendererGetCull(ComponentScript* renderer)
{
    static Lazy method{"CanvasRenderer", "get_cull", 0};
    return UnboxBool(Invoke(method(), renderer));
}

void RendererSetCull(ComponentScript* renderer, bool cull)
{
    static Lazy method{"CanvasRenderer", "set_cull", 1};
    Invoke(method(), renderer, {&cull});
}

bool RendererHasMoved(ComponentScript* renderer)
{
    static Lazy method{"CanvasRenderer", "get_hasMoved", 0};
    return UnboxBool(Invoke(method(), renderer));
}

void RendererEnableRectClipping(ComponentScript* renderer, RectScript rect)
{
    static Lazy method{"CanvasRenderer", "EnableRectClipping", 1};
    Invoke(method(), renderer, {&rect});
}

void RendererDisableRectClipping(ComponentScript* renderer)
{
    static Lazy method{"CanvasRenderer", "DisableRectClipping", 0};
    Invoke(method(), renderer);
}

void RendererSetHasPopInstruction(ComponentScript* renderer, bool value)
{
    static Lazy method{"CanvasRenderer", "set_hasPopInstruction", 1};
    Invoke(method(), renderer, {&value});
}

void RendererSetPopMaterialCount(ComponentScript* renderer, int32_t count)
{
    static Lazy method{"CanvasRenderer", "set_popMaterialCount", 1};
    Invoke(method(), renderer, {&count});
}

void RendererSetPopMaterial(ComponentScript* renderer, ObjectScript* material, int32_t index)
{
    static Lazy method{"CanvasRenderer", "SetPopMaterial", 2};
    Invoke(method(), renderer, {material, &index});
}

// The callee fills the script array in place, so one array from NewCorners can serve many calls,
// each overwriting the last; read it through CornersOf.
void RectTransformWorldCorners(RectTransformScript* rect, DravikArray* corners)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(ScriptClassOf<RectTransformScript>(), "GetWorldCorners", 1);
    Invoke(method, rect, {corners});
}

Vector3Script* CornersOf(DravikArray* corners)
{
    return dravik_array_data<Vector3Script>(corners);
}

DravikArray* NewCorners()
{
    return dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
}

Vector3Script TransformInverseTransformPoint(TransformScript* transform, Vector3Script point)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Transform::INTERNAL_CALL_InverseTransformPoint(VorlaEngine.Transform,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        AsObject(transform), &point, &value);
    return value;
}

Matrix4x4Script TransformWorldToLocalMatrix(TransformScript* transform)
{
    Matrix4x4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_worldToLocalMatrix(VorlaEngine.Matrix4x4&)", AsObject(transform), &value);
    return value;
}

// Elements are stored column by column, so the translation sits at indices 12 to 14: an identity
// matrix with translation (10, 0, 0) takes the point (1, 2, 3) to (11, 2, 3).
Vector3Script MultiplyPoint(const Matrix4x4Script& m, Vector3Script p)
{
    auto at = [&m](int row, int column) { return m.m[row + 4 * column]; };
    const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    // The bottom row gives the perspective divisor, which is 1 when that row is 0, 0, 0, 1.
    const float w = 1.0f / (at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3));
    return {x * w, y * w, z * w};
}

// A negative size is flipped first: x 10 with width -4 becomes x 6 with width 4. The comparisons
// are strict, so rectangles that only share an edge do not overlap, while a zero-width one
// strictly inside the other does.
bool RectOverlapsAllowInverse(RectScript a, RectScript b)
{
    auto normalized = [](RectScript r) {
        if (r.m_Width < 0.0f)
        {
            r.m_XMin += r.m_Width;
            r.m_Width = -r.m_Width;
        }
        if (r.m_Height < 0.0f)
        {
            r.m_YMin += r.m_Height;
            r.m_Height = -r.m_Height;
        }
        return r;
    };
    a = normalized(a);
    b = normalized(b);
    return b.m_XMin + b.m_Width > a.m_XMin && b.m_XMin < a.m_XMin + a.m_Width && b.m_YMin + b.m_Height > a.m_YMin &&
           b.m_YMin < a.m_YMin + a.m_Height;
}

// Corners (2, 3) and (10, 7) give position (2, 3) and size 8 by 4. If corner 2 lies left of or
// below corner 0 the size comes out negative, which RectOverlapsAllowInverse accepts.
RectScript RectFromCorners(const Vector3Script* corners)
{
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}
} // namespace UIScripts
