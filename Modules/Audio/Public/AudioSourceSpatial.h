#pragma once
// The formulas of the audio source's spatial pass that stand alone from the
// source, and the post-effect gain of a spatializer. Main thread only.

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class GameObject;
class Transform;
namespace Vorla
{
class Component;
class Type;
}

// A curve read at a distance: at distance / maxDistance, except that a curve
// of exactly one key (or any curve when maxDistance is not above 0) gives its
// first key; 0 for a curve without keys.
float ReadCurveAtDistance(const AnimationCurve& curve, float distance, float maxDistance);

// The reverb-zone mix (0 to 1.1) as a room level in millibels, truncated
// toward zero: 1 is 0, above 1 up to +1000, down to -10000 at 0.
int32_t ReverbRoomLevelForMix(float mix);

// The low-pass cutoff in Hz for a level value: 0 to 1 spans 10 Hz to
// 22000 Hz, below 0 is 10 Hz, above 1 is 22000 Hz.
float LowpassCutoffForLevel(float level);

// Sets the mix of the effect's first input connection; nothing for a null
// effect or one without input. Failures are logged.
void SetPostDSPGain(FMOD::DSP* dsp, float gain);

// The physics body's type, or null while no registry numbers one. Looked up
// by name once per registry and type count instead of on every pass.
const Vorla::Type* FindRigidbodyType();

// The game object's first transform and first physics body (null when it
// has none), found in one walk over its components.
struct SourceComponents
{
    Transform* transform = nullptr;
    Vorla::Component* body = nullptr;
};
// `bodyType` is FindRigidbodyType(), which a caller may hold for a pass.
SourceComponents FindSourceComponents(const GameObject& gameObject, const Vorla::Type* bodyType);

// The transform's local-to-world matrix and world position. A transform
// without a parent has its position as the matrix's translation, so only a
// child walks its parents a second time.
void WorldMatrixAndPosition(const Transform& transform, Matrix4x4f& matrix, Vector3f& position);
