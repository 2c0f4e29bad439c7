#pragma once
// A client device built by hand around the recording device, in mode 1 or
// 2, with or without its worker, for the tests of the threaded device.

#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>
#include <gtest/gtest.h>

class ClientHarness
{
public:
    // The real device is handed over; with a worker the worker owns it.
    ClientHarness(GfxThreadingMode mode, GfxCreateDeviceFlags flags, GfxDeviceRecording* real,
                  size_t ringSize = GfxDeviceClient::kMainQueueSize)
        : m_SavedMode(GetGfxThreadingMode()), m_Real(real)
    {
        SetGfxThreadingMode(mode);
        m_Client = VORLA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, flags, ringSize);
        if (m_Client->GetWorker() != nullptr)
            m_Client->GetWorker()->SetRealDevice(real);
        m_Client->SetRealDevice(real);
        if (mode == kGfxThreadingModeThreaded && m_Client->GetWorker() != nullptr)
            m_Client->GetWorker()->Startup();
    }
    ~ClientHarness()
    {
        const bool ownsReal = m_Client->GetWorker() == nullptr;
        VORLA_DELETE(m_Client, kMemGfxDevice);
        if (ownsReal)
            VORLA_DELETE(m_Real, kMemGfxDevice);
        SetGfxThreadingMode(m_SavedMode);
    }

    GfxDeviceClient& Client() { return *m_Client; }
    GfxDeviceRecording& Real() { return *m_Real; }
    // Everything recorded so far has run on the render thread.
    void Sync() { m_Client->FinishRendering(); }

    // Without a worker: runs everything recorded so far on this thread.
    void Drain()
    {
        ThreadedStreamBuffer& queue = *m_Client->GetMainCommandQueue();
        queue.WriteValueType<int32_t>(kGfxCmd_EndOfCommandQueue);
        queue.WriteSubmitData();
        GfxDeviceWorker reader(&queue);
        reader.SetRealDevice(m_Real);
        reader.RunExt(queue);
        queue.ReadReleaseData();
        reader.SetRealDevice(nullptr);
    }

    // The bytes of the main ring from offset.
    const uint8_t* Ring(size_t offset = 0) const
    {
        return static_cast<const uint8_t*>(m_Client->GetMainCommandQueue()->GetBuffer()) + offset;
    }
    template<class T> T RingAt(size_t offset) const
    {
        T value;
        memcpy(&value, Ring(offset), sizeof(T));
        return value;
    }

private:
    GfxThreadingMode m_SavedMode;
    GfxDeviceRecording* m_Real;
    GfxDeviceClient* m_Client;
};

inline GfxDeviceRecording* NewRecordingDevice()
{
    return VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(kGfxRendererMetal, 64, 32);
}
