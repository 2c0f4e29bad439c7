#pragma once
// The stand-in Metal device (lavapipe) as the selected rendering API, with
// failed assertions recorded instead of stopping the process, for tests of
// the shell's Metal paths.

#include "Classes/VorlaAppController.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Metal/Metal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShellMetalDevice
{
public:
    // Call under ASSERT_NO_FATAL_FAILURE: fails the test without Vulkan 1.3.
    void Create()
    {
        Assertions().clear();
        m_PreviousHandler = foundation::SetAssertionFailureHandler([](const char* text) { Assertions().push_back(text); });
        device = mtl::MTLCreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "Vulkan 1.3 (lavapipe) is required";
        m_SavedApi = _renderingAPI;
        m_SavedDevice = _MetalDevice;
        _renderingAPI = apiMetal;
        _MetalDevice = device;
    }

    void Destroy()
    {
        _renderingAPI = m_SavedApi;
        _MetalDevice = m_SavedDevice;
        if (device != nullptr)
            mtl::Release(device);
        device = nullptr;
        foundation::SetAssertionFailureHandler(m_PreviousHandler);
    }

    static std::vector<std::string>& Assertions()
    {
        static std::vector<std::string> texts;
        return texts;
    }

    mtl::MTLDevice* device = nullptr;

private:
    int m_SavedApi = 0;
    void* m_SavedDevice = nullptr;
    foundation::AssertionFailureHandler m_PreviousHandler = nullptr;
};
