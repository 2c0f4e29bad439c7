#pragma once
// The material slots of a rich text, and the process-wide registry through
// which tag values find font assets, sprite assets, materials and colour
// gradients by name hash, so each is loaded at most once. Main thread.

#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Core/SpriteAsset.h"

#include <span>

class Material;

namespace Scrivo
{
struct MaterialReference
{
    int32_t index = 0;
    SCV_FontAsset* fontAsset = nullptr;
    SCV_SpriteAsset* spriteAsset = nullptr;
    Material* material = nullptr;
    bool isDefaultMaterial = false;
    bool isFallbackMaterial = false;
    Material* fallbackMaterial = nullptr;
    float padding = 0;
    int32_t referenceCount = 0;

    MaterialReference() = default;
    MaterialReference(int32_t index, SCV_FontAsset* fontAsset, SCV_SpriteAsset* spriteAsset, Material* material, float padding);

    // Scans from slot 0 and stops at the first slot without a font asset.
    static bool Contains(std::span<const MaterialReference> references, const SCV_FontAsset* fontAsset);
    // The material's slot; a new one is the lookup's next index. A slot past
    // the array's end raises IndexOutOfRangeException, never written.
    static int32_t AddMaterialReference(Material* material, SCV_FontAsset* fontAsset, std::span<MaterialReference> references,
                                        core::hash_map<int32_t, int32_t>& lookup);
    static int32_t AddMaterialReference(Material* material, SCV_SpriteAsset* spriteAsset, std::span<MaterialReference> references,
                                        core::hash_map<int32_t, int32_t>& lookup);
};

class MaterialReferenceManager
{
public:
    static MaterialReferenceManager& instance();

    static void AddFontAsset(SCV_FontAsset* fontAsset);
    static void AddSpriteAsset(SCV_SpriteAsset* spriteAsset);
    static void AddSpriteAsset(int32_t hash, SCV_SpriteAsset* spriteAsset);
    // False (and nothing stored) when the hash is present already.
    static bool AddFontMaterial(int32_t hash, Material* material);
    static void AddColorGradientPreset(int32_t hash, SCV_ColorGradient* preset);
    // Forgets every key of a preset that is going away.
    static void RemoveColorGradientPreset(const SCV_ColorGradient* preset);

    static bool TryGetFontAsset(int32_t hash, SCV_FontAsset*& fontAsset);
    static bool TryGetSpriteAsset(int32_t hash, SCV_SpriteAsset*& spriteAsset);
    static bool TryGetColorGradientPreset(int32_t hash, SCV_ColorGradient*& preset);
    static bool TryGetMaterial(int32_t hash, Material*& material);

    bool Contains(const SCV_FontAsset* fontAsset) const;
    bool Contains(const SCV_SpriteAsset* spriteAsset) const;

private:
    // A material key is accepted once; a second add logs and keeps the first.
    bool AddMaterial(int32_t hash, Material* material);

    core::hash_map<int32_t, Material*> m_FontMaterialReferenceLookup{kMemRichText};
    core::hash_map<int32_t, SCV_FontAsset*> m_FontAssetReferenceLookup{kMemRichText};
    core::hash_map<int32_t, SCV_SpriteAsset*> m_SpriteAssetReferenceLookup{kMemRichText};
    core::hash_map<int32_t, SCV_ColorGradient*> m_ColorGradientReferenceLookup{kMemRichText};
};
} // namespace Scrivo
