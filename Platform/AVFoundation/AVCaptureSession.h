#pragma once
// A capture session: a camera's input, video-data outputs and a preset.
// While it runs, the camera films at its active frame rate on the main run
// loop's clock (the frame clock when headless) and each frame reaches the
// outputs' delegates on the main queue as a BGRA sample buffer (a
// surface-backed pixel buffer that both texture caches take) whose time is
// the clock's. Main thread only.

#include "Platform/AVFoundation/AVCaptureDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace avfoundation
{
extern const char* const AVCaptureSessionPreset352x288;
extern const char* const AVCaptureSessionPreset640x480;
extern const char* const AVCaptureSessionPreset1280x720;
extern const char* const AVCaptureSessionPreset1920x1080;
extern const char* const AVCaptureSessionPresetHigh;

class AVCaptureSession;

class AVCaptureInput
{
public:
    virtual ~AVCaptureInput() = default;
};

class AVCaptureDeviceInput : public AVCaptureInput
{
public:
    // Null with the error for a null device, a camera the file marks
    // unavailable, or one whose video permission is denied or restricted.
    static std::shared_ptr<AVCaptureDeviceInput> deviceInputWithDevice(const std::shared_ptr<AVCaptureDevice>& device,
                                                                       AVErrorRef* error);
    const std::shared_ptr<AVCaptureDevice>& device() const { return m_Device; }

private:
    explicit AVCaptureDeviceInput(const std::shared_ptr<AVCaptureDevice>& device) : m_Device(device) {}
    std::shared_ptr<AVCaptureDevice> m_Device;
};

class AVCaptureConnection
{
};

class AVCaptureOutput
{
public:
    virtual ~AVCaptureOutput() = default;
};

class AVCaptureVideoDataOutput;

class AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    // The sample is the output's; retain it to keep it past the call.
    virtual void captureOutputDidOutputSampleBuffer(AVCaptureOutput* output, CMSampleBufferRef sampleBuffer,
                                                    AVCaptureConnection* connection) = 0;
};

// The only queue frames are delivered on.
enum class CaptureQueue
{
    kMain,
};

// The keys of an output's video settings that this stand-in reads.
struct AVCaptureVideoSettings
{
    uint32_t pixelFormatType = kCVPixelFormatType_32BGRA;   // kCVPixelBufferPixelFormatTypeKey
};

class AVCaptureVideoDataOutput : public AVCaptureOutput
{
public:
    static std::shared_ptr<AVCaptureVideoDataOutput> make();

    void setAlwaysDiscardsLateVideoFrames(bool discards) { m_DiscardsLate = discards; }
    bool alwaysDiscardsLateVideoFrames() const { return m_DiscardsLate; }
    // Not retained: whoever sets a delegate clears it before it goes.
    void setSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, CaptureQueue queue);
    AVCaptureVideoDataOutputSampleBufferDelegate* sampleBufferDelegate() const { return m_Delegate; }
    // Only BGRA is offered; an output asking for another format gets no frames
    // (with a message when it is set).
    void setVideoSettings(const AVCaptureVideoSettings& settings);
    const AVCaptureVideoSettings& videoSettings() const { return m_Settings; }
    // The least time between delivered frames; invalid (the default): the
    // camera's rate alone.
    void setMinFrameDuration(const CMTime& duration) { m_MinFrameDuration = duration; }
    CMTime minFrameDuration() const { return m_MinFrameDuration; }

private:
    AVCaptureVideoDataOutput() = default;
    bool m_DiscardsLate = true;
    AVCaptureVideoDataOutputSampleBufferDelegate* m_Delegate = nullptr;
    AVCaptureVideoSettings m_Settings;
    CMTime m_MinFrameDuration = kCMTimeInvalid;
};

class AVCaptureSession : public std::enable_shared_from_this<AVCaptureSession>
{
public:
    static std::shared_ptr<AVCaptureSession> make();
    ~AVCaptureSession();

    // One device input at a time.
    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    void addInput(const std::shared_ptr<AVCaptureInput>& input);
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);
    bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<AVCaptureOutput>& output);
    void removeOutput(const std::shared_ptr<AVCaptureOutput>& output);
    const std::vector<std::shared_ptr<AVCaptureInput>>& inputs() const { return m_Inputs; }
    const std::vector<std::shared_ptr<AVCaptureOutput>>& outputs() const { return m_Outputs; }

    // Whether the input's camera supports the preset (any known preset
    // without an input).
    bool canSetSessionPreset(const std::string& preset) const;
    // A preset it cannot set is refused with a message; the input camera's
    // active format follows the preset.
    void setSessionPreset(const std::string& preset);
    const std::string& sessionPreset() const { return m_Preset; }

    // Frames flow from the next turn while running.
    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_Running; }

    // Frames delivered since the session was made (tests).
    uint64_t deliveredFrameCount() const { return m_Delivered; }

private:
    AVCaptureSession() = default;
    AVCaptureDevice* InputDevice() const;
    void ApplyPreset();
    void ScheduleFrame();
    void DeliverFrame(double seconds);

    std::vector<std::shared_ptr<AVCaptureInput>> m_Inputs;
    std::vector<std::shared_ptr<AVCaptureOutput>> m_Outputs;
    std::string m_Preset;
    bool m_Running = false;
    uint64_t m_Generation = 0;
    double m_NextDue = 0;
    uint64_t m_Delivered = 0;
};
} // namespace avfoundation
