#pragma once
// The `--cameras` file: the cameras the capture stand-in offers, in the
// platform's order, what each one films, and how the user answered the
// camera and microphone permissions. One record a line; blank lines and
// lines starting with '#' are skipped; names and paths are the rest of
// their line, byte for byte. Pure functions; any thread.

#include <string>
#include <vector>

namespace avfoundation
{
// The picture a camera films.
enum class CameraSource
{
    kCard,     // a generated test card that moves with the clock
    kImages,   // image files, one after the other, one per frame
    kMovie,    // a movie, looped, on the player's clock from time 0
};

struct CameraFrameRateRange
{
    double minFrameRate = 0;
    double maxFrameRate = 0;
};

// The sized session presets a camera supports (the high preset always is).
enum CameraPresetBits : unsigned
{
    kCameraPreset352x288 = 1u << 0,
    kCameraPreset640x480 = 1u << 1,
    kCameraPreset1280x720 = 1u << 2,
    kCameraPreset1920x1080 = 1u << 3,
};

struct CameraEntry
{
    std::string name;
    int position = 1;                 // AVCaptureDevicePosition: 0 unspecified, 1 back, 2 front
    int width = 1920;                 // the frame size of the high preset
    int height = 1080;
    unsigned presets = 0;             // CameraPresetBits; never 0 in a parsed file
    std::vector<CameraFrameRateRange> rates;   // never empty in a parsed file
    CameraSource source = CameraSource::kCard;
    std::vector<std::string> images;  // kImages: the files, in order
    std::string movie;                // kMovie: the file
    bool unavailable = false;         // no input can be made of it
    bool lockRefused = false;         // lockForConfiguration fails
    size_t line = 0;                  // the camera's line in its file
};

// AVAuthorizationStatus values: 0 not determined, 1 restricted, 2 denied, 3 authorised.
struct CameraPermissions
{
    int video = 0;
    int audio = 0;
    // What a request for access answers while the status is not determined.
    bool videoGranted = true;
    bool audioGranted = true;
};

struct CamerasConfig
{
    std::vector<CameraEntry> cameras;
    CameraPermissions permissions;
};

// The fixed phone's two cameras, back then front, both filming the card,
// permissions not yet determined.
CamerasConfig DefaultCamerasConfig();

// False with "line N: reason" on the first bad line. A camera without
// presets or frame-rate ranges is bad at its own line.
bool ParseCamerasFile(const std::string& text, CamerasConfig& config, std::string& error);
// As ParseCamerasFile on the file's bytes; errors start with the path.
// Relative image and movie paths are taken from the file's folder and must
// name files that decode.
bool LoadCamerasFile(const std::string& path, CamerasConfig& config, std::string& error);
} // namespace avfoundation
