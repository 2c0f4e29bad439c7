#pragma once
// The script side of the text module (assembly
// "VorlaEngine.TextRenderingModule.dll"). Incomplete: only Font, with its
// atlas-rebuilt event that native code raises, its size and kind, and the
// character queries over internal calls, and the UI vertex record. Main
// thread.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstddef>

namespace VorlaEngineScripts
{
struct FontScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Font";
};

// Font's statics: the textureRebuilt event (System.Action`1<VorlaEngine.Font>).
struct FontStatics
{
    DravikObject* textureRebuilt;
};

// VorlaEngine.UIVertex: copied as whole records to and from the native UI
// vertex, so the layout is fixed.
struct UIVertexScript
{
    Vector3Script position;
    Vector3Script normal;
    Color32Script color;
    Vector2Script uv0, uv1, uv2, uv3;
    Vector4Script tangent;
    static constexpr const char* kScriptClassName = "VorlaEngine.UIVertex";
};
static_assert(sizeof(UIVertexScript) == 76);
static_assert(offsetof(UIVertexScript, normal) == 12);
static_assert(offsetof(UIVertexScript, color) == 24);
static_assert(offsetof(UIVertexScript, uv0) == 28);
static_assert(offsetof(UIVertexScript, uv1) == 36);
static_assert(offsetof(UIVertexScript, uv2) == 44);
static_assert(offsetof(UIVertexScript, uv3) == 52);
static_assert(offsetof(UIVertexScript, tangent) == 60);
} // namespace VorlaEngineScripts

// Registers the classes once; the runtime must have started.
void RegisterTextRenderingModuleScriptClasses();
