#pragma once
// Capture devices: the cameras the `--cameras` file (or the fixed phone)
// describes, their formats and frame-rate ranges, and the permission the
// user gave for each media type. Main thread only.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVTime.h"
#include "Platform/AVFoundation/CamerasFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avfoundation
{
class CaptureSource;

enum AVAuthorizationStatus
{
    AVAuthorizationStatusNotDetermined = 0,
    AVAuthorizationStatusRestricted = 1,
    AVAuthorizationStatusDenied = 2,
    AVAuthorizationStatusAuthorized = 3,
};

enum AVCaptureDevicePosition
{
    AVCaptureDevicePositionUnspecified = 0,
    AVCaptureDevicePositionBack = 1,
    AVCaptureDevicePositionFront = 2,
};

// Error codes of the capture calls.
enum
{
    AVErrorDeviceNotConnected = -11814,
    AVErrorApplicationIsNotAuthorizedToUseDevice = -11852,
    AVErrorDeviceLockedForUseByAnotherApplication = -11817,
};

class AVFrameRateRange
{
public:
    AVFrameRateRange(double minFrameRate, double maxFrameRate);
    double minFrameRate() const { return m_MinFrameRate; }
    double maxFrameRate() const { return m_MaxFrameRate; }
    // 1 / maxFrameRate and 1 / minFrameRate.
    CMTime minFrameDuration() const { return m_MinFrameDuration; }
    CMTime maxFrameDuration() const { return m_MaxFrameDuration; }

private:
    double m_MinFrameRate;
    double m_MaxFrameRate;
    CMTime m_MinFrameDuration;
    CMTime m_MaxFrameDuration;
};

// One frame size of a device with the rates it offers at that size.
class AVCaptureDeviceFormat
{
public:
    AVCaptureDeviceFormat(int width, int height, const std::vector<std::shared_ptr<AVFrameRateRange>>& ranges)
        : m_Width(width), m_Height(height), m_Ranges(ranges) {}
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    const std::vector<std::shared_ptr<AVFrameRateRange>>& videoSupportedFrameRateRanges() const { return m_Ranges; }

private:
    int m_Width;
    int m_Height;
    std::vector<std::shared_ptr<AVFrameRateRange>> m_Ranges;
};

class AVCaptureDevice
{
public:
    // The installed cameras in the platform's order for AVMediaTypeVideo;
    // none for any other type.
    static std::vector<std::shared_ptr<AVCaptureDevice>> devicesWithMediaType(const std::string& mediaType);
    // Any other type than video and audio: denied.
    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    // Not determined: the file's answer becomes the status; otherwise the
    // status stands. The handler runs on the main queue's next turn with
    // whether access is authorised, never inside the call.
    static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);

    const std::string& localizedName() const { return m_Entry.name; }
    const std::string& uniqueID() const { return m_UniqueID; }
    AVCaptureDevicePosition position() const { return static_cast<AVCaptureDevicePosition>(m_Entry.position); }
    bool hasMediaType(const std::string& mediaType) const;

    // One format per supported preset size, the high preset's last; the
    // active one follows the preset of the session the device is in.
    const std::vector<std::shared_ptr<AVCaptureDeviceFormat>>& formats() const { return m_Formats; }
    const std::shared_ptr<AVCaptureDeviceFormat>& activeFormat() const { return m_ActiveFormat; }
    // Null takes the active format away (nothing then has rate ranges).
    void setActiveFormat(const std::shared_ptr<AVCaptureDeviceFormat>& format) { m_ActiveFormat = format; }

    // Refused (with the error) when the file marks the camera so.
    bool lockForConfiguration(AVErrorRef* error);
    void unlockForConfiguration();
    bool isLockedForConfiguration() const { return m_Locked; }
    // Only while locked; a duration outside the active format's ranges is
    // refused with a message and changes nothing.
    void setActiveVideoMinFrameDuration(const CMTime& duration);
    void setActiveVideoMaxFrameDuration(const CMTime& duration);
    CMTime activeVideoMinFrameDuration() const { return m_ActiveMinFrameDuration; }
    CMTime activeVideoMaxFrameDuration() const { return m_ActiveMaxFrameDuration; }

    // AVCaptureSessionPreset... names; the high preset always.
    bool supportsAVCaptureSessionPreset(const std::string& preset) const;
    // The frame size under that preset; 0 x 0 for one it does not support.
    void frameSizeForPreset(const std::string& preset, int* width, int* height) const;

    const CameraEntry& entry() const { return m_Entry; }
    // What the camera films (the capture session reads its frames).
    CaptureSource& source() const { return *m_Source; }

    AVCaptureDevice(const CameraEntry& entry, int index);
    ~AVCaptureDevice();
    AVCaptureDevice(const AVCaptureDevice&) = delete;
    AVCaptureDevice& operator=(const AVCaptureDevice&) = delete;

private:
    CameraEntry m_Entry;
    std::string m_UniqueID;
    std::vector<std::shared_ptr<AVCaptureDeviceFormat>> m_Formats;
    std::shared_ptr<AVCaptureDeviceFormat> m_ActiveFormat;
    CMTime m_ActiveMinFrameDuration;
    CMTime m_ActiveMaxFrameDuration;
    bool m_Locked = false;
    std::unique_ptr<CaptureSource> m_Source;
};

// The cameras and permissions every later call sees; replaces the devices
// (sessions keep the ones they hold). Before the first call the fixed
// phone's are installed.
void InstallCaptureDevices(const CamerasConfig& config);
} // namespace avfoundation
