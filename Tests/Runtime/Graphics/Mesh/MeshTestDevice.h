/*
 * Puts a recording device behind the global device for the length of one test. SetUp installs the
 * factory, creates the device and only then swaps the default channel mask; TearDown puts the mask
 * back before it restores the hooks. In between, the device notes buffer flags before passing each
 * call to its base class and hands out declarations that remember their layout.
 */
#pragma once
// The main device as the player creates it for tests: the recording device
// on the OpenGL ES 3 renderer, whose declarations record the layout they
// were made for.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace meshtests
{
struct RecordedDeclaration : VertexDeclaration
{
    VertexChannelsInfo channels;
};

class DeclaringRecordingDevice : public GfxDeviceRecording
{
public:
    explicit DeclaringRecordingDevice(GfxDeviceRenderer renderer) : GfxDeviceRecording(renderer) {}
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& info) override
    {
        // Nothing is looked up here, so two calls with equal layouts make two declarations and
        // count as two.
        ++declarationsMade;
        m_Declarations.emplace_back(new RecordedDeclaration());
        // The layout is copied, so it stays readable after the caller's info is gone.
        m_Declarations.back()->channels = info;
        return m_Declarations.back().get();
    }
    int declarationsMade = 0;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, GfxUpdateBufferFlags flags) override
    {
        bufferFlags.push_back(flags);
        return GfxDeviceRecording::CreateBuffer(desc, data, flags);
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) override
    {
        bufferFlags.push_back(flags);
        GfxDeviceRecording::UpdateBuffer(buffer, data, flags);
    }
    // The flags of every buffer creation and update, in order.
    std::vector<GfxUpdateBufferFlags> bufferFlags;

private:
    // Owned through pointers, so an address already handed out stays valid when the vector grows.
    std::vector<std::unique_ptr<RecordedDeclaration>> m_Declarations;
};

class RecordingDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Hooks.Install(&NewRecordingDevice<DeclaringRecordingDevice>);
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        m_SavedDefaults = GetGraphicsCaps().defaultVertexChannelMask;
        GetGraphicsCaps().defaultVertexChannelMask = 0x86;
    }
    void TearDown() override
    {
        GetGraphicsCaps().defaultVertexChannelMask = m_SavedDefaults;
        m_Hooks.Restore();
    }
    // The cast holds because SetUp installed a factory for exactly this type.
    DeclaringRecordingDevice& Device() { return static_cast<DeclaringRecordingDevice&>(GetGfxDevice()); }

    RecordingDeviceHooks m_Hooks;
    uint32_t m_SavedDefaults = 0;
};
} // namespace meshtests
