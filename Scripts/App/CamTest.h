#pragma once
// CamTest: a test screen for the photo screen's services. Its capture hides
// two objects, reads the drawn frame into a new texture, writes it as a PNG
// into the persistent folder and saves it to the photo library; its load
// reads that PNG back through a legacy download and shows it as the sprite
// of an image. Both are coroutines of the screen. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikArray;
struct DravikClassDefinition;

namespace UIScripts
{
struct ImageScript;
}
namespace VorlaEngineScripts
{
struct Texture2DScript;
}

namespace App
{
struct CamTestScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    VorlaEngineScripts::BehaviourScript* previewBehaviour;
    UIScripts::ImageScript* loadedImage;
    DravikArray* captureHidden;   // GameObject[]: the first two hide during a capture
    DravikArray* loadHidden;      // GameObject[]: the first three hide on loading back
    static constexpr const char* kScriptClassName = "CamTest";
};

void CamTestScreenShot(CamTestScript* self);
void CamTestReadScreenShot(CamTestScript* self);
// Encodes the texture as PNG into "<persistent folder>/<name>.png", created
// or replaced; the runtime's errors are raised to the caller.
void CamTestSaveTextureToFile(VorlaEngineScripts::Texture2DScript* texture, DravikString* name);

std::span<const DravikClassDefinition> GetCamTestScriptClasses();
} // namespace App
