#pragma once
// What materials ask of procedural materials, which live above this
// library: the procedural unit installs it at start-up. Null members do
// nothing. Main thread.

class Material;

struct ProceduralMaterialHooks
{
    // A procedural material's own copy for a renderer; null for any other material.
    Material* (*cloneProceduralMaterial)(Material& material);
};
void SetProceduralMaterialHooks(const ProceduralMaterialHooks& hooks);
const ProceduralMaterialHooks& GetProceduralMaterialHooks();
