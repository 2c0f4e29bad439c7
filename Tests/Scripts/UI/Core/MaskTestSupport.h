#pragma once
// What the masking tests share: materials over a shader that declares the
// stencil properties (or all but one), a maskable test graphic that records
// its clip and cull calls, and a canvas scene with graphics under it.

#include "Scripts/UI/Core/MaskableGraphic.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <string>

class GameObject;
class Material;
namespace UI
{
class CanvasRenderer;
}

namespace UITests
{
// "tag:SetClipRect<valid>" and "tag:Cull<valid>" go to Events().
struct RecordingMaskable
{
    UIScripts::MaskableGraphicScript base;
    int32_t tag;
};

DravikClass* RecordingMaskableClass();
// Over a new shader with the six stencil properties and the alpha-clip one,
// leaving out the one named missing.
Material* NewStencilMaterial(const char* name, const char* missing = nullptr);
VorlaEngineScripts::ObjectScript* Wrapped(Object* object);
Material* Native(VorlaEngineScripts::ObjectScript* material);
int StencilValue(Material* material, const char* property);

// A graphic of the recording class on a new UI object of the size, drawing
// with the material.
RecordingMaskable* AddMaskable(GameObject& gameObject, int32_t tag, Material* material);
UI::CanvasRenderer* RendererOf(GameObject& gameObject);
// The rebuild pass of the canvas update registry.
void SettleUI();
} // namespace UITests
