#include "Runtime/Misc/RecordingGfxDevice.h"

#include "Runtime/Utilities/Word.h"

#include <cstring>

RecordingGfxDevice::RecordingGfxDevice()
    : m_Record(kMemGfxDevice)
    , m_PresentMode(kPresentAfterDraw)
    , m_InsideFrame(false)
    , m_Valid(true)
    , m_CanRecover(true)
    , m_SyncAtEndOfFrame(false)
    , m_SRGBWrite(false)
    , m_InvertProjection(false)
    , m_PresentCount(0)
{
}

void RecordingGfxDevice::Append(core::string entry)
{
    if (m_Record.size() >= kRecordLimit)
        m_Record.erase(m_Record.begin(), m_Record.begin() + kRecordLimit / 2);
    m_Record.push_back(std::move(entry));
}

void RecordingGfxDevice::Record(const char* text)
{
    Append(core::string(text));
}

void RecordingGfxDevice::Record(const char* name, int argument)
{
    Append(Format("%s(%d)", name, argument));
}

dynamic_array<core::string> RecordingGfxDevice::RecordOf(const char* prefix) const
{
    dynamic_array<core::string> matching(kMemGfxDevice);
    const size_t length = std::strlen(prefix);
    for (const core::string& entry : m_Record)
    {
        if (std::strncmp(entry.c_str(), prefix, length) == 0)
            matching.push_back(entry);
    }
    return matching;
}

void RecordingGfxDevice::BeginFrame()
{
    Record("BeginFrame");
    m_InsideFrame = true;
}

void RecordingGfxDevice::EndFrame()
{
    Record("EndFrame");
    m_InsideFrame = false;
}

void RecordingGfxDevice::PresentFrame(int argument)
{
    Record("PresentFrame", argument);
    ++m_PresentCount;
}

bool RecordingGfxDevice::HandleInvalidState()
{
    Record("HandleInvalidState");
    if (m_CanRecover)
        m_Valid = true;
    return m_Valid;
}

void RecordingGfxDevice::SetDisplayTarget(int display)
{
    Record("SetDisplayTarget", display);
}

void RecordingGfxDevice::SetBackBufferActive()
{
    Record("SetBackBufferActive");
}

void RecordingGfxDevice::EndGeometryJobFrame()
{
    Record("EndGeometryJobFrame");
}

void RecordingGfxDevice::SyncFrameResources()
{
    Record("SyncFrameResources");
}

void RecordingGfxDevice::ResetFrameStats()
{
    Record("ResetFrameStats");
}

void RecordingGfxDevice::BeginFrameStats()
{
    Record("BeginFrameStats");
}

void RecordingGfxDevice::SetSRGBWrite(bool enable)
{
    Record("SetSRGBWrite", enable ? 1 : 0);
    m_SRGBWrite = enable;
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjection)
        return;
    Record("SetInvertProjectionMatrix", invert ? 1 : 0);
    m_InvertProjection = invert;
}

void RecordingGfxDevice::WaitForAllRenderJobsToComplete()
{
    Record("WaitForAllRenderJobsToComplete");
}

void RecordingGfxDevice::FinishRendering()
{
    Record("FinishRendering");
}

void RecordingGfxDevice::InvalidateState()
{
    Record("InvalidateState");
}

void RecordingGfxDevice::SetValidState(bool valid, bool canRecover)
{
    m_Valid = valid;
    m_CanRecover = canRecover;
}
