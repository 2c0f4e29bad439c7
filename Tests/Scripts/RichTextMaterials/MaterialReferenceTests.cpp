// Material slots of a text and the registry of named assets, over engine
// materials.
#include "Scripts/RichText/Core/MaterialReference.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
// Shader is registered along with Material, as the tests create engine materials through
// NewMaterial.
void RegisterMaterialClasses()
{
    RegisterClass_Shader();
    RegisterClass_Material();
}

struct InstallRegistration
{
    // The pointer is set while statics are initialised, so it is in place before a test body
    // reaches EnsurePlayerObjectClasses through NewMaterial.
    InstallRegistration() { g_RegisterMorePlayerTestClasses = &RegisterMaterialClasses; }
} s_InstallRegistration;

Material* NewMaterial(const char* name)
{
    EnsurePlayerObjectClasses();
    Material* material = NewPlayerTestObject<Material>();
    material->SetName(name);
    return material;
}
} // namespace

// The array and the lookup carry over from call to call: a new material takes the next free index,
// a known one gets its old index back, and lookup.size() equals the number of slots in use.
TEST(MaterialReference, SlotsAreDenseAndASpriteSlotCopiesSlotZerosFont)
{
    Material* fontMaterial = NewMaterial("Font Material");
    Material* other = NewMaterial("Other");
    SCV_FontAsset font;
    font.material = fontMaterial;
    SCV_SpriteAsset sprite;
    MaterialReference slots[32];
    core::hash_map<int32_t, int32_t> lookup(kMemTempAlloc);

    // A sprite slot first: slot 0 has no font yet, so the copy is null.
    EXPECT_EQ(MaterialReference::AddMaterialReference(other, &sprite, slots, lookup), 0);
    EXPECT_EQ(slots[0].fontAsset, nullptr);
    EXPECT_TRUE(slots[0].isDefaultMaterial);
    EXPECT_FALSE(MaterialReference::Contains(slots, &font));   // stops at slot 0

    EXPECT_EQ(MaterialReference::AddMaterialReference(fontMaterial, &font, slots, lookup), 1);
    EXPECT_EQ(MaterialReference::AddMaterialReference(fontMaterial, &font, slots, lookup), 1);
    EXPECT_EQ(lookup.size(), 2u);
    EXPECT_TRUE(slots[1].isDefaultMaterial);
    // The flag depends on the slot's material being the font's own; other is not fontMaterial, so
    // it is false here.
    EXPECT_EQ(MaterialReference(0, &font, nullptr, other, 0).isDefaultMaterial, false);

    // The 33rd distinct material is the array's index error, never written past it.
    for (int i = 2; i < 32; ++i)
        EXPECT_EQ(MaterialReference::AddMaterialReference(NewMaterial("m"), &font, slots, lookup), i);
    // Slots 0 to 31 are full at this point. The copy lets the end of the test show that the
    // refused add left slot 31 alone.
    const MaterialReference last = slots[31];
    std::string raised;
    try
    {
        MaterialReference::AddMaterialReference(NewMaterial("one too many"), &font, slots, lookup);
    }
    catch (const DravikManagedException& e)
    {
        // A null exception turns into text, so the comparison below fails with a readable value
        // instead of a null dereference.
        raised = e.exception != nullptr ? dravik_class_get_full_name(e.exception->klass) : "(null)";
    }
    EXPECT_EQ(raised, "System.IndexOutOfRangeException");
    // The refused material must not stay in the lookup, or a later add would find an index of 32,
    // past the array.
    EXPECT_EQ(lookup.size(), 32u);
    EXPECT_EQ(slots[31].material, last.material);
}

TEST(MaterialReferenceManager, RegistersOnceByHash)
{
    SCV_FontAsset font;
    font.name = "Registry Font";
    font.material = NewMaterial("Registry Font Material");
    font.AddFaceInfo(FaceInfo());
    font.AddKerningInfo(KerningTable());
    // The material, its name, the face and the kerning table are set before this call, and the
    // hash codes used as keys are read only after it.
    font.ReadFontDefinition();
    MaterialReferenceManager::AddFontAsset(&font);
    MaterialReferenceManager::AddFontAsset(&font);
    SCV_FontAsset* found = nullptr;
    EXPECT_TRUE(MaterialReferenceManager::TryGetFontAsset(font.hashCode, found));
    EXPECT_EQ(found, &font);
    Material* material = nullptr;
    // No call added the material by itself: adding the font also registers its material under
    // materialHashCode.
    EXPECT_TRUE(MaterialReferenceManager::TryGetMaterial(font.materialHashCode, material));
    EXPECT_EQ(material, font.material);
    // material still holds the pointer from the successful lookup, so the null check proves that a
    // miss overwrites the output.
    EXPECT_FALSE(MaterialReferenceManager::TryGetMaterial(12345, material));
    EXPECT_EQ(material, nullptr);
    EXPECT_TRUE(MaterialReferenceManager::instance().Contains(&font));

    SCV_SpriteAsset named, unnamed;
    named.hashCode = 77;
    MaterialReferenceManager::AddSpriteAsset(1001, &named);
    MaterialReferenceManager::AddSpriteAsset(1002, &unnamed);
    EXPECT_EQ(named.hashCode, 77);   // a set hash stays
    EXPECT_EQ(unnamed.hashCode, 1002);   // a zero one is filled
    LogCapture log;
    // Key 1001 was taken by a sprite asset, so sprite assets and font materials share one set of
    // keys.
    EXPECT_FALSE(MaterialReferenceManager::AddFontMaterial(1001, nullptr));   // the key is taken
}

