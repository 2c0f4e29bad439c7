/*
 * Opens a camera, turns its frames into textures and answers permission questions.
 * VorlaInitCameraCapture makes a controller whose initCapture joins device input, video output and
 * session; start then lets frames reach captureOutputDidOutputSampleBuffer, which samples each
 * into _cmVideoSampling and passes the texture on with _userData. The extents, read-back and
 * mirroring functions work from that last sample, so they have nothing to show before the first
 * frame. Authorisation runs apart from the controllers, through one shared pending operation that
 * FireAVCaptureAuth completes.
 */
#include "Classes/CameraCapture.h"

#include "Classes/VorlaAppController.h"
#include "PlatformDependent/iPhonePlayer/ModuleSupport/WebCamTexture.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Misc/AsyncOperation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using namespace avfoundation;

namespace
{
struct PresetChoice
{
    // The address of the platform's constant, read only when a preset is chosen, so the table does
    // not depend on that constant being initialised first.
    const char* const* preset;
    int width;
};

// In the order ties are settled: the earlier (smaller) one wins.
const PresetChoice kPresets[] = {
    {&AVCaptureSessionPreset352x288, 352},
    {&AVCaptureSessionPreset640x480, 640},
    {&AVCaptureSessionPreset1280x720, 1280},
    {&AVCaptureSessionPreset1920x1080, 1920},
};

// Null for a kind other than 1 and 2; VorlaGetAVCapturePermission reports such a kind as refused.
const char* MediaTypeOfKind(int captureType)
{
    if (captureType == 1)
        return AVMediaTypeVideo;
    if (captureType == 2)
        return AVMediaTypeAudio;
    return nullptr;
}

// The rate truncated to an integer; one outside int32 (or NaN) is held at
// its end (0) rather than left to an undefined conversion.
int32_t TruncatedRate(float fps)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too:
    // NaN gives 0, -3e9 gives the int32 minimum.
    if (!(fps > -2147483648.0f))
        return fps < 0 ? std::numeric_limits<int32_t>::min() : 0;
    // 2147483648 is the first float past the int32 maximum; the next float below it, 2147483520,
    // still fits.
    if (fps >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    // Drops the fraction: 29.97 becomes 29.
    return static_cast<int32_t>(fps);
}

// An authorisation request the platform answers; done once the event
// delivery has completed it.
class CaptureAuthorizationOperation : public AsyncOperation
{
public:
    CaptureAuthorizationOperation() : AsyncOperation(kMemWebCam) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    void MarkDone() { m_Done = true; }

private:
    bool m_Done = false;
};

// The shell's reference to the request that waits for its completion.
CaptureAuthorizationOperation* s_PendingAuthorization = nullptr;
} // namespace

// A controller already stopped has no session and is not stopped twice. One whose initCapture
// failed early has none either, and its sampling is still the zeroed one it was built with.
CameraCaptureController::~CameraCaptureController()
{
    if (_captureSession)
        stop();
}

// On false the controller may be partly filled and is fit only for deletion, as
// VorlaInitCameraCapture does. The order matters: the device is stored before pickFrameRateRange
// reads it, and the session exists with its input before pickPresetFromWidth asks it what it can
// take.
bool CameraCaptureController::initCapture(const std::shared_ptr<AVCaptureDevice>& device, int width, int height, float fps)
{
    // Not yet determined counts as allowed: the platform asks when the input opens.
    if (VorlaGetAVCapturePermission(1) == 2)
        return false;

    _captureDevice = device;
    _captureInput = AVCaptureDeviceInput::deviceInputWithDevice(device, nullptr);
    _captureOutput = AVCaptureVideoDataOutput::make();
    if (!_captureInput || !_captureOutput)
        return false;

    _captureOutput->setAlwaysDiscardsLateVideoFrames(true);
    // If the lock is refused, the frame rate stays as it was and the capture is still set up.
    if (_captureDevice->lockForConfiguration(nullptr))
    {
        const std::shared_ptr<AVFrameRateRange> range = pickFrameRateRange(fps);
        if (range)
        {
            // The range's own limits are set, not the wanted rate: for 25 in a range of 2 to 30,
            // the device may run anywhere from 2 to 30.
            _captureDevice->setActiveVideoMinFrameDuration(range->minFrameDuration());
            _captureDevice->setActiveVideoMaxFrameDuration(range->maxFrameDuration());
        }
        else
            _captureOutput->setMinFrameDuration(CMTimeMake(1, TruncatedRate(fps)));
        _captureDevice->unlockForConfiguration();
    }

    _captureOutput->setSampleBufferDelegate(this, CaptureQueue::kMain);
    AVCaptureVideoSettings settings;
    // Four bytes per pixel, which VorlaCameraCaptureReadToMemory counts on when it works out its
    // row length.
    settings.pixelFormatType = kCVPixelFormatType_32BGRA;
    _captureOutput->setVideoSettings(settings);

    _captureSession = AVCaptureSession::make();
    _captureSession->addInput(_captureInput);
    _captureSession->addOutput(_captureOutput);
    _captureSession->setSessionPreset(pickPresetFromWidth(width, height));

    CMVideoSampling_Initialize(&_cmVideoSampling);
    // The size stays 0 by 0 until the first frame sets it.
    _width = _height = 0;
    return true;
}

void CameraCaptureController::start()
{
    if (_captureSession)
        _captureSession->startRunning();
}

// Input, output and the last sample are kept, so start can resume and the last frame can still be
// read.
void CameraCaptureController::pause()
{
    if (_captureSession)
        _captureSession->stopRunning();
}

// May be called again, since each step is skipped or harmless once the members are reset. The
// delegate is cleared before the output is let go: VorlaStopCameraCapture deletes the controller
// next, and a later frame would otherwise call into freed memory.
void CameraCaptureController::stop()
{
    if (_captureSession)
    {
        _captureSession->stopRunning();
        _captureSession->removeInput(_captureInput);
        _captureSession->removeOutput(_captureOutput);
    }
    // The output does not retain its delegate.
    if (_captureOutput)
        _captureOutput->setSampleBufferDelegate(nullptr, CaptureQueue::kMain);
    _captureDevice.reset();
    _captureInput.reset();
    _captureOutput.reset();
    _captureSession.reset();
    CMVideoSampling_Uninitialize(&_cmVideoSampling);
}

// Picks the supported preset nearest in width. For 1000 the distances are 648, 360, 280 and 920,
// so 1280 wins if the session takes it. For 496, both 352 and 640 are 144 away and the strict
// comparison keeps 352.
std::string CameraCaptureController::pickPresetFromWidth(int width, int)
{
    // Wide enough that no requested width overflows the distances.
    const int64_t wanted = width;
    // A starting value farther off than any preset for every width above -4824; at or below that
    // no preset beats it, and the assertion path is taken.
    int64_t bestWidth = -10000;
    int bestIndex = -1;
    for (int i = 0; i < static_cast<int>(sizeof(kPresets) / sizeof(kPresets[0])); ++i)
    {
        if (std::llabs(wanted - kPresets[i].width) < std::llabs(wanted - bestWidth) && _captureSession &&
            _captureSession->canSetSessionPreset(*kPresets[i].preset))
        {
            bestWidth = kPresets[i].width;
            bestIndex = i;
        }
    }
    if (bestIndex < 0)
    {
        foundation::HandleAssertionFailure("Cannot pick capture preset");
        return AVCaptureSessionPresetHigh;
    }
    return *kPresets[bestIndex].preset;
}

// Measures how far the wanted rate lies outside each range and takes the smallest distance, the
// earlier range on a tie. For 50 with ranges 2 to 30 and 60 to 60, the distances are 20 and 10, so
// the second wins.
std::shared_ptr<AVFrameRateRange> CameraCaptureController::pickFrameRateRange(float fps)
{
    if (!_captureDevice || !_captureDevice->activeFormat())
        return nullptr;
    const std::vector<std::shared_ptr<AVFrameRateRange>>& ranges = _captureDevice->activeFormat()->videoSupportedFrameRateRanges();
    std::shared_ptr<AVFrameRateRange> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const std::shared_ptr<AVFrameRateRange>& range : ranges)
    {
        const float minRate = static_cast<float>(range->minFrameRate());
        const float maxRate = static_cast<float>(range->maxFrameRate());
        // The wanted rate held within the range; a rate inside it gives distance 0.
        const float nearest = fps > maxRate ? maxRate : fps > minRate ? fps : minRate;
        const float distance = std::fabs(fps - nearest);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = range;
        }
    }
    // Reached with no ranges, or with a NaN or infinite rate, whose distance is never below
    // infinity.
    if (!best)
    {
        foundation::HandleAssertionFailure("Cannot pick frame rate range");
        return ranges.empty() ? nullptr : ranges.front();
    }
    return best;
}

// Refreshes _width and _height along with the sample, so the extents always belong to the buffer
// being kept. A texture of 0 is passed on as well.
void CameraCaptureController::captureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sampleBuffer,
                                                                 AVCaptureConnection*)
{
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&_cmVideoSampling, sampleBuffer, &_width, &_height);
    VorlaDidCaptureVideoFrame(texture, _userData);
}

extern "C" {
// The order of the calls gives the deviceIndex that VorlaInitCameraCapture expects. A callback
// that keeps the name must copy it.
void VorlaEnumVideoCaptureDevices(void* userData, VorlaVideoCaptureDeviceCallback callback)
{
    for (const std::shared_ptr<AVCaptureDevice>& device : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo))
        callback(userData, device->localizedName().c_str(), device->position() == AVCaptureDevicePositionFront ? 1 : 0);
}

void* VorlaInitCameraCapture(int deviceIndex, int width, int height, int fps, void* userData)
{
    const std::vector<std::shared_ptr<AVCaptureDevice>> devices = AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo);
    if (deviceIndex < 0 || deviceIndex >= static_cast<int>(devices.size()))
        return nullptr;
    CameraCaptureController* controller = VORLA_NEW(CameraCaptureController, kMemWebCam)();
    if (!controller->initCapture(devices[deviceIndex], width, height, static_cast<float>(fps)))
    {
        VORLA_DELETE(controller, kMemWebCam);
        return nullptr;
    }
    // Set before the caller has a handle to start, so the first frame already carries it.
    controller->_userData = userData;
    return controller;
}

void VorlaStartCameraCapture(void* capture)
{
    static_cast<CameraCaptureController*>(capture)->start();
}

void VorlaPauseCameraCapture(void* capture)
{
    static_cast<CameraCaptureController*>(capture)->pause();
}

// The handle is dead after this call.
void VorlaStopCameraCapture(void* capture)
{
    CameraCaptureController* controller = static_cast<CameraCaptureController*>(capture);
    controller->stop();
    VORLA_DELETE(controller, kMemWebCam);
}

void VorlaCameraCaptureExtents(void* capture, int* width, int* height)
{
    // A capture that never opened has no frame: 0 by 0.
    const CameraCaptureController* controller = static_cast<const CameraCaptureController*>(capture);
    *width = controller != nullptr ? static_cast<int>(controller->_width) : 0;
    *height = controller != nullptr ? static_cast<int>(controller->_height) : 0;
}

// Copies the locked buffer whole, unlocks it, then writes the rows in reverse. The destination
// must hold width * height * 4 bytes.
void VorlaCameraCaptureReadToMemory(void* capture, void* destination, int width, int height)
{
    CameraCaptureController* controller = static_cast<CameraCaptureController*>(capture);
    // Any other size would read or write past one of the two pictures.
    if (width < 0 || height < 0 || static_cast<size_t>(width) != controller->_width ||
        static_cast<size_t>(height) != controller->_height)
    {
        foundation::HandleAssertionFailure("w == controller->_width && h == controller->_height");
        return;
    }
    corevideo::CVImageBufferRef image = controller->_cmVideoSampling.cvImageBuffer;
    if (image == nullptr || width == 0 || height == 0)
        return;
    corevideo::CVPixelBufferLockBaseAddress(image, corevideo::kCVPixelBufferLock_ReadOnly);
    // Rows may be padded: at width 640 a row has 2560 bytes of pixels, but the buffer's stride can
    // be larger, so source and destination step separately.
    const size_t rowBytes = corevideo::CVPixelBufferGetBytesPerRow(image);
    const size_t rows = static_cast<size_t>(height);
    std::vector<uint8_t> copy(rows * rowBytes);
    // Without a base address the copy keeps its zeros and the destination is filled with them.
    if (const void* base = corevideo::CVPixelBufferGetBaseAddress(image))
        std::memcpy(copy.data(), base, copy.size());
    corevideo::CVPixelBufferUnlockBaseAddress(image, corevideo::kCVPixelBufferLock_ReadOnly);

    // The engine's buffer starts at the bottom row.
    uint8_t* to = static_cast<uint8_t*>(destination);
    const size_t pixelRow = static_cast<size_t>(width) * 4;
    // With 3 rows, row 0 of the destination takes row 2 of the copy, and row 2 takes row 0.
    for (size_t i = 0; i < rows; ++i)
        std::memcpy(to + i * pixelRow, copy.data() + (rows - 1 - i) * rowBytes, pixelRow);
}

// Orientations 1 and 2 give the same angle for either camera; 3 and 4 swap 0 and 180 for a front
// camera. A null capture counts as not front.
int VorlaCameraCaptureVideoRotationDeg(void* capture)
{
    const CameraCaptureController* controller = static_cast<const CameraCaptureController*>(capture);
    const bool front = controller != nullptr && controller->_captureDevice &&
                       controller->_captureDevice->position() == AVCaptureDevicePositionFront;
    switch (VorlaCurrentOrientation())
    {
    case 1:
        return 90;
    case 2:
        return 270;
    case 3:
        return front ? 180 : 0;
    case 4:
        return front ? 0 : 180;
    default:
        foundation::HandleAssertionFailure("bad orientation returned from VorlaCurrentOrientation()");
        return 0;
    }
}

// False until a frame has produced a texture, as the answer comes from the texture itself.
bool VorlaCameraCaptureVerticallyMirrored(void* capture)
{
    const CameraCaptureController* controller = static_cast<const CameraCaptureController*>(capture);
    if (controller == nullptr || controller->_cmVideoSampling.cvTextureCacheTexture == nullptr)
        return false;
    return IsCVTextureFlipped(controller->_cmVideoSampling.cvTextureCacheTexture);
}

int VorlaGetAVCapturePermission(int captureType)
{
    const char* mediaType = MediaTypeOfKind(captureType);
    if (mediaType == nullptr)
        return 2;
    switch (AVCaptureDevice::authorizationStatusForMediaType(mediaType))
    {
    case AVAuthorizationStatusNotDetermined:
        return 0;
    case AVAuthorizationStatusAuthorized:
        return 1;
    // Every status but the two above counts as refused, and initCapture turns such a capture down.
    default:
        return 2;
    }
}
}

// Does nothing when no request waits. The shell's reference is dropped last, so the operation
// outlives its coroutine even if the caller has already released its own.
void FireAVCaptureAuth()
{
    CaptureAuthorizationOperation* operation = s_PendingAuthorization;
    if (operation == nullptr)
        return;
    operation->MarkDone();
    operation->InvokeCoroutine();
    s_PendingAuthorization = nullptr;
    operation->Release();
}

AsyncOperation* VorlaRequestAVCaptureAuthorization(int captureType)
{
    // A second request while one waits joins it.
    if (s_PendingAuthorization == nullptr)
    {
        s_PendingAuthorization = VORLA_NEW(CaptureAuthorizationOperation, kMemWebCam)();
        const char* mediaType = MediaTypeOfKind(captureType);
        // The answer itself is ignored: the operation says only that the platform replied, and
        // VorlaGetAVCapturePermission tells the outcome. The reply just raises a flag;
        // FireAVCaptureAuth does the completing.
        AVCaptureDevice::requestAccessForMediaType(mediaType ? mediaType : "", [](bool) { iphone::ShouldFireAVCaptureAuth(); });
    }
    // The reference from creation belongs to the shell until FireAVCaptureAuth; this one is the
    // caller's.
    s_PendingAuthorization->Retain();
    return s_PendingAuthorization;
}

void InstallCameraCapture()
{
    // Starts from the hooks already set, so the others are kept.
    PlatformEventHooks events = GetPlatformEventHooks();
    events.fireAVCaptureAuth = &FireAVCaptureAuth;
    SetPlatformEventHooks(events);
}
