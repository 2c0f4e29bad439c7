#pragma once
// The whole Metal stand-in: include this where the back end or the shell
// talks to Metal.

#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDepthStencil.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLRenderPipeline.h"
#include "Platform/Metal/MTLSampler.h"
#include "Platform/Metal/MTLTexture.h"
#include "Platform/Metal/MTLTypes.h"
