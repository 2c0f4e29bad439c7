#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"

#include "Runtime/Camera/LightProbes.h"

namespace
{
void RegisterGITestClasses()
{
    RegisterClass_GraphicsSettings();
    RegisterClass_LightProbes();
}

struct InstallRegistration
{
    InstallRegistration() { g_RegisterMorePlayerTestClasses = &RegisterGITestClasses; }
} s_InstallRegistration;
} // namespace
