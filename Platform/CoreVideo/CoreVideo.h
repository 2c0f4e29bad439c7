#pragma once
// The whole CoreVideo stand-in.

#include "Platform/CoreVideo/CMSampleBuffer.h"
#include "Platform/CoreVideo/CVBase.h"
#include "Platform/CoreVideo/CVMetalTextureCache.h"
#include "Platform/CoreVideo/CVOpenGLESTextureCache.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
