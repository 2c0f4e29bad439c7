#pragma once
// How animation curves reach a renderer: material slots (object-reference
// curves on "m_Materials.Array.data[i]"), material properties (float curves
// on "material.<name>[.<component>]", written into the renderer's own
// property sheet) and the receive-shadows flag. The bindings are handed to
// the animation module at class start-up only when that module is present.
// Main thread.

#include "Runtime/Core/String.h"

#include <cstdint>

class Renderer;

// Material-property attribute: bits 0-27 the property name (its 28-bit hash
// before binding, its name index after), bits 28-29 the component, bits 30-31
// the kind.
enum MaterialPropertyKind : uint32_t
{
    kMaterialPropertyVector = 0,
    kMaterialPropertyColor = 1,
    kMaterialPropertyFloat = 2,
};
inline uint32_t MaterialPropertyKindOf(uint32_t attribute) { return attribute >> 30; }
inline int MaterialPropertyComponentOf(uint32_t attribute) { return int((attribute >> 28) & 3); }
inline uint32_t MaterialPropertyNameOf(uint32_t attribute) { return attribute & 0x0FFFFFFFu; }

namespace RendererAnimationBinding
{
// Material slots: the index in "m_Materials.Array.data[index]" (not -1), only
// for object-reference curves.
bool GenerateMaterialSlotBinding(const core::string& path, bool isPPtrCurve, uint32_t& attribute);
int32_t GetMaterialSlotValue(const Renderer& renderer, uint32_t attribute);
// Only into an existing slot.
void SetMaterialSlotValue(Renderer& renderer, uint32_t attribute, int32_t materialInstanceID);

// Material properties: false for paths that do not name one.
bool GenerateMaterialPropertyBinding(const core::string& path, bool isPPtrCurve, uint32_t& attribute);
// The generated attribute with the name's index in place of its hash.
uint32_t BindMaterialProperty(uint32_t generated);
void SetMaterialPropertyValue(Renderer& renderer, uint32_t bound, float value);
float GetMaterialPropertyValue(Renderer& renderer, uint32_t bound);

// "m_ReceiveShadows": set exactly when the value is outside [-0.001, 0.001].
void SetReceiveShadowsValue(Renderer& renderer, float value);
float GetReceiveShadowsValue(const Renderer& renderer);
} // namespace RendererAnimationBinding

// The custom binding numbers the renderer registers.
enum
{
    kRendererMaterialSlotBinding = 21,
    kRendererMaterialPropertyBinding = 22,
    kRendererPropertyBinding = 26,
};

// Class start-up and clean-up of the bindings; nothing without the animation module.
void InitializeRendererAnimationBindingInterface();
void CleanupRendererAnimationBindingInterface();
