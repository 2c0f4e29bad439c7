#pragma once
// The photo screen and the plain camera preview. PhoneCamera fills a raw
// image with the phone's back camera (the last back-facing one listed),
// keeping it in proportion through an aspect ratio fitter and upright
// (turned by the camera's reported angle, flipped when it reports its frames
// mirrored). PhotoManager does the same on its own fields, draws the chosen
// meter's readings with the date and time over it, and captures the whole
// screen, without its first two captureHidden objects and with the shutter,
// into the photo library as "<header>.png". Main thread.

#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/PhotoOverlay.h"

#include <span>
#include <string>
#include <vector>

struct DravikArray;
struct DravikClassDefinition;

namespace App
{
// The camera fields both components share, in their order.
struct CameraPreview
{
    bool cameraReady;
    DravikObject* cameraTexture;   // WebCamTexture
    DravikObject* previewImage;    // RawImage
    DravikObject* previewFitter;   // AspectRatioFitter
};

struct PhoneCameraScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    CameraPreview camera;
    static constexpr const char* kScriptClassName = "PhoneCamera";
};

struct PhotoManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikObject* shutterSound;   // AudioSource
    DravikObject* shutterClip;    // AudioClip
    LabelScript* overlayText;
    DravikArray* captureHidden;   // GameObject[]
    CameraPreview camera;
    DravikString* deviceId;   // written by AppManager.Choose
    static constexpr const char* kScriptClassName = "PhotoManager";
};

void PhoneCameraAwake(PhoneCameraScript* self);
void PhoneCameraUpdate(PhoneCameraScript* self);
void PhotoManagerAwake(PhotoManagerScript* self);
void PhotoManagerUpdate(PhotoManagerScript* self);
// Starts the capture coroutine.
void PhotoManagerScreenShot(PhotoManagerScript* self);

// The date-time header now: year, month, day (the short date's parts 2, 0,
// 1) and the long time, joined by the photo separator.
std::string PhotoHeader();

std::span<const DravikClassDefinition> GetPhotoScreenScriptClasses();
} // namespace App
