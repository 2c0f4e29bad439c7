/*
 * Creates and destroys the keyword and tag registries through one ordered registration, and
 * separately tracks whether the layer is initialised.
 */
#include "Runtime/Shaders/ShaderLayerStartup.h"

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
bool s_LumaqInitialized = false;
RegisterRuntimeInitializeAndCleanup s_LumaqRegistration(&Lumaq::StaticInitializeLumaq, &Lumaq::StaticDestroyLumaq, -1);
} // namespace

namespace Lumaq
{
int32_t g_GlobalMaximumShaderLOD = 2147483647;

void StaticInitializeLumaq(void*)
{
    keywords::Initialize();
    shadertag::Initialize();
}

void StaticDestroyLumaq(void*)
{
    keywords::Cleanup();
    shadertag::Cleanup();
}

void InitLumaq()
{
    // A repeated call leaves the current LOD limit alone; only after CleanupLumaq does the next
    // call reset it.
    if (s_LumaqInitialized)
        return;
    s_LumaqInitialized = true;
    g_GlobalMaximumShaderLOD = 2147483647;
}

void CleanupLumaq()
{
    s_LumaqInitialized = false;
}
} // namespace Lumaq
