#pragma once
// The classes the serialized-data harnesses read, registered once per process:
// the object model's own (or those a higher library registers) and the test
// asset class with a stored form of every common shape.

void InitializeFuzzObjectModel(void (*registerClasses)() = nullptr);
