#include "Runtime/Shaders/ConstantBufferKeys.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

CbKey StereoGlobalsConstantBuffer::kCbKey = 0;
CbKey StereoGlobalsConstantBuffer::kInternalStereoCbKey = 0;
CbKey StereoEyeIndexConstantBuffer::kCbKey = 0;
CbKey StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[2] = {0, 0};
CbKey StereoEyeIndicesConstantBuffer::kCbKey = 0;
CbKey StereoEyeIndicesConstantBuffer::kInternalStereoCbKey = 0;
CbKey DrawCallInfoConstantBuffer::kCbKey = 0;

namespace
{
RegisterRuntimeInitializeAndCleanup s_CBKeysRegistration(&InitializeGlobalCBKeys, nullptr, 1);

CbKey MakeKey(const char* name, uint32_t size)
{
    return (uint64_t(size) << 32) | uint32_t(Lumaq::FastPropertyName(name).index);
}
} // namespace

void InitializeGlobalCBKeys(void*)
{
    StereoGlobalsConstantBuffer::kCbKey = MakeKey("VorlaStereoGlobals", 1088);
    StereoGlobalsConstantBuffer::kInternalStereoCbKey = MakeKey("VorlaStereoGlobals_LeftRight", 1088);
    StereoEyeIndexConstantBuffer::kCbKey = MakeKey("VorlaStereoEyeIndex", 16);
    StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[0] = MakeKey("VorlaEyeIndex_Left", 16);
    StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[1] = MakeKey("VorlaEyeIndex_Right", 16);
    StereoEyeIndicesConstantBuffer::kCbKey = MakeKey("VorlaStereoEyeIndices", 32);
    StereoEyeIndicesConstantBuffer::kInternalStereoCbKey = MakeKey("VorlaStereoEyeIndices_LeftRight", 32);
    DrawCallInfoConstantBuffer::kCbKey = MakeKey("VorlaDrawCallInfo", 16);
}
