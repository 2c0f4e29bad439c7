/*
 * Keeps one process-wide copy of the camera hook table; setting it replaces all members at once,
 * and the two query wrappers test their member first, so they return null until it is installed.
 */
#include "Runtime/Shaders/CameraQueries.h"

namespace
{
CameraQueryHooks s_CameraQueries = {};
}

void SetCameraQueryHooks(const CameraQueryHooks& hooks)
{
    s_CameraQueries = hooks;
}

const CameraQueryHooks& GetCameraQueryHooks()
{
    return s_CameraQueries;
}

Camera* GetCurrentCameraPtr()
{
    return s_CameraQueries.getCurrentCamera != nullptr ? s_CameraQueries.getCurrentCamera() : nullptr;
}

Material* GetRenderPipelineDefaultMaterial()
{
    return s_CameraQueries.getRenderPipelineDefaultMaterial != nullptr ? s_CameraQueries.getRenderPipelineDefaultMaterial()
                                                                       : nullptr;
}
