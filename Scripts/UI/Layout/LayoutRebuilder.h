#pragma once
// The auto-layout engine: MarkLayoutForRebuild finds the outermost layout
// root above a changed rect and queues one pooled rebuilder for it; in the
// layout phase the rebuilder computes sizes children first and applies them
// parents first, horizontal before vertical. Main thread.

#include "Scripts/Engine/TransformScripts.h"

#include <cstdint>

namespace UIScripts
{
struct LayoutRebuilderScript
{
    DravikObject header;
    VorlaEngineScripts::RectTransformScript* m_Root;   // null while pooled
    int32_t m_RootHash;                                // 0 while pooled
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.LayoutRebuilder";
};
static_assert(offsetof(LayoutRebuilderScript, m_RootHash) == 24);

// Safe with null or destroyed rects. The layout root found for a rect is
// kept while the hierarchy version stays where it was found.
void MarkLayoutForRebuild(VorlaEngineScripts::RectTransformScript* rect);
// How many times a layout root was searched for rather than taken as kept, for tests.
uint64_t LayoutRootSearches();
// Lays the root out at once, without queueing.
void ForceRebuildLayoutImmediate(VorlaEngineScripts::RectTransformScript* layoutRoot);

// The rect as a rect transform, null for a plain transform or null.
VorlaEngineScripts::RectTransformScript* AsRectTransform(VorlaEngineScripts::TransformScript* transform);
// Fills the pooled List<Component> with the game object's components of the
// interface (a script tag with kScriptClassName) and leaves out behaviours
// that are not active and enabled.
void GetActiveComponents(VorlaEngineScripts::ComponentScript* on, DravikObject* interfaceType, DravikObject* list);
// The list cleared and filled with every component of the type or interface.
void GetComponentsOfType(VorlaEngineScripts::GameObjectScript* gameObject, DravikObject* type, DravikObject* list);
} // namespace UIScripts
