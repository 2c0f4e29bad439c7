#pragma once
// The audio source's tests: the player's test classes, the physics classes
// and the audio classes registered once per process, and the scene they share.

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Registers and initialises the classes the first time; later calls do nothing.
void EnsureAudioSourceTestClasses();

// A source made as the loader makes one: constructor defaults, no game object.
AudioSource* NewBareAudioSource();

// Runs the reference script with the arguments; its standard output.
std::string RunAudioSourceReference(const std::string& arguments);

// The scene the source tests play in: the audio manager in slot 3 over the
// no-sound output, rendered by a clock the test moves one frame at a time; a
// tone clip; game objects the test adds, destroyed at the end. Objects are
// held by instance ID and looked up again before use.
class AudioSourceSceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    AudioManager& Manager() const;
    AudioClip& Clip() const;
    AudioSource& Source(int id) const;

    // One frame: the clock moves on, then the manager's frame pass.
    void Frame();

    int m_Manager = 0;
    int m_Clip = 0;
    std::vector<int> m_Objects;
};
