#pragma once
// The native side of the script class's material properties.

class Material;
class Renderer;

namespace RendererScripting
{
// The renderer's own copy of slot 0's material, made on first use.
Material* GetMaterial(Renderer* renderer);
// Slot 0's material as stored; null without slots.
Material* GetSharedMaterial(Renderer* renderer);
// At least one slot; slot 0 = the material (null empties it).
void SetMaterial(Renderer* renderer, Material* material);
} // namespace RendererScripting
