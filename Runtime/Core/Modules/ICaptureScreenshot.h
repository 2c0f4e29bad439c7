#pragma once
// The screenshot-capture module: asked at each present whether a capture is
// pending, and told to take it from the frame then bound for reading.
// Rendering thread.

class ICaptureScreenshot
{
public:
    virtual ~ICaptureScreenshot() {}
    virtual bool IsCaptureScreenshotRequested() = 0;
    virtual void CaptureScreenshot() = 0;
};
