#pragma once
// Helpers of the physics manager's step and interpolation.

// The share of the last step that the clock has passed: 0 before the step
// (or for a negative or undefined share), at most 1.
float PhysicsInterpolationFraction(double now, double lastSimulationTime, float lastSimulationStep);
