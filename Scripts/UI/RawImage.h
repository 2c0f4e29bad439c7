#pragma once
// RawImage: the UI graphic that shows any texture (a render texture, a
// camera picture, one loaded at run time) as one quad over its rectangle,
// with a chosen part of the texture's UV space. Main thread.

#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Image.h"

namespace UIScripts
{
struct RawImageScript
{
    ImageBaseScript base;
    VorlaEngineScripts::ObjectScript* m_Texture;   // a Texture
    VorlaEngineScripts::RectScript m_UVRect;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.RawImage";
};

// The same texture again (engine equality) changes nothing.
void RawImageSetTexture(RawImageScript* image, VorlaEngineScripts::ObjectScript* texture);
// Compared exactly.
void RawImageSetUVRect(RawImageScript* image, VorlaEngineScripts::RectScript rect);
VorlaEngineScripts::ObjectScript* RawImageMainTexture(RawImageScript* image);
void RawImageSetNativeSize(RawImageScript* image);
void RawImagePopulateMesh(RawImageScript* image, VertexHelperScript* vh);
} // namespace UIScripts
