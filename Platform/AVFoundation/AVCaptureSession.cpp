/*
 * Drives a camera session from the main run loop, with no thread of its own. Starting it queues a
 * block that delivers one frame and then queues the next, so a run is a chain of delayed blocks.
 * The due time of the next frame paces the chain, and a generation number, raised by every
 * effective start and every stop, ends chains left from an earlier run. The preset decides the
 * picture size asked of the camera, and is also applied to the device's active format when an
 * input is added or the preset changes.
 */
#include "Platform/AVFoundation/AVCaptureSession.h"

#include "Platform/AVFoundation/CaptureSource.h"
#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace avfoundation
{
const char* const AVCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const AVCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
// Frame times are multiples of the headless frame (1/60 s) exactly.
constexpr corevideo::CMTimeScale kFrameTimescale = 60000;
// A due time a rounding step past a turn's time is still that turn's.
constexpr double kDueSlack = 1e-7;

bool IsKnownPreset(const std::string& preset)
{
    return preset == AVCaptureSessionPreset352x288 || preset == AVCaptureSessionPreset640x480 ||
           preset == AVCaptureSessionPreset1280x720 || preset == AVCaptureSessionPreset1920x1080 ||
           preset == AVCaptureSessionPresetHigh;
}
} // namespace

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::deviceInputWithDevice(const std::shared_ptr<AVCaptureDevice>& device,
                                                                                   AVErrorRef* error)
{
    AVErrorRef failure;
    // The null test comes first because entry() is read through the pointer; a missing camera is
    // thus reported ahead of a missing permission.
    if (!device || device->entry().unavailable)
        failure = MakeError(AVErrorDeviceNotConnected, "Cannot Record", "The device is not connected.");
    else
    {
        const AVAuthorizationStatus status = AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo);
        // A status not yet determined passes, so an input can be made before the user has
        // answered.
        if (status == AVAuthorizationStatusDenied || status == AVAuthorizationStatusRestricted)
            failure = MakeError(AVErrorApplicationIsNotAuthorizedToUseDevice, "Cannot use " + device->localizedName(),
                                "This app is not authorized to use " + device->localizedName() + ".");
    }
    if (failure)
    {
        // Written only on failure; after a success the caller's error is untouched.
        if (error)
            *error = failure;
        return nullptr;
    }
    return std::shared_ptr<AVCaptureDeviceInput>(new AVCaptureDeviceInput(device));
}

std::shared_ptr<AVCaptureVideoDataOutput> AVCaptureVideoDataOutput::make()
{
    return std::shared_ptr<AVCaptureVideoDataOutput>(new AVCaptureVideoDataOutput);
}

// Whichever queue is passed, the delegate is called from the session's frame block on the main
// queue.
void AVCaptureVideoDataOutput::setSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, CaptureQueue)
{
    m_Delegate = delegate;
}

void AVCaptureVideoDataOutput::setVideoSettings(const AVCaptureVideoSettings& settings)
{
    if (settings.pixelFormatType != kCVPixelFormatType_32BGRA)
        std::fprintf(stderr, "AVCaptureVideoDataOutput: pixel format %u is not offered; only BGRA (%u) is\n",
                     static_cast<unsigned>(settings.pixelFormatType), static_cast<unsigned>(kCVPixelFormatType_32BGRA));
    // Another pixel format is stored all the same, and DeliverFrame then skips this output.
    m_Settings = settings;
}

std::shared_ptr<AVCaptureSession> AVCaptureSession::make()
{
    std::shared_ptr<AVCaptureSession> session(new AVCaptureSession);
    session->m_Preset = AVCaptureSessionPresetHigh;
    return session;
}

AVCaptureSession::~AVCaptureSession() = default;

// The input keeps the device alive, so the returned pointer must not be held past the input's
// removal. canAddInput admits one device input at a time, which makes the first match the only
// one.
AVCaptureDevice* AVCaptureSession::InputDevice() const
{
    for (const std::shared_ptr<AVCaptureInput>& input : m_Inputs)
    {
        if (const AVCaptureDeviceInput* device = dynamic_cast<const AVCaptureDeviceInput*>(input.get()))
            return device->device().get();
    }
    return nullptr;
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const
{
    // The cast yields null for a null input as well as for one that is not a device input, so both
    // are refused.
    return dynamic_cast<const AVCaptureDeviceInput*>(input.get()) != nullptr && InputDevice() == nullptr;
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureInput>& input)
{
    if (!canAddInput(input))
    {
        std::fprintf(stderr, "AVCaptureSession: cannot add the input\n");
        return;
    }
    m_Inputs.push_back(input);
    // A preset chosen before any camera was there takes effect here, since ApplyPreset does
    // nothing without a device.
    ApplyPreset();
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input)
{
    m_Inputs.erase(std::remove(m_Inputs.begin(), m_Inputs.end(), input), m_Inputs.end());
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const
{
    // A duplicate is refused, as it would get each frame twice.
    return output && std::find(m_Outputs.begin(), m_Outputs.end(), output) == m_Outputs.end();
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureOutput>& output)
{
    if (!canAddOutput(output))
    {
        std::fprintf(stderr, "AVCaptureSession: cannot add the output\n");
        return;
    }
    m_Outputs.push_back(output);
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output)
{
    m_Outputs.erase(std::remove(m_Outputs.begin(), m_Outputs.end(), output), m_Outputs.end());
}

bool AVCaptureSession::canSetSessionPreset(const std::string& preset) const
{
    if (!IsKnownPreset(preset))
        return false;
    const AVCaptureDevice* device = InputDevice();
    // Without a camera, any known preset is accepted; with one, the camera must support it.
    return device == nullptr || device->supportsAVCaptureSessionPreset(preset);
}

void AVCaptureSession::setSessionPreset(const std::string& preset)
{
    if (!canSetSessionPreset(preset))
    {
        std::fprintf(stderr, "AVCaptureSession: cannot set the preset %s\n", preset.c_str());
        return;
    }
    m_Preset = preset;
    ApplyPreset();
}

// The camera's active format becomes the one of the preset's size; its
// frame durations stay as configured.
void AVCaptureSession::ApplyPreset()
{
    AVCaptureDevice* device = InputDevice();
    if (device == nullptr)
        return;
    int width = 0, height = 0;
    // An unsupported preset gives 0 x 0, which matches no format, so the active format stays.
    device->frameSizeForPreset(m_Preset, &width, &height);
    for (const std::shared_ptr<AVCaptureDeviceFormat>& format : device->formats())
    {
        if (format->width() == width && format->height() == height)
            device->setActiveFormat(format);
    }
}

void AVCaptureSession::startRunning()
{
    // A second start must not queue a second chain beside the running one.
    if (m_Running)
        return;
    m_Running = true;
    ++m_Generation;
    // The first frame is due at once but still goes through the queue.
    m_NextDue = uikit::RunLoop::Main().Now();
    ScheduleFrame();
}

void AVCaptureSession::stopRunning()
{
    m_Running = false;
    // The block already queued is not withdrawn; it sees the new number and ends itself, even if
    // the session has been started again by then.
    ++m_Generation;
}

void AVCaptureSession::ScheduleFrame()
{
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    // Held weakly, so a waiting block does not keep an abandoned session alive.
    const std::weak_ptr<AVCaptureSession> weak = shared_from_this();
    const uint64_t generation = m_Generation;
    // With the clock at 2.0 and the frame due at 2.05, the delay is 0.0499999; a due time already
    // past gives 0.
    loop.PostMainQueueAfter(std::max(0.0, m_NextDue - loop.Now() - kDueSlack), [weak, generation] {
        const std::shared_ptr<AVCaptureSession> self = weak.lock();
        if (!self || !self->m_Running || self->m_Generation != generation)
            return;
        const double now = uikit::RunLoop::Main().Now();
        self->DeliverFrame(now);
        // Checked again because a delegate may have stopped the session, or stopped and restarted
        // it; a restart has queued its own chain.
        if (self->m_Running && self->m_Generation == generation)
            self->ScheduleFrame();
    });
}

// One picture for every output of the session, at the camera's rate (or an
// output's slower one); a camera that falls behind drops the late frames.
void AVCaptureSession::DeliverFrame(double seconds)
{
    AVCaptureDevice* device = InputDevice();
    // Used when there is no camera or its minimum duration is not numeric.
    double interval = 1.0 / 30.0;
    if (device != nullptr && CMTIME_IS_NUMERIC(device->activeVideoMinFrameDuration()))
        interval = CMTimeGetSeconds(device->activeVideoMinFrameDuration());
    for (const std::shared_ptr<AVCaptureOutput>& output : m_Outputs)
    {
        const AVCaptureVideoDataOutput* video = dynamic_cast<const AVCaptureVideoDataOutput*>(output.get());
        // The longest interval wins for all outputs: a camera at 1/30 s with one output at 1/15 s
        // delivers to every output at 1/15 s.
        if (video != nullptr && CMTIME_IS_NUMERIC(video->minFrameDuration()))
            interval = std::max(interval, CMTimeGetSeconds(video->minFrameDuration()));
    }
    // Keeps the due time moving forward even for a duration of zero.
    interval = std::max(interval, 1e-3);
    // Counted from the last due time, so lateness does not add up: due 1.00, interval 0.04, run at
    // 1.01 gives 1.04. Run at 1.10, that is already past, so the next is 1.14 and the frames
    // between are dropped.
    m_NextDue += interval;
    if (m_NextDue <= seconds)
        m_NextDue = seconds + interval;
    // Comes after the due time has moved, so a session without a camera keeps its pace and
    // delivers once one is added.
    if (device == nullptr)
        return;

    int width = 0, height = 0;
    device->frameSizeForPreset(m_Preset, &width, &height);
    // m_Delivered counts the pictures that became samples; a new start does not reset it.
    CVPixelBufferRef picture = device->source().Film(seconds, m_Delivered, width, height);
    if (picture == nullptr)
        return;
    CMSampleBufferRef sample = nullptr;
    corevideo::CMSampleBufferCreateForImageBuffer(nullptr, picture, CMTimeMakeWithSeconds(seconds, kFrameTimescale), &sample);
    // Film's reference is given up here; from now on the picture is reached through the sample.
    CFRelease(picture);
    ++m_Delivered;
    // Lives on the stack, so a delegate may use it only during the call.
    AVCaptureConnection connection;
    // A delegate may stop the session or drop outputs while it runs.
    const std::vector<std::shared_ptr<AVCaptureOutput>> outputs = m_Outputs;
    for (const std::shared_ptr<AVCaptureOutput>& output : outputs)
    {
        AVCaptureVideoDataOutput* video = dynamic_cast<AVCaptureVideoDataOutput*>(output.get());
        // The delegate is read afresh for each output, so one cleared by an earlier callback is
        // not called. An output removed meanwhile is still in the copy and gets this frame.
        if (video == nullptr || video->sampleBufferDelegate() == nullptr ||
            video->videoSettings().pixelFormatType != kCVPixelFormatType_32BGRA)
            continue;
        // A stop inside a callback spares the remaining outputs; leaving the loop instead of
        // returning still releases the sample.
        if (!m_Running)
            break;
        video->sampleBufferDelegate()->captureOutputDidOutputSampleBuffer(video, sample, &connection);
    }
    // A delegate that wants the sample after its callback has to retain it.
    CFRelease(sample);
}
} // namespace avfoundation
