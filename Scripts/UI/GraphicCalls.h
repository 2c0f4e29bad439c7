#pragma once
// What the concrete graphics (images, raw images, texts) call on the engine's
// script objects and on their own base classes: base-class and virtual calls
// by name, rect transform, canvas and renderer members, and the attribute
// inits of their class tables. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/EventData.h"

#include <initializer_list>
#include <string>

namespace UIScripts
{
struct GraphicScript;

// The class the concrete graphics derive from.
inline constexpr const char* kImageBaseClassName = "VorlaEngine.UI.MaskableGraphic";

// The first definition of the method above the class, called on the target
// without virtual dispatch; parameterType, when given, picks the overload by
// its first parameter's type.
DravikObject* CallBase(DravikClass* klass, const char* name, void* target, std::initializer_list<void*> arguments = {},
                       const char* parameterType = nullptr);
// The method CallBase calls, for a caller that keeps it; null when there is none.
DravikMethod* BaseMethod(DravikClass* klass, const char* name, int parameters, const char* parameterType = nullptr);
// The target class's override of a method without parameters, by name.
DravikObject* CallNamed(void* target, const char* name);

VorlaEngineScripts::RectScript RectTransformRect(VorlaEngineScripts::RectTransformScript* rect);
VorlaEngineScripts::Vector2Script RectTransformPivot(VorlaEngineScripts::RectTransformScript* rect);
void RectTransformSetAnchorMaxToMin(VorlaEngineScripts::RectTransformScript* rect);
void RectTransformSetSizeDeltaTo(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script size);
float CanvasReferencePixelsPerUnitOf(VorlaEngineScripts::BehaviourScript* canvas);
float CanvasScaleFactorOf(VorlaEngineScripts::BehaviourScript* canvas);
void CanvasRendererSetAlphaTextureOf(VorlaEngineScripts::ComponentScript* renderer, VorlaEngineScripts::ObjectScript* texture);
// The material's main texture; null without a material or texture.
VorlaEngineScripts::ObjectScript* MaterialMainTextureOf(VorlaEngineScripts::ObjectScript* material);
// The main texture of the material when both exist, else the graphic's white texture.
VorlaEngineScripts::ObjectScript* GraphicMainTextureOfMaterial(GraphicScript* graphic, VorlaEngineScripts::ObjectScript* material);
VorlaEngineScripts::ObjectScript* GraphicWhiteTexture(GraphicScript* graphic);
std::string ObjectName(void* object);

// GetPixelBilinear with the managed exception caught and returned.
DravikObject* Texture2DGetPixelBilinearCatching(VorlaEngineScripts::Texture2DScript* texture, float u, float v,
                                                VorlaEngineScripts::ColorScript& color);
// VorlaEngine.VorlaException or a subclass of it.
bool IsEngineException(DravikObject* exception);
std::string ExceptionMessage(DravikObject* exception);

// Mathf's forms.
using VorlaEngineScripts::Mathf::Clamp01;
// Half to even; NaN and values beyond the int range give INT32_MIN.
int32_t RoundToInt(float value);
float InverseLerp(float a, float b, float value);
float Repeat(float t, float length);

// Attribute inits: [FormerlySerializedAs(Name)], [Tooltip(Text)] and [AddComponentMenu(Menu, Order)].
template<const char* Name>
void InitFormerName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Name);
}
template<const char* Text>
void InitTooltip(DravikObject* attribute)
{
    InitFormerName<Text>(attribute);
}
template<const char* Menu, int32_t Order>
void InitAddComponentMenu(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Menu);
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(attribute) + 24) = Order;
}
} // namespace UIScripts
