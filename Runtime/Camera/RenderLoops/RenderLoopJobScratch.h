#pragma once
// A render job's copy of the pass context, holding one reference on the
// frame's render-loop context until the job ran (or, if it never runs, until
// the scratch goes).

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct RenderLoopJobScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit RenderLoopJobScratch(MemLabelId label) : ArgScratch(label), pass(label) {}
    ~RenderLoopJobScratch() override { ReleaseContext(); }
    void ThreadedCleanup() override
    {
        ReleaseContext();
        ArgScratch::ThreadedCleanup();
    }
    void ReleaseContext()
    {
        if (context != nullptr)
            context->Release();
        context = nullptr;
    }

    ShaderPassContext pass;
    RenderLoopContext* context = nullptr;
};
