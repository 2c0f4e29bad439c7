/*
 * Gives each distinct material one slot in a caller-owned array, and keeps process-wide maps from
 * hashes to shared assets. Both AddMaterialReference overloads go through Slot, which finds or
 * allots an index in the caller's lookup, and they fill the array element only when that index is
 * new. The array and the lookup therefore belong together and have to be reset together. The
 * manager's static calls work on the one object from instance(), and adding a font or sprite asset
 * registers its material as well. Pointers are stored as given and nothing here deletes them.
 */
#include "Scripts/RichText/Core/MaterialReference.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"

#include <string>

namespace Scrivo
{
namespace
{
int32_t InstanceIDOf(const Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}

// Compares instance IDs, so true means the font's own material and not a copy with equal
// properties. The null tests keep two missing materials, which both map to ID 0, from counting as
// a match.
bool IsFontMaterial(const Material* material, const SCV_FontAsset* fontAsset)
{
    return fontAsset != nullptr && material != nullptr && fontAsset->material != nullptr &&
           InstanceIDOf(material) == InstanceIDOf(fontAsset->material);
}

// The slot index for the material; -1 for a null material.
int32_t Slot(Material* material, std::span<MaterialReference> references, core::hash_map<int32_t, int32_t>& lookup, bool& isNew)
{
    isNew = false;
    if (material == nullptr)
    {
        ErrorString("A material reference needs a material.");
        return -1;
    }
    const int32_t id = material->GetInstanceID();
    auto it = lookup.find(id);
    if (it != lookup.end())
        return it->second;
    // The next index is the number of IDs entered so far, so single entries must not be erased
    // from the lookup: the smaller size would name a slot already in use. From an empty lookup,
    // materials A, B, A get slots 0, 1 and 0; with a two-slot array a third distinct material gets
    // index 2 and raises.
    const int32_t index = static_cast<int32_t>(lookup.size());
    // A slot past the caller's array is the array's own index error; raised
    // before the ID is entered, so the lookup never names a slot that is not there.
    if (static_cast<size_t>(index) >= references.size())
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    lookup.insert(id, index);
    isNew = true;
    return index;
}
} // namespace

MaterialReference::MaterialReference(int32_t slot, SCV_FontAsset* font, SCV_SpriteAsset* sprite, Material* mat, float pad)
    : index(slot), fontAsset(font), spriteAsset(sprite), material(mat), isDefaultMaterial(IsFontMaterial(mat, font)), padding(pad)
{
}

bool MaterialReference::Contains(std::span<const MaterialReference> references, const SCV_FontAsset* fontAsset)
{
    if (fontAsset == nullptr)
        return false;
    // Relies on slots being filled from the front without gaps, since whatever follows the first
    // fontless slot is taken as unused.
    for (const MaterialReference& reference : references)
    {
        if (reference.fontAsset == nullptr)
            return false;
        if (reference.fontAsset->GetInstanceID() == fontAsset->GetInstanceID())
            return true;
    }
    return false;
}

// The material alone is the key: asking again with another font asset returns the existing slot
// and leaves its font asset as it was. A null material comes back as -1 with isNew false, so it
// returns before the array is indexed.
int32_t MaterialReference::AddMaterialReference(Material* material, SCV_FontAsset* fontAsset, std::span<MaterialReference> references,
                                                core::hash_map<int32_t, int32_t>& lookup)
{
    bool isNew = false;
    const int32_t index = Slot(material, references, lookup, isNew);
    if (!isNew)
        return index;
    MaterialReference& slot = references[static_cast<size_t>(index)];
    slot.index = index;
    slot.fontAsset = fontAsset;
    slot.spriteAsset = nullptr;
    slot.material = material;
    slot.isDefaultMaterial = IsFontMaterial(material, fontAsset);
    // The count starts at zero even for the use that created the slot. Padding and the fallback
    // fields are not touched and keep what the element held.
    slot.referenceCount = 0;
    return index;
}

int32_t MaterialReference::AddMaterialReference(Material* material, SCV_SpriteAsset* spriteAsset, std::span<MaterialReference> references,
                                                core::hash_map<int32_t, int32_t>& lookup)
{
    bool isNew = false;
    const int32_t index = Slot(material, references, lookup, isNew);
    if (!isNew)
        return index;
    MaterialReference& slot = references[static_cast<size_t>(index)];
    slot.index = index;
    // A sprite slot takes over slot 0's font asset, because Contains would end its scan at a slot
    // without one. Slot has checked the index against the array size, so element 0 exists.
    slot.fontAsset = references[0].fontAsset;
    slot.spriteAsset = spriteAsset;
    slot.material = material;
    slot.isDefaultMaterial = true;
    slot.referenceCount = 0;
    return index;
}

MaterialReferenceManager& MaterialReferenceManager::instance()
{
    static MaterialReferenceManager manager;
    return manager;
}

bool MaterialReferenceManager::AddMaterial(int32_t hash, Material* material)
{
    if (!m_FontMaterialReferenceLookup.insert(hash, material).second)
    {
        ErrorString(("A material is registered under the hash " + std::to_string(hash) + " already.").c_str());
        return false;
    }
    return true;
}

void MaterialReferenceManager::AddFontAsset(SCV_FontAsset* fontAsset)
{
    MaterialReferenceManager& self = instance();
    // The insert doubles as the once-only guard: a repeated hash returns here, before AddMaterial
    // could log an error. If only the material's hash is taken, the font asset stays registered
    // and the material is refused.
    if (fontAsset == nullptr || !self.m_FontAssetReferenceLookup.insert(fontAsset->hashCode, fontAsset).second)
        return;
    self.AddMaterial(fontAsset->materialHashCode, fontAsset->material);
}

void MaterialReferenceManager::AddSpriteAsset(SCV_SpriteAsset* spriteAsset)
{
    MaterialReferenceManager& self = instance();
    if (spriteAsset == nullptr || !self.m_SpriteAssetReferenceLookup.insert(spriteAsset->hashCode, spriteAsset).second)
        return;
    // The asset's own hash is the material key too. Font and sprite materials share one map, so a
    // hash used by either kind blocks the other.
    self.AddMaterial(spriteAsset->hashCode, spriteAsset->material);
}

void MaterialReferenceManager::AddSpriteAsset(int32_t hash, SCV_SpriteAsset* spriteAsset)
{
    MaterialReferenceManager& self = instance();
    if (spriteAsset == nullptr)
        return;
    if (self.m_SpriteAssetReferenceLookup.insert(hash, spriteAsset).second)
        self.AddMaterial(hash, spriteAsset->material);
    // Only an asset without a hash takes this one over. An asset that has a hash keeps it, even
    // when it is registered here under a different key.
    if (spriteAsset->hashCode == 0)
        spriteAsset->hashCode = hash;
}

bool MaterialReferenceManager::AddFontMaterial(int32_t hash, Material* material)
{
    return instance().AddMaterial(hash, material);
}

void MaterialReferenceManager::AddColorGradientPreset(int32_t hash, SCV_ColorGradient* preset)
{
    instance().m_ColorGradientReferenceLookup.insert(hash, preset);
}

void MaterialReferenceManager::RemoveColorGradientPreset(const SCV_ColorGradient* preset)
{
    auto& lookup = instance().m_ColorGradientReferenceLookup;
    // Walks the whole map because one preset can sit under several hashes. erase returns the next
    // iterator, so the loop advances by itself only when nothing was removed.
    for (auto it = lookup.begin(); it != lookup.end();)
    {
        if (it->second == preset)
            it = lookup.erase(it);
        else
            ++it;
    }
}

namespace
{
// The output is cleared first, so a miss yields null and not the caller's old value. True means
// that the key is present; the pointer can still be null, as materials and presets are stored
// without a null check.
template<class T>
bool TryGet(const core::hash_map<int32_t, T*>& map, int32_t hash, T*& value)
{
    value = nullptr;
    auto it = map.find(hash);
    if (it == map.end())
        return false;
    value = it->second;
    return true;
}
} // namespace

bool MaterialReferenceManager::TryGetFontAsset(int32_t hash, SCV_FontAsset*& fontAsset)
{
    return TryGet(instance().m_FontAssetReferenceLookup, hash, fontAsset);
}

bool MaterialReferenceManager::TryGetSpriteAsset(int32_t hash, SCV_SpriteAsset*& spriteAsset)
{
    return TryGet(instance().m_SpriteAssetReferenceLookup, hash, spriteAsset);
}

bool MaterialReferenceManager::TryGetColorGradientPreset(int32_t hash, SCV_ColorGradient*& preset)
{
    return TryGet(instance().m_ColorGradientReferenceLookup, hash, preset);
}

bool MaterialReferenceManager::TryGetMaterial(int32_t hash, Material*& material)
{
    return TryGet(instance().m_FontMaterialReferenceLookup, hash, material);
}

// Tests the hash and not the pointer, so a different asset registered under the same hash also
// gives true.
bool MaterialReferenceManager::Contains(const SCV_FontAsset* fontAsset) const
{
    return fontAsset != nullptr && m_FontAssetReferenceLookup.count(fontAsset->hashCode) != 0;
}

bool MaterialReferenceManager::Contains(const SCV_SpriteAsset* spriteAsset) const
{
    return spriteAsset != nullptr && m_SpriteAssetReferenceLookup.count(spriteAsset->hashCode) != 0;
}
} // namespace Scrivo
