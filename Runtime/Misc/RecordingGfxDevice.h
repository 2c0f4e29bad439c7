#pragma once
// A device that draws nothing and writes down every call the player makes,
// one short text per call ("BeginFrame", "PresentFrame(-1)",
// "SetDisplayTarget(1)"). It stands in for the graphics back ends and draws
// every frame of a player's run, so it keeps only the most recent calls
// (kRecordLimit at most). Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Misc/PlayerGfxDevice.h"

class RecordingGfxDevice : public PlayerGfxDevice
{
public:
    // Past this many entries the older half is dropped.
    static constexpr size_t kRecordLimit = 1 << 14;

    RecordingGfxDevice();

    PresentMode GetPresentMode() override { return m_PresentMode; }
    void BeginFrame() override;
    void EndFrame() override;
    bool IsInsideFrame() override { return m_InsideFrame; }
    void PresentFrame(int argument) override;
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override;
    void SetDisplayTarget(int display) override;
    void SetBackBufferActive() override;
    void EndGeometryJobFrame() override;
    bool ShouldJobsSyncAtEndOfFrame() override { return m_SyncAtEndOfFrame; }
    void SyncFrameResources() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetSRGBWrite(bool enable) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void FinishRendering() override;
    void WaitForAllRenderJobsToComplete() override;
    void InvalidateState() override;
    core::string CheckGPUSupported() override { return core::string(); }

    // What the latest calls were, oldest first.
    const dynamic_array<core::string>& GetRecord() const { return m_Record; }
    void ClearRecord() { m_Record.clear(); }
    // Only the entries that start with `prefix`, in order.
    dynamic_array<core::string> RecordOf(const char* prefix) const;
    int GetPresentCount() const { return m_PresentCount; }

    void SetPresentMode(PresentMode mode) { m_PresentMode = mode; }
    // An invalid device stays invalid while recovery is refused.
    void SetValidState(bool valid, bool canRecover);
    void SetSyncAtEndOfFrame(bool sync) { m_SyncAtEndOfFrame = sync; }

private:
    void Record(const char* text);
    void Record(const char* name, int argument);
    void Append(core::string entry);

    dynamic_array<core::string> m_Record;
    PresentMode m_PresentMode;
    bool m_InsideFrame;
    bool m_Valid;
    bool m_CanRecover;
    bool m_SyncAtEndOfFrame;
    bool m_SRGBWrite;
    bool m_InvertProjection;
    int m_PresentCount;
};
