#pragma once
// One class set for every audio test in the process: the runtime's start-up
// steps, the engine classes, the audio classes and the stand-ins test files
// add, registered and initialised once whichever test runs first.

// Registers and initialises everything on the first call.
void EnsureAudioTestClasses();

// A test file's stand-in class, registered with the others; define one at
// namespace scope (static initialisation, before any test runs).
struct AudioTestClassRegistration
{
    explicit AudioTestClassRegistration(void (*registerClass)());
};
