#pragma once
// A side file of a serialized file read whole into memory, and the three slots a file has.

#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

class ResourceImage
{
public:
    // Reads the whole file under the resource label; a short read is logged and the buffer kept.
    explicit ResourceImage(const core::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

enum ResourceImageKind
{
    kResourceImageGPU = 0, // "resG"
    kResourceImageData = 1, // "res"
    kResourceImageStreamed = 2, // "resS", never filled by the player
    kResourceImageCount = 3,
};

// The slots are owned by the serialized file that made them.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};

    void AddResourceImage(int slot, const core::string& path);
    void Clear();
};
