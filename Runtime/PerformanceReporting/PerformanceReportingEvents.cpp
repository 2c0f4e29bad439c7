/*
 * Turns performance measurements into the JSON bodies of three cloud events. The setters convert
 * times and averages to unsigned integers when they are called, and ToJsonString later writes the
 * base event followed by the stored values. Every conversion from floating point goes through one
 * truncating helper, so a bad clock value cannot reach an integer cast.
 */
#include "Runtime/PerformanceReporting/PerformanceReportingEvents.h"

#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Utilities/Base64.h"

#include <cstring>

namespace VorlaEngine
{
namespace Analytics
{
    const char* const kPerformanceServiceName = "perf";

namespace
{
    // Times are converted from float and double and may be negative or not a
    // number on a broken clock: those become 0 rather than an undefined cast.
    template<class F>
    uint64_t TruncateToUnsigned(F value)
    {
        // Any comparison with NaN is false, so the negated test catches NaN together with zero and
        // negatives; a plain value <= 0 would let it through to the cast.
        if (!(value > F(0)))
            return 0;
        // In float and in double this constant rounds to 2^64, the first value that no longer
        // fits, so >= stops everything too large, infinity included.
        if (value >= F(18446744073709551615.0))
            return UINT64_MAX;
        return static_cast<uint64_t>(value);
    }

    // The key is left out altogether at 0. That covers a step that was never noted as well as a
    // negative or NaN time which the conversion turned into 0.
    void WriteIfNotZero(JSONWrite& writer, uint64_t& value, const char* name)
    {
        if (value != 0)
            writer.Transfer(value, name);
    }
}

    RenderingInfoEvent::RenderingInfoEvent()
        : CloudServiceEvent("renderingInfo", CloudWebService::kCloudEventFlagsNone)
    {
    }

    void RenderingInfoEvent::SetFrameStats(const uint32_t* bins, uint32_t frameDrops, float drawCalls, float batches)
    {
        // The caller's pointer must cover kBinCount counts: m_FrameBins is an array, so sizeof
        // gives 120 * 4 = 480 bytes.
        std::memcpy(m_FrameBins, bins, sizeof(m_FrameBins));
        m_FrameDrops = frameDrops;
        // The fraction is cut, not rounded: an average of 99.9 draw calls is sent as 99.
        m_DrawCalls = static_cast<uint32_t>(TruncateToUnsigned(drawCalls));
        m_Batches = static_cast<uint32_t>(TruncateToUnsigned(batches));
    }

    void RenderingInfoEvent::EncodeFrameBins(const uint32_t* bins, core::string& out)
    {
        unsigned char bytes[kBinCount * 4];
        for (uint32_t i = 0; i < kBinCount; ++i)
        {
            // Shifting the bytes out fixes their order whatever the machine's own is: a count of
            // 300 (0x012C) becomes 2C 01 00 00.
            bytes[i * 4 + 0] = static_cast<unsigned char>(bins[i]);
            bytes[i * 4 + 1] = static_cast<unsigned char>(bins[i] >> 8);
            bytes[i * 4 + 2] = static_cast<unsigned char>(bins[i] >> 16);
            bytes[i * 4 + 3] = static_cast<unsigned char>(bins[i] >> 24);
        }
        // 480 is divisible by 3, so the counts encode to 640 Base64 symbols with no padding.
        Base64Encode(bytes, sizeof(bytes), out);
        out += '\n';
    }

    void RenderingInfoEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        core::string bins;
        EncodeFrameBins(m_FrameBins, bins);
        writer.Transfer(bins, "frame_bins");
        writer.Transfer(m_FrameDrops, "frame_drops");
        writer.Transfer(m_DrawCalls, "draw_calls");
        writer.Transfer(m_Batches, "batches");
    }

    SceneLoadTimeEvent::SceneLoadTimeEvent()
        : CloudServiceEvent("sceneLoadingTime", CloudWebService::kCloudEventFlagsNone)
    {
    }

    uint64_t SceneLoadTimeEvent::ToNanoseconds(float milliseconds)
    {
        // 2.5 ms gives 2500000. The product is a float with 24 significant bits, so above 16777216
        // ns (about 16.8 ms) results move in steps of 2 ns or more.
        return TruncateToUnsigned(milliseconds * 1000000.0f);
    }

    void SceneLoadTimeEvent::SetSceneLoad(const core::string& name, int32_t index, float backgroundMs, float integrateMs,
                                          float timeSlicedIntegrateMs, float totalMs)
    {
        m_SceneName = name;
        m_SceneIndex = index;
        m_BackgroundTime = ToNanoseconds(backgroundMs);
        m_IntegrateTime = ToNanoseconds(integrateMs);
        m_TimeSlicedIntegrateTime = ToNanoseconds(timeSlicedIntegrateMs);
        m_TotalTime = ToNanoseconds(totalMs);
    }

    void SceneLoadTimeEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        writer.Transfer(m_SceneName, "scene_name");
        writer.Transfer(m_SceneIndex, "scene_index");
        writer.Transfer(m_BackgroundTime, "background_time");
        writer.Transfer(m_IntegrateTime, "integrate_time");
        writer.Transfer(m_TimeSlicedIntegrateTime, "ts_integrate_time");
        writer.Transfer(m_TotalTime, "total_time");
    }

    StartupTimeEvent::StartupTimeEvent()
        : CloudServiceEvent("startupTime", CloudWebService::kCloudEventFlagsHighPriority)
    {
    }

    uint64_t StartupTimeEvent::ToMicroseconds(double seconds)
    {
        // 0.25 s gives 250000; a positive time below one microsecond is cut to 0 and so is not
        // written either.
        return TruncateToUnsigned(seconds * 1000000.0);
    }

    // The three setters fill separate fields and can be called in any order; what is not set stays
    // 0 and is missing from the JSON.
    void StartupTimeEvent::SetGraphicsTimingInfo(double graphicsDone)
    {
        m_GraphicsDone = ToMicroseconds(graphicsDone);
    }

    void StartupTimeEvent::SetAssembliesTimingInfo(double assembliesDone, double domainDone)
    {
        m_AssembliesDone = ToMicroseconds(assembliesDone);
        m_DomainDone = ToMicroseconds(domainDone);
    }

    void StartupTimeEvent::SetSceneTimingInfo(double firstScene, double sceneInit, double sceneDone)
    {
        m_FirstScene = ToMicroseconds(firstScene);
        m_SceneInit = ToMicroseconds(sceneInit);
        m_SceneDone = ToMicroseconds(sceneDone);
    }

    void StartupTimeEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        WriteIfNotZero(writer, m_GraphicsDone, "gfx_done");
        WriteIfNotZero(writer, m_AssembliesDone, "assemblies_done");
        WriteIfNotZero(writer, m_DomainDone, "domain_done");
        WriteIfNotZero(writer, m_FirstScene, "first_scene");
        WriteIfNotZero(writer, m_SceneInit, "scene_init");
        WriteIfNotZero(writer, m_SceneDone, "scene_done");
    }
}
}
