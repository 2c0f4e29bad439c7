#pragma once
// The audio source's tests: the player's test classes, the physics classes
// and the audio classes registered once per process.

#include "Modules/Audio/Public/AudioSource.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <string>

// Registers and initialises the classes the first time; later calls do nothing.
void EnsureAudioSourceTestClasses();

// A source made as the loader makes one: constructor defaults, no game object.
AudioSource* NewBareAudioSource();

// Runs the reference script with the arguments; its standard output.
std::string RunAudioSourceReference(const std::string& arguments);
