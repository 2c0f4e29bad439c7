#pragma once
// Draws a sky material around a camera: a huge unit mesh centred on it with a
// projection that has no far plane, the sun as its only light. A material of
// exactly six unlit passes draws the six cube faces, one per pass; any other
// draws the sphere once per eligible pass. Main thread.

class Camera;
class GfxDevice;
class Material;

class Skybox
{
public:
    // Nothing when the material is null. The device's matrices are restored.
    static void RenderSkybox(Material* material, const Camera& camera);
    // The material's pass `face` with the six-face mesh's face (0 +z, 1 -z,
    // 2 +x, 3 -x, 4 +y, 5 -y); a grab pass or a pass that fails to apply draws nothing.
    static void RenderSingleFace(Material& material, int face);
    static void RenderAllFaces(Material& material);
    // "_WorldSpaceLightPos0" and "_LightColor0" from the render settings'
    // sun; zero ambient harmonics.
    static void SetupSun(const Camera& camera, GfxDevice& device);

    // While above 0 the sun gives direction but no colour (reflection
    // probes raise it around their cube renders).
    static int m_DisableSun;
};
