#pragma once
// Script side of transforms: Transform's wrappers of its internal calls and
// its child enumerator, RectTransform with the layout operations computed
// from its fields, the driven-properties event and the driven-rectangle
// tracker. Main thread, except the event's add and remove.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"

namespace VorlaEngineScripts
{
struct RectTransformScript
{
    TransformScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.RectTransform";
};

struct RectTransformStatics
{
    DravikObject* reapplyDrivenProperties;   // RectTransform/ReapplyDrivenProperties, null when nobody listens
};

Vector3Script TransformGetPosition(TransformScript* self);
Vector3Script TransformGetLocalPosition(TransformScript* self);
void TransformSetLocalPosition(TransformScript* self, Vector3Script value);
TransformScript* TransformGetParent(TransformScript* self);
void TransformSetParent(TransformScript* self, TransformScript* parent, bool worldPositionStays);
int32_t TransformChildCount(TransformScript* self);
TransformScript* TransformGetChild(TransformScript* self, int32_t index);

Vector2Script RectTransformGetSizeDelta(RectTransformScript* self);
Vector2Script RectTransformGetAnchoredPosition(RectTransformScript* self);
void RectTransformSetOffsetMin(RectTransformScript* self, Vector2Script value);
void RectTransformSetOffsetMax(RectTransformScript* self, Vector2Script value);
void RectTransformSetInsetAndSizeFromParentEdge(RectTransformScript* self, int32_t edge, float inset, float size);
void RectTransformSetSizeWithCurrentAnchors(RectTransformScript* self, int32_t axis, float size);
Vector2Script RectTransformGetParentSize(RectTransformScript* self);

std::span<const DravikClassDefinition> GetTransformScriptClasses();
} // namespace VorlaEngineScripts
