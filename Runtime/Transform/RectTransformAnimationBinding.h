#pragma once
// Float curves on a rect transform's anchors, anchored position, size, pivot
// and local depth; handed to the animation module at class start-up when
// that module is present. Main thread.

// The custom binding number of rect transforms.
enum { kRectTransformPropertyBinding = 28 };

void InitializeRectTransformAnimationBindingInterface();
