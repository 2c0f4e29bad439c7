#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"

ResourceImage::ResourceImage(const core::string& path) : m_Data(nullptr), m_Size(0)
{
    int64_t length = ::GetFileLength(path);
    m_Size = length > 0 ? static_cast<size_t>(length) : 0;
    m_Data = static_cast<uint8_t*>(VORLA_MALLOC(kMemResource, m_Size > 0 ? m_Size : 1));
    if (!ReadFromFile(path, m_Data, 0, m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    VORLA_FREE(kMemResource, m_Data);
}

void ResourceImageGroup::AddResourceImage(int slot, const core::string& path)
{
    if (resourceImages[slot] != nullptr)
        VORLA_DELETE(resourceImages[slot], kMemResource);
    resourceImages[slot] = VORLA_NEW(ResourceImage, kMemResource)(path);
}

void ResourceImageGroup::Clear()
{
    for (ResourceImage*& image : resourceImages)
    {
        if (image != nullptr)
            VORLA_DELETE(image, kMemResource);
        image = nullptr;
    }
}
