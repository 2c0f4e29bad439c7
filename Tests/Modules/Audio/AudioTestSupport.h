#pragma once
// One class set for every audio test in the process: the runtime's start-up
// steps, the engine classes, the audio classes and the stand-ins test files
// add, registered and initialised once whichever test runs first.

#include <vector>

// Registers and initialises everything on the first call.
void EnsureAudioTestClasses();

// A test file's stand-in class, registered with the others; define one at
// namespace scope (static initialisation, before any test runs).
struct AudioTestClassRegistration
{
    explicit AudioTestClassRegistration(void (*registerClass)());
};

class AudioManager;

// A test's audio manager, reset and in the manager context but not yet awake,
// on the engine's file system (the kit opens resources through it) and the
// headless clock `clock`.
AudioManager* StartTestAudioManager(double (*clock)(void*));

// Destroys the clips of `clipIDs` still alive (by ID: the module destroys
// clips it refuses), then the manager; clears the clock and stops the file
// system.
void StopTestAudioManager(AudioManager* audio, const std::vector<int>& clipIDs);
