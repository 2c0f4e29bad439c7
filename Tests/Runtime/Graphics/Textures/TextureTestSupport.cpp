/*
 * Sets up the type system and a recording graphics device for texture tests, and builds textures
 * with predictable pixels. Class registration runs once per process, while the device hooks and
 * capabilities are set up and put back around each test. The fixture's set-up has to run before a
 * texture is made, since it registers the types that object creation looks up. Textures made here
 * belong to the caller, who hands them to DestroyTexture.
 */
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace texturetests
{
// Only the first call has an effect: a registerMore passed by a later call is never run.
void EnsureTextureClasses(void (*registerMore)())
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work starts, so a nested call from registerMore returns at once instead of
    // registering twice.
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_CubemapArray();
    RegisterClass_Texture2DArray();
    RegisterClass_Texture3D();
    RegisterClass_RenderTexture();
    RegisterClass_LowerResBlitTexture();
    RegisterClass_CustomRenderTexture();
    if (registerMore != nullptr)
        registerMore();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
}

void TextureDeviceTest::SetUp()
{
    EnsureTextureClasses();
    // As graphics start-up makes it.
    ShaderPassContextInitialize();
    m_Hooks.Install(&NewRecordingDevice<TextureRecordingDevice>);
    // Copied before the overrides below, and before the assertion that can leave SetUp early,
    // because TearDown still runs then and writes this copy back.
    m_SavedCaps = GetGraphicsCaps();
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npotTextureSupport = 2;
    caps.maxTextureSize = 4096;
    caps.usesImmutableTextureStorage = true;
    caps.hasMirrorOnce = true;
    caps.hasHalfTextureFilter = true;
    caps.hasFloatTextureFilter = true;
}

void TextureDeviceTest::TearDown()
{
    // These limits are static, so they go back to fixed values here rather than to saved ones.
    Texture::SetMasterTextureLimit(0, false);
    Texture::SetAnisoLimit(Texture::kAnisotropicEnable);
    m_Hooks.Restore();
    GetGraphicsCaps() = m_SavedCaps;
}

Texture2D* NewTexture2D(const char* name)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetName(name);
    return texture;
}

void DestroyTexture(Texture* texture)
{
    DestroySingleObject(texture);
}

Texture2D* NewGradientTexture(int width, int height, Texture2D::EInitFlags flags, int mipCount, int imageCount)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, flags, imageCount, mipCount, 0, kTexDim2D));
    const SharedTextureData& data = *texture->GetTextureData();
    for (int image = 0; image < imageCount; ++image)
    {
        // Images lie back to back, GetImageSize() bytes apart.
        uint8_t* bytes = const_cast<uint8_t*>(data.GetData()) + size_t(image) * size_t(data.GetImageSize());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Rows are tightly packed at 4 bytes a pixel: with width 8, pixel (3, 2) starts at
                // (2 * 8 + 3) * 4 = 76.
                uint8_t* pixel = bytes + (size_t(y) * size_t(width) + size_t(x)) * 4;
                // The cast keeps the low 8 bits, so column 256 reads 0 again and coordinates are
                // unique only up to 255.
                pixel[0] = uint8_t(x);
                pixel[1] = uint8_t(y);
                pixel[2] = uint8_t(40 + image);
                pixel[3] = 255;
            }
    }
    return texture;
}
} // namespace texturetests
