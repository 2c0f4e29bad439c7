#pragma once
// What the rich-text control tests share: the UI and rich-text images and the
// test classes registered, components resolved through them, and frames of
// the engine clock (scaled and unscaled given apart) that step coroutines.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <span>

namespace ControlsTests
{
// Registers the images once; the test image is "RichTextControlsTests.dll".
void EnsureControlClasses(std::span<const DravikClassDefinition> testClasses = {});
DravikClass* ControlTestClass(const char* name);

// One frame: both clocks advance and coroutines take their next step. The
// real-time clock that WaitForSecondsRealtime reads advances by the unscaled
// length too, so real-time waits are counted in frames.
void Step(float unscaled = 1.0f / 60.0f, float scaled = 1.0f / 60.0f);

struct ControlsTest : UITests::WidgetTest
{
    void SetUp() override;
    void TearDown() override;
};
} // namespace ControlsTests
