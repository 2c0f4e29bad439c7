#pragma once
// The 128-bit change hashes the GI runtime compares with what it sent last:
// the environment, the sky box, lights and materials. Each is SpookyHash V2
// chained: every step hashes a few bytes with the previous result as seeds.
// Main thread.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/VorlaPropertySheet.h"
#include "Runtime/Utilities/Hash128.h"

class Light;
class Material;

Hash128 ComputeEnvironmentLightingHash();
Hash128 ComputeEnvironmentHashFromSkybox();
Hash128 ComputeSkyboxHash(Material& material);
Hash128 ComputeLightHash(const Light& light);

// Seeds a, then the bytes of b, then those of c.
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c);
// Components as trunc(x × 1000 + 0.5), from seeds (0, 0).
Hash128 QuantisedMatrixHash(const Matrix4x4f& m);
Hash128 QuantisedVectorHash(const Vector3f& v);

// The name, scale, offset and, when the texture resolves, its sampling
// settings; never the texture's identity or pixels.
void HashTexEnv(const std::pair<const Lumaq::FastPropertyName, VorlaPropertySheet::VorlaTexEnv>& entry, Hash128& hash);

namespace gi
{
// Independent of the order properties were added in; (0, 0) for null.
Hash128 ComputeAllPropsHash(Material* material);
// Shader contents do not enter the hashes: always (0, 0).
Hash128 ComputeShaderContentsHash(Material* material);
bool HasBakedEmissive(Material& material);
bool HasRealtimeEmissive(Material& material);
} // namespace gi
