/*
 * Turns a cameras configuration into device objects and answers questions about permissions,
 * formats, frame durations and presets. One function-local state holds the devices and
 * permissions: the static queries reach it through State(), which installs the default
 * configuration on first use, while InstallCaptureDevices fills it directly. A device builds its
 * formats once, in its constructor, from its entry's preset bits and rates. Frame durations change
 * only while the device is locked, and only to values its active format offers.
 */
#include "Platform/AVFoundation/AVCaptureDevice.h"

#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/AVFoundation/CaptureSource.h"
#include "Platform/UIKit/RunLoop.h"

#include <cmath>
#include <cstdio>

namespace avfoundation
{
namespace
{
struct Installed
{
    // Set by an install even when it brings no cameras, so an empty device list does not trigger
    // the default install.
    bool done = false;
    CameraPermissions permissions;
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
};

// The raw state, with no install behind it. InstallCaptureDevices has to use this one: through
// State(), with done still false, the two would call each other without end.
Installed& Devices()
{
    static Installed state;
    return state;
}

// The fixed phone's cameras unless a file installed others first.
Installed& State()
{
    Installed& state = Devices();
    if (!state.done)
        InstallCaptureDevices(DefaultCamerasConfig());
    return state;
}

// A whole rate gives an exact fraction (30 becomes 1/30); any other is held in millionths of a
// second (29.97 becomes about 0.033367 s).
CMTime DurationOfRate(double rate)
{
    const double whole = std::round(rate);
    if (whole == rate && whole >= 1.0)
        return CMTimeMake(1, static_cast<int32_t>(whole));
    return CMTimeMakeWithSeconds(1.0 / rate, 1000000);
}

struct PresetSize
{
    // Address of the name constant, which another source file defines; the name itself is read at
    // lookup, so the table does not depend on initialisation order.
    const char* const* name;
    unsigned bit;
    int width;
    int height;
};

const PresetSize kPresetSizes[] = {
    {&AVCaptureSessionPreset352x288, kCameraPreset352x288, 352, 288},
    {&AVCaptureSessionPreset640x480, kCameraPreset640x480, 640, 480},
    {&AVCaptureSessionPreset1280x720, kCameraPreset1280x720, 1280, 720},
    {&AVCaptureSessionPreset1920x1080, kCameraPreset1920x1080, 1920, 1080},
};

// Whether some range of the format offers the frame duration (to a
// microsecond: durations are made from rates).
bool Offers(const AVCaptureDeviceFormat* format, const CMTime& duration)
{
    if (format == nullptr || !CMTIME_IS_NUMERIC(duration))
        return false;
    const double seconds = CMTimeGetSeconds(duration);
    for (const std::shared_ptr<AVFrameRateRange>& range : format->videoSupportedFrameRateRanges())
    {
        // The slack accepts durations rounded another way: 33333/1000000 is a third of a
        // microsecond shorter than 1/30, yet passes for a range whose highest rate is 30.
        if (seconds >= CMTimeGetSeconds(range->minFrameDuration()) - 1e-6 &&
            seconds <= CMTimeGetSeconds(range->maxFrameDuration()) + 1e-6)
            return true;
    }
    return false;
}
} // namespace

// The bounds swap sides: rates 2 to 30 give a minimum duration of 1/30 s and a maximum of 1/2 s.
AVFrameRateRange::AVFrameRateRange(double minFrameRate, double maxFrameRate)
    : m_MinFrameRate(minFrameRate), m_MaxFrameRate(maxFrameRate), m_MinFrameDuration(DurationOfRate(maxFrameRate)),
      m_MaxFrameDuration(DurationOfRate(minFrameRate))
{
}

AVCaptureDevice::AVCaptureDevice(const CameraEntry& entry, int index)
    : m_Entry(entry), m_UniqueID("camera:" + std::to_string(index)), m_Source(new CaptureSource(entry))
{
    // All formats of the device share these range objects.
    std::vector<std::shared_ptr<AVFrameRateRange>> ranges;
    for (const CameraFrameRateRange& range : entry.rates)
        ranges.push_back(std::make_shared<AVFrameRateRange>(range.minFrameRate, range.maxFrameRate));
    for (const PresetSize& preset : kPresetSizes)
    {
        if (entry.presets & preset.bit)
            m_Formats.push_back(std::make_shared<AVCaptureDeviceFormat>(preset.width, preset.height, ranges));
    }
    // The entry's own size is added only when no preset gave it: a 1280x720 entry with the
    // 1280x720 bit gets a single format of that size. The search for the active format below
    // therefore finds a match.
    bool high = false;
    for (const std::shared_ptr<AVCaptureDeviceFormat>& format : m_Formats)
        high = high || (format->width() == entry.width && format->height() == entry.height);
    if (!high)
        m_Formats.push_back(std::make_shared<AVCaptureDeviceFormat>(entry.width, entry.height, ranges));
    for (const std::shared_ptr<AVCaptureDeviceFormat>& format : m_Formats)
    {
        if (format->width() == entry.width && format->height() == entry.height)
            m_ActiveFormat = format;
    }
    // The first range sets the starting durations. With no ranges they stay as CMTime's default,
    // and both duration setters refuse every value.
    if (!ranges.empty())
    {
        m_ActiveMinFrameDuration = ranges[0]->minFrameDuration();
        m_ActiveMaxFrameDuration = ranges[0]->maxFrameDuration();
    }
}

AVCaptureDevice::~AVCaptureDevice() = default;

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devicesWithMediaType(const std::string& mediaType)
{
    if (mediaType != AVMediaTypeVideo)
        return {};
    return State().devices;
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType)
{
    // The configured integers are cast unchanged, so they must use the numbering of
    // AVAuthorizationStatus.
    const CameraPermissions& permissions = State().permissions;
    if (mediaType == AVMediaTypeVideo)
        return static_cast<AVAuthorizationStatus>(permissions.video);
    if (mediaType == AVMediaTypeAudio)
        return static_cast<AVAuthorizationStatus>(permissions.audio);
    return AVAuthorizationStatusDenied;
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler)
{
    CameraPermissions& permissions = State().permissions;
    const bool video = mediaType == AVMediaTypeVideo;
    if (video || mediaType == AVMediaTypeAudio)
    {
        // A reference into the installed state, so the answer lasts: video at 0 with videoGranted
        // set becomes 3, and the next request finds 3 and leaves it.
        int& status = video ? permissions.video : permissions.audio;
        if (status == AVAuthorizationStatusNotDetermined)
            status = (video ? permissions.videoGranted : permissions.audioGranted) ? AVAuthorizationStatusAuthorized
                                                                                   : AVAuthorizationStatusDenied;
    }
    // Read after the update and captured by value: the handler gets the answer as of this call,
    // even if other cameras are installed before it runs.
    const bool granted = authorizationStatusForMediaType(mediaType) == AVAuthorizationStatusAuthorized;
    uikit::RunLoop::Main().PostMainQueue([handler, granted] {
        if (handler)
            handler(granted);
    });
}

bool AVCaptureDevice::hasMediaType(const std::string& mediaType) const
{
    return mediaType == AVMediaTypeVideo;
}

// The lock is a flag, not a count: after two successful locks a single unlock ends it. A refusal
// leaves the flag as it was.
bool AVCaptureDevice::lockForConfiguration(AVErrorRef* error)
{
    if (m_Entry.lockRefused)
    {
        if (error)
            *error = MakeError(AVErrorDeviceLockedForUseByAnotherApplication, "Cannot Record",
                               "The device is in use by another application.");
        return false;
    }
    m_Locked = true;
    return true;
}

void AVCaptureDevice::unlockForConfiguration()
{
    m_Locked = false;
}

void AVCaptureDevice::setActiveVideoMinFrameDuration(const CMTime& duration)
{
    // An active format of null offers nothing, so the duration is refused even under the lock.
    if (!m_Locked || !Offers(m_ActiveFormat.get(), duration))
    {
        std::fprintf(stderr, "AVCaptureDevice '%s': activeVideoMinFrameDuration refused (%s)\n", m_Entry.name.c_str(),
                     m_Locked ? "not offered by the active format" : "not locked for configuration");
        return;
    }
    m_ActiveMinFrameDuration = duration;
}

void AVCaptureDevice::setActiveVideoMaxFrameDuration(const CMTime& duration)
{
    if (!m_Locked || !Offers(m_ActiveFormat.get(), duration))
    {
        std::fprintf(stderr, "AVCaptureDevice '%s': activeVideoMaxFrameDuration refused (%s)\n", m_Entry.name.c_str(),
                     m_Locked ? "not offered by the active format" : "not locked for configuration");
        return;
    }
    m_ActiveMaxFrameDuration = duration;
}

bool AVCaptureDevice::supportsAVCaptureSessionPreset(const std::string& preset) const
{
    int width = 0, height = 0;
    frameSizeForPreset(preset, &width, &height);
    // Relies on frameSizeForPreset writing zeros for a preset without a size.
    return width > 0;
}

// The high preset takes the entry's own size; the others need both a matching name and the entry's
// bit, so 640x480 without its bit gives 0 x 0. Either output pointer may be null.
void AVCaptureDevice::frameSizeForPreset(const std::string& preset, int* width, int* height) const
{
    int w = 0, h = 0;
    if (preset == AVCaptureSessionPresetHigh)
    {
        w = m_Entry.width;
        h = m_Entry.height;
    }
    for (const PresetSize& size : kPresetSizes)
    {
        if (preset == *size.name && (m_Entry.presets & size.bit))
        {
            w = size.width;
            h = size.height;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void InstallCaptureDevices(const CamerasConfig& config)
{
    Installed& installed = Devices();
    installed.done = true;
    installed.permissions = config.permissions;
    installed.devices.clear();
    // Ids restart at camera:0, so a device still held from an earlier install can have the same id
    // as a new one.
    for (size_t i = 0; i < config.cameras.size(); ++i)
        installed.devices.push_back(std::make_shared<AVCaptureDevice>(config.cameras[i], static_cast<int>(i)));
}
} // namespace avfoundation
