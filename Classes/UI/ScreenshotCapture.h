#pragma once
// PNG captures of the presented frame: "--screenshot DIR" with
// "--screenshot-every N" registers a capture pending on every display-link
// frame that is a multiple of N, written to DIR/frame-NNNNN.png. Frames the
// delegate draws itself do not count. A capture that cannot be written is
// reported at once and remembered for the end of the run. Main thread.

#include "Runtime/Core/Modules/ICaptureScreenshot.h"

#include <cstdint>
#include <string>
#include <vector>

class ScreenshotCapture : public ICaptureScreenshot
{
public:
    // frame answers the display-link frame being drawn (0 before the first);
    // pixels reads the frame bound for reading as RGBA8 rows, bottom row first.
    ScreenshotCapture(std::string folder, int every, uint64_t (*frame)(),
                      bool (*pixels)(std::vector<uint8_t>& rgba, int& width, int& height));

    bool IsCaptureScreenshotRequested() override;
    void CaptureScreenshot() override;

    // Empty while every capture was written; else the first failure, which
    // names its frame, with the count of the later ones.
    std::string FailureReport() const;

private:
    std::string m_Folder;
    int m_Every;
    uint64_t (*m_Frame)();
    bool (*m_Pixels)(std::vector<uint8_t>&, int&, int&);
    uint64_t m_LastCaptured = 0;
    int m_Failures = 0;
    std::string m_FirstFailure;
};

// 8-bit RGBA rows given bottom row first, written top row first so the
// image's top is the screen's top, every alpha 255 as the screen shows it.
// The file is replaced whole or not at all: false (with the reason) when it
// cannot be written.
bool WriteScreenshotPNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

// "--screenshot-every N": false with the line to print unless N is a whole
// number from 1 to 1000000 (null is 1).
bool ParseScreenshotInterval(const char* every, int& interval, std::string& error);

// Reads the two options; without "--screenshot" nothing is registered. False
// with the line to print for a folder that cannot be written or an interval
// below 1.
bool ConfigureScreenshotOptions(const char* folder, const char* every, uint64_t (*frame)(),
                                bool (*pixels)(std::vector<uint8_t>& rgba, int& width, int& height),
                                std::string& error);
// The registered capture's FailureReport.
std::string ScreenshotFailureReport();
// The exit status of a run that would end with `status`: 1, after printing
// the failure report, when a capture could not be written.
int ScreenshotRunStatus(int status);
