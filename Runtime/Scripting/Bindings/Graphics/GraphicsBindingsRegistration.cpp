#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void RegisterGraphicsBindings()
{
    RegisterCameraBindings();
    RegisterMaterialBindings();
    RegisterMeshBindings();
    RegisterRendererBindings();
    RegisterTextureBindings();
    RegisterSpriteBindings();
    RegisterGraphicsObjectBindings();
    RegisterJavaBridgeBindings();
    RegisterWebRequestBindings();
}

// Enters the calls into the list of all internal calls before the runtime
// starts; kept linked by the library's link options.
void AddGraphicsInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterGraphicsBindings);
}

namespace
{
RegisterRuntimeInitializeAndCleanup s_Registration(&AddGraphicsInternalCalls, nullptr, 0);
}
