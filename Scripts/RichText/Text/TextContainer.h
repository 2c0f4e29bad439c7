#pragma once
// TextContainer: the rectangle of a world-space text on the same object, as a
// size, a pivot (given directly or as one of nine anchors) and four margins.
// Every change recomputes the four local corners around the pivot, pushes size
// and pivot into the object's cached RectTransform and dirties the world text,
// handing it the margins. Started only by engine messages and its own setters.
// Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"

#include <cstddef>
#include <span>

namespace Scrivo
{
struct ScrivaneScript;

// Scrivo.TextContainerAnchors; Custom stands for any pivot off the table.
enum TextContainerAnchors : int32_t
{
    kAnchorTopLeft = 0,
    kAnchorTop = 1,
    kAnchorTopRight = 2,
    kAnchorLeft = 3,
    kAnchorMiddle = 4,
    kAnchorRight = 5,
    kAnchorBottomLeft = 6,
    kAnchorBottom = 7,
    kAnchorBottomRight = 8,
    kAnchorCustom = 9,
};

struct TextContainerScript
{
    UIScripts::UIBehaviourScript base;
    bool m_hasChanged;
    VorlaEngineScripts::Vector2Script m_pivot;
    int32_t m_anchorPosition;
    VorlaEngineScripts::RectScript m_rect;
    bool m_isDefaultWidth;
    bool m_isDefaultHeight;
    bool m_isAutoFitting;
    DravikArray* m_corners;        // Vector3[4]: bottom left, top left, top right, bottom right
    DravikArray* m_worldCorners;   // Vector3[4], never filled
    VorlaEngineScripts::Vector4Script m_margins;
    VorlaEngineScripts::RectTransformScript* m_rectTransform;
    ScrivaneScript* m_textComponent;   // the world text of the object, fetched when null

    static constexpr const char* kScriptClassName = "Scrivo.TextContainer";
};
static_assert(offsetof(TextContainerScript, m_hasChanged) == 24);

// The first table anchor whose pivot equals this one within the math
// library's vector epsilon; kAnchorCustom when none does.
TextContainerAnchors TextContainerGetAnchorPosition(VorlaEngineScripts::Vector2Script pivot);
// (0, 0) for Custom and for values off the table.
VorlaEngineScripts::Vector2Script TextContainerGetPivot(int32_t anchor);

std::span<const DravikClassDefinition> GetTextContainerScriptClasses();
DravikClass* TextContainerClass();
} // namespace Scrivo
