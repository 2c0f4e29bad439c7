#pragma once
// The three events performance reporting sends under the service "perf": the
// worst frame-time stretch, each scene load's timing and the start-up timing.

#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Analytics
{
    // The protocol version the three events are queued with.
    const uint32_t kPerformanceEventVersion = 1;
    extern const char* const kPerformanceServiceName;

    class RenderingInfoEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        static const uint32_t kBinCount = 120;

        RenderingInfoEvent();

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        // Copies 120 counts; the averages are truncated.
        void SetFrameStats(const uint32_t* bins, uint32_t frameDrops, float drawCalls, float batches);

        // The counts as 480 little-endian bytes in Base64, then one line feed.
        static void EncodeFrameBins(const uint32_t* bins, core::string& out);

    private:
        uint32_t m_FrameBins[kBinCount] = {};
        uint32_t m_FrameDrops = 0;
        uint32_t m_DrawCalls = 0;
        uint32_t m_Batches = 0;
    };

    class SceneLoadTimeEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        SceneLoadTimeEvent();

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        // The four times in milliseconds, as the scene loader measures them;
        // they are kept in nanoseconds.
        void SetSceneLoad(const core::string& name, int32_t index, float backgroundMs, float integrateMs,
                          float timeSlicedIntegrateMs, float totalMs);

        // Milliseconds to whole nanoseconds, in single precision as measured.
        static uint64_t ToNanoseconds(float milliseconds);

    private:
        core::string m_SceneName;
        int32_t m_SceneIndex = 0;
        uint64_t m_BackgroundTime = 0;
        uint64_t m_IntegrateTime = 0;
        uint64_t m_TimeSlicedIntegrateTime = 0;
        uint64_t m_TotalTime = 0;
    };

    class StartupTimeEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        StartupTimeEvent();

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        // Seconds since start-up each; they are kept in microseconds and a
        // time that stayed 0 is not written.
        void SetGraphicsTimingInfo(double graphicsDone);
        void SetAssembliesTimingInfo(double assembliesDone, double domainDone);
        void SetSceneTimingInfo(double firstScene, double sceneInit, double sceneDone);

        static uint64_t ToMicroseconds(double seconds);

    private:
        uint64_t m_GraphicsDone = 0;
        uint64_t m_AssembliesDone = 0;
        uint64_t m_DomainDone = 0;
        uint64_t m_FirstScene = 0;
        uint64_t m_SceneInit = 0;
        uint64_t m_SceneDone = 0;
    };
}
}
