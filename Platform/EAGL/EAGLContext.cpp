#include "Platform/EAGL/EAGLContext.h"

namespace eagl
{
namespace
{
const unsigned kDefaultSupport = (1u << kEAGLRenderingAPIOpenGLES2) | (1u << kEAGLRenderingAPIOpenGLES3);
unsigned s_Supported = kDefaultSupport;
int s_Requests = 0;
thread_local EAGLContext* t_Current = nullptr;
} // namespace

EAGLContext::EAGLContext(EAGLRenderingAPI api)
    : m_API(api)
{
}

EAGLContext::~EAGLContext()
{
    if (t_Current == this)
        t_Current = nullptr;
}

EAGLContext* EAGLContext::InitWithAPI(EAGLRenderingAPI api)
{
    ++s_Requests;
    if (!IsAPISupported(api))
        return nullptr;
    return new EAGLContext(api);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    t_Current = context;
    return true;
}

EAGLContext* EAGLContext::GetCurrentContext()
{
    return t_Current;
}

void SetAPISupported(EAGLRenderingAPI api, bool supported)
{
    const unsigned bit = 1u << api;
    s_Supported = supported ? (s_Supported | bit) : (s_Supported & ~bit);
}

bool IsAPISupported(EAGLRenderingAPI api)
{
    return api >= kEAGLRenderingAPIOpenGLES1 && api <= kEAGLRenderingAPIOpenGLES3 && (s_Supported & (1u << api)) != 0;
}

void ResetAPISupport()
{
    s_Supported = kDefaultSupport;
    s_Requests = 0;
}

int GetContextRequestCount()
{
    return s_Requests;
}
} // namespace eagl
