// A test script in the whole player gives the first scene's overlay canvas
// renderers quads through the script classes alone (the renderers found by
// GetComponent, the meshes built by script),
// the built-in white texture, two materials over "UI/Default", one renderer
// clipped to a rectangle and one at vertex alpha 0.5. The capture of frame 3
// is compared with a PIL drawing of them.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace playerscene;

namespace
{
using namespace VorlaEngineScripts;

int s_Failures = 0;
bool s_Painted = false;

void Fail(const char* what)
{
    std::fprintf(stderr, "painter: %s\n", what);
    ++s_Failures;
}

DravikClass* ClassOf(const char* assembly, const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(assembly), nameSpace, name);
}
DravikClass* Core(const char* name) { return ClassOf("VorlaEngine.CoreModule.dll", "VorlaEngine", name); }

// The method of that name whose parameter types are exactly those listed.
DravikMethod* MethodOf(DravikClass* klass, const char* name, std::initializer_list<const char*> parameters)
{
    for (DravikClass* c = klass; c != nullptr; c = dravik_class_get_parent(c))
        for (DravikMethod* method : dravik_class_get_methods(c))
        {
            if (std::strcmp(dravik_method_get_name(method), name) != 0 ||
                dravik_method_get_param_count(method) != int(parameters.size()))
                continue;
            int i = 0;
            bool same = true;
            for (const char* parameter : parameters)
                same = same && dravik_type_get_name(dravik_method_get_param_type(method, i++)) == parameter;
            if (same)
                return method;
        }
    return nullptr;
}

DravikObject* Call(DravikClass* klass, const char* name, std::initializer_list<const char*> parameters, void* target,
                   void** args = nullptr)
{
    DravikMethod* method = MethodOf(klass, name, parameters);
    if (method == nullptr)
    {
        Fail(name);
        return nullptr;
    }
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(method, target, args, &exception);
    if (exception != nullptr)
        Fail(name);
    return result;
}

DravikObject* Construct(DravikClass* klass, std::initializer_list<const char*> parameters, void** args)
{
    DravikObject* object = dravik_object_new(klass);
    Call(klass, ".ctor", parameters, object, args);
    return object;
}

// A script mesh over (left, bottom)-(right, top), every vertex of the colour.
DravikObject* ScriptQuad(float left, float bottom, float right, float top, const uint8_t (&rgba)[4])
{
    DravikClass* meshClass = Core("Mesh");
    DravikObject* mesh = Construct(meshClass, {}, nullptr);
    DravikArray* vertices = dravik_array_new(Core("Vector3"), 4);
    const float corners[12] = {left, bottom, 0, left, top, 0, right, top, 0, right, bottom, 0};
    std::memcpy(dravik_array_data<float>(vertices), corners, sizeof(corners));
    DravikArray* uv = dravik_array_new(Core("Vector2"), 4);
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    std::memcpy(dravik_array_data<float>(uv), uvs, sizeof(uvs));
    DravikArray* colors = dravik_array_new(Core("Color32"), 4);
    for (int i = 0; i < 4; ++i)
        std::memcpy(dravik_array_data<uint8_t>(colors) + 4 * i, rgba, 4);
    DravikArray* triangles = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 6);
    const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(dravik_array_data<int32_t>(triangles), indices, sizeof(indices));
    void* vertexArgs[] = {vertices};
    Call(meshClass, "set_vertices", {"VorlaEngine.Vector3[]"}, mesh, vertexArgs);
    void* uvArgs[] = {uv};
    Call(meshClass, "set_uv", {"VorlaEngine.Vector2[]"}, mesh, uvArgs);
    void* colorArgs[] = {colors};
    Call(meshClass, "set_colors32", {"VorlaEngine.Color32[]"}, mesh, colorArgs);
    void* triangleArgs[] = {triangles};
    Call(meshClass, "set_triangles", {"System.Int32[]"}, mesh, triangleArgs);
    return mesh;
}

DravikClass* RendererClass() { return ClassOf("VorlaEngine.UIModule.dll", "VorlaEngine", "CanvasRenderer"); }

DravikObject* RendererNamed(const char* name)
{
    void* findArgs[] = {dravik_string_new(name)};
    DravikObject* gameObject = Call(Core("GameObject"), "Find", {"System.String"}, nullptr, findArgs);
    if (gameObject == nullptr)
        return nullptr;
    void* typeArgs[] = {dravik_class_get_type_object(RendererClass())};
    return Call(Core("GameObject"), "GetComponent", {"System.Type"}, gameObject, typeArgs);
}

void Paint(const char* name, DravikObject* mesh, DravikObject* material, DravikObject* texture)
{
    DravikObject* renderer = RendererNamed(name);
    if (renderer == nullptr)
    {
        Fail(name);
        return;
    }
    void* meshArgs[] = {mesh};
    Call(RendererClass(), "SetMesh", {"VorlaEngine.Mesh"}, renderer, meshArgs);
    void* materialArgs[] = {material, texture};
    Call(RendererClass(), "SetMaterial", {"VorlaEngine.Material", "VorlaEngine.Texture"}, renderer, materialArgs);
}

struct PainterScript
{
    MonoBehaviourScript base;
};

// The script: everything below goes through script methods.
void PainterAwake(PainterScript*)
{
    void* shaderArgs[] = {dravik_string_new("UI/Default")};
    DravikObject* shader = Call(Core("Shader"), "Find", {"System.String"}, nullptr, shaderArgs);
    if (shader == nullptr)
    {
        Fail("no UI/Default");
        return;
    }
    void* materialArgs[] = {shader};
    DravikObject* first = Construct(Core("Material"), {"VorlaEngine.Shader"}, materialArgs);
    DravikObject* second = Construct(Core("Material"), {"VorlaEngine.Shader"}, materialArgs);
    DravikObject* white = Call(Core("Texture2D"), "get_whiteTexture", {}, nullptr);
    DravikObject* name = white != nullptr ? Call(Core("Object"), "get_name", {}, white) : nullptr;
    if (name == nullptr || dravik_string_to_utf8(reinterpret_cast<DravikString*>(name)) != "VorlaWhite")
        Fail("the white texture is not VorlaWhite");
    Paint("A", ScriptQuad(-500, -100, 500, 1000, {128, 128, 128, 255}), first, white);
    Paint("C", ScriptQuad(-300, 100, 300, 500, {0, 0, 255, 128}), second, white);
    Paint("B", ScriptQuad(0, -100, 300, 300, {0, 255, 0, 255}), first, white);
    Paint("D", ScriptQuad(200, 200, 400, 700, {255, 255, 0, 255}), second, white);
    // B shows only inside x 50..250, y 0..250 of its canvas.
    if (DravikObject* b = RendererNamed("B"))
    {
        const float rect[4] = {50, 0, 200, 250};
        void* clipArgs[] = {const_cast<float*>(rect)};
        Call(RendererClass(), "EnableRectClipping", {"VorlaEngine.Rect"}, b, clipArgs);
    }
    s_Painted = true;
}

const DravikMethodDefinition kPainterMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PainterAwake>},
};
const DravikClassDefinition kClasses[] = {
    {"", "CanvasQuadPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {}, kPainterMethods},
};

// At the first frame the overlay canvas gets the painter.
class PainterController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kClasses);
            void* findArgs[] = {dravik_string_new("Canvas")};
            auto* canvas = reinterpret_cast<GameObjectScript*>(Call(Core("GameObject"), "Find", {"System.String"}, nullptr, findArgs));
            if (canvas == nullptr ||
                AddComponent(canvas, dravik_class_get_type_object(dravik_class_from_name(image, "", "CanvasQuadPainter"))) == nullptr)
                Fail("painter not added");
        }
    }
};

void RunAndCapture(std::string folder)
{
    const int status = RunBuiltPlayerHere(*new PainterController(), 3, folder, 3);
    std::fprintf(stderr, "status=%d painted=%d failures=%d\n", status, s_Painted, s_Failures);
    exit(status == 0 && s_Painted && s_Failures == 0 ? 0 : 1);
}

} // namespace

TEST(PlayerCanvasScriptDeathTest, ScriptGivenQuadsDrawWhereAPILDrawingPutsThem)
{
    const std::string folder = MakeTestFolder("canvas-script-frames");
    EXPECT_EXIT(RunAndCapture(folder), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = RunReference("canvas_script_reference.py", Capture(folder, 3), "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("mismatched 0 of "), std::string::npos) << out;
}
