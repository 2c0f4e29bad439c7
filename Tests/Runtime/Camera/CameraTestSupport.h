#pragma once
// Cameras on game objects for the camera layer's tests: the classes are
// registered once per process (with the render manager their graphics
// settings create), and a fixture with a job queue of explicit size.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <vector>

void EnsureCameraClasses();

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active "name" at the position looking down +z, with a reset camera.
    Camera* NewCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool active = true);
    void Destroy(Camera* camera);

    std::vector<GameObject*> m_GameObjects;
    int m_Workers = 2;
};

// The recording device as the main device, and the shared pass context, for
// tests that render cameras.
struct CameraRecordingDevice : meshtests::RecordingDeviceTest
{
    void TestBody() override {}
    void Start();
    using meshtests::RecordingDeviceTest::Device;
    using meshtests::RecordingDeviceTest::TearDown;
};
