#include "Classes/ShellContextGLES.h"

#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

namespace
{
eagl::EAGLContext* s_ContextEAGL = nullptr;

bool Create(int)
{
    s_ContextEAGL = VorlaGetDataContextEAGL();
    if (s_ContextEAGL != nullptr)
        eagl::EAGLContext::SetCurrentContext(s_ContextEAGL);
    return s_ContextEAGL != nullptr;
}

void Acquire()
{
    if (s_ContextEAGL == nullptr)
        s_ContextEAGL = VorlaGetDataContextEAGL();
    eagl::EAGLContext::SetCurrentContext(s_ContextEAGL);
}

void Release()
{
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
} // namespace

void InstallContextGLES()
{
    ContextGLESHooks hooks = GetContextGLESHooks();
    hooks.create = &Create;
    hooks.acquire = &Acquire;
    hooks.release = &Release;
    SetContextGLESHooks(hooks);
}
