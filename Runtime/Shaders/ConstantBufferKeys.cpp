/*
 * Packs a buffer's byte size and its name's id into one 64-bit key and stores these keys in the
 * constant-buffer records at start-up.
 */
#include "Runtime/Shaders/ConstantBufferKeys.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Has to run after the property-name registry starts: before that, MakeKey's temporary name would
// only be queued by address and its index read as -1.
RegisterRuntimeInitializeAndCleanup s_CBKeysRegistration(&InitializeGlobalCBKeys, nullptr, 1);

CbKey MakeKey(const char* name, uint32_t size)
{
    // Size 16 and id 5 give 0x0000001000000005; the uint32_t cast stops a negative id from
    // spreading into the size half.
    return (uint64_t(size) << 32) | uint32_t(Lumaq::FastPropertyName(name).index);
}
} // namespace

void InitializeGlobalCBKeys(void*)
{
    typedef StereoGlobalsConstantBuffer Globals;
    typedef StereoEyeIndexConstantBuffer EyeIndex;
    typedef StereoEyeIndicesConstantBuffer EyeIndices;
    Globals::kCbKey = MakeKey(Globals::kName, Globals::kSize);
    Globals::kInternalStereoCbKey = MakeKey(Globals::kInternalName, Globals::kSize);
    EyeIndex::kCbKey = MakeKey(EyeIndex::kName, EyeIndex::kSize);
    EyeIndex::kInternalStereoCbKeys[0] = MakeKey(EyeIndex::kInternalNames[0], EyeIndex::kSize);
    EyeIndex::kInternalStereoCbKeys[1] = MakeKey(EyeIndex::kInternalNames[1], EyeIndex::kSize);
    EyeIndices::kCbKey = MakeKey(EyeIndices::kName, EyeIndices::kSize);
    EyeIndices::kInternalStereoCbKey = MakeKey(EyeIndices::kInternalName, EyeIndices::kSize);
    DrawCallInfoConstantBuffer::kCbKey = MakeKey(DrawCallInfoConstantBuffer::kName, DrawCallInfoConstantBuffer::kSize);
}
