#pragma once
// The shell's camera capture: one controller per camera texture, built on the
// capture stand-in (device input, video-data output, session, preset and
// frame-rate choice), turning each frame into a texture through
// CMVideoSampling and handing it to the engine; the C functions the camera
// texture calls; the permission query and the completion of an
// authorisation request. Main thread only: frames arrive on the main queue.

#include "Classes/CVTextureCache.h"
#include "Platform/AVFoundation/AVCaptureSession.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AsyncOperation;

class CameraCaptureController : public avfoundation::AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    CameraCaptureController() = default;
    ~CameraCaptureController() override;
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    bool initCapture(const std::shared_ptr<avfoundation::AVCaptureDevice>& device, int width, int height, float fps);
    void start();
    void pause();
    void stop();
    // Only the width counts; the high preset after an assertion when none fits.
    std::string pickPresetFromWidth(int width, int height);
    // Null without an active format; the first range after an assertion when
    // the format has none.
    std::shared_ptr<avfoundation::AVFrameRateRange> pickFrameRateRange(float fps);

    void captureOutputDidOutputSampleBuffer(avfoundation::AVCaptureOutput* output,
                                            avfoundation::CMSampleBufferRef sampleBuffer,
                                            avfoundation::AVCaptureConnection* connection) override;

    const std::shared_ptr<avfoundation::AVCaptureDevice>& captureDevice() const { return _captureDevice; }
    const std::shared_ptr<avfoundation::AVCaptureSession>& captureSession() const { return _captureSession; }
    const std::shared_ptr<avfoundation::AVCaptureDeviceInput>& captureInput() const { return _captureInput; }
    const std::shared_ptr<avfoundation::AVCaptureVideoDataOutput>& captureOutput() const { return _captureOutput; }

    std::shared_ptr<avfoundation::AVCaptureDevice> _captureDevice;
    std::shared_ptr<avfoundation::AVCaptureSession> _captureSession;
    std::shared_ptr<avfoundation::AVCaptureDeviceInput> _captureInput;
    std::shared_ptr<avfoundation::AVCaptureVideoDataOutput> _captureOutput;
    CMVideoSampling _cmVideoSampling = {};
    void* _userData = nullptr;
    size_t _width = 0;
    size_t _height = 0;
};

extern "C" {
typedef void (*VorlaVideoCaptureDeviceCallback)(void* userData, const char* name, int isFrontFacing);
// Once per video capture device, in the platform's order.
void VorlaEnumVideoCaptureDevices(void* userData, VorlaVideoCaptureDeviceCallback callback);
// The controller (owned by the caller until VorlaStopCameraCapture) or null.
void* VorlaInitCameraCapture(int deviceIndex, int width, int height, int fps, void* userData);
void VorlaStartCameraCapture(void* capture);
void VorlaPauseCameraCapture(void* capture);
// Stops, then releases the controller.
void VorlaStopCameraCapture(void* capture);
void VorlaCameraCaptureExtents(void* capture, int* width, int* height);
// The last frame, bottom row first, BGRA bytes unchanged; the size must be
// the one VorlaCameraCaptureExtents gives.
void VorlaCameraCaptureReadToMemory(void* capture, void* destination, int width, int height);
int VorlaCameraCaptureVideoRotationDeg(void* capture);
bool VorlaCameraCaptureVerticallyMirrored(void* capture);
// 1 video, 2 audio → 0 not determined, 1 authorised, 2 refused.
int VorlaGetAVCapturePermission(int captureType);
}

// Completes the pending authorisation operation, run by the platform event
// delivery once the authorisation flag is raised.
void FireAVCaptureAuth();
// Asks for access to the media kind (1 video, 2 audio): an operation, done
// once the platform answered and the event delivery ran FireAVCaptureAuth.
// The caller gets its own reference. Only tests ask.
AsyncOperation* VorlaRequestAVCaptureAuthorization(int captureType);
// Installs FireAVCaptureAuth with the platform event delivery.
void InstallCameraCapture();
