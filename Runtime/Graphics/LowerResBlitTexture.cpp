#include "Runtime/Graphics/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

LowerResBlitTexture::~LowerResBlitTexture()
{
    ThreadedCleanup();
}

// The shell mapped the ID to a surface it owns: only the mapping goes.
void LowerResBlitTexture::MainThreadCleanup()
{
    if (TextureIdMap::IsInitialized())
        TextureIdMap::RemoveTexture(GetTextureID());
    Super::MainThreadCleanup();
}

VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(LowerResBlitTexture, 1480428607, "", kNoClassCallbacks, s_Attributes)
