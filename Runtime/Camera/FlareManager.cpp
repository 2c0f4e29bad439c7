/*
 * Fades one visibility per flare entry for the current camera and draws the visible entries as
 * quads in view space. RenderFlares leads: it runs Update, which picks targets on the main thread
 * and waits for jobs to step the values, then gathers the drawable flares, copies their data into
 * one block for the geometry jobs and draws the vertices in runs of equal texture. An entry's
 * index is also its index in each camera's visibility array, so AddFlare and AddCamera keep those
 * arrays as long as the entry list.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
RuntimeStatic<FlareManager> s_FlareManager("", "", kMemRenderer, 16, kRuntimeStaticCreateOnFirstAccess, 0);

// Position, colour and the first texture coordinate.
DefaultMeshVertexFormat gFlareVertexFormat(ShaderChannelMask((1u << 0) | (1u << 2) | (1u << 3)));

constexpr int kFlaresPerVisibilityJob = 10;
constexpr float kDirectionalRayLength = 10000.0f;
constexpr float kRotationFactor = 1.4f;
constexpr float kSizeUnit = 0.01f;

// A batch of fades for one job. Update allocates it and the job deletes it, so nothing may read it
// after scheduling.
struct VisibilityJobData
{
    struct Item
    {
        // Points into the camera's visibility array, which must not be resized until the job is
        // done.
        float* visibility;
        float fadeSpeed;
        float target;
    };
    Item items[kFlaresPerVisibilityJob];
    int count = 0;
    float deltaTime = 1.0f;
};

// 1 when the flare is in view and nothing solid lies between it and the
// camera. The cast moves transforms into the physics scene first, so it
// runs here on the main thread rather than in the fading jobs.
float FlareTarget(const FlareManager::FlareEntry& entry, const Vector3f& viewport, float farPlane,
                  const Vector3f& cameraPosition, IRaycast* raycast)
{
    // A directional source has no distance, so the far plane cannot hide it.
    const bool inDepth = entry.directional != 0 || viewport.z < farPlane;
    if (!inDepth || !(viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f))
        return 0.0f;
    // Without a physics interface nothing can block the flare, so the screen test alone decides.
    if (raycast == nullptr)
        return 1.0f;
    Vector3f direction;
    float length;
    if (entry.directional != 0)
    {
        // For a directional entry the position holds the forward axis; the source lies the
        // opposite way, so the ray runs against it.
        direction = entry.position * -1.0f;
        length = kDirectionalRayLength;
    }
    else
    {
        const Vector3f towards = entry.position - cameraPosition;
        length = Magnitude(towards);
        // A source exactly at the camera would divide by zero; it gets an arbitrary axis and a ray
        // of length 0.
        direction = length > 0.0f ? towards / length : Vector3f(0, 0, 1);
    }
    RaycastHit hit;
    // The ray wants the layers that block, so the ignore mask is inverted: ignoring only layer 2
    // (0x4) gives 0xFFFFFFFB, while the default ignores every layer and gives 0.
    return raycast->Raycast(Ray(cameraPosition, direction), length, int(~entry.ignoreLayers),
                            kQueryTriggerInteractionUseGlobal, hit)
               ? 0.0f
               : 1.0f;
}

// Steps each value towards its target. With fadeSpeed 3 and a delta of 0.1 the step is 0.3: a
// hidden flare rises from 0 to 0.3, a fully visible one falls from 1 to 0.85. Targets are 0 or 1,
// so clamping to that range also prevents overshoot.
void UpdateVisibilityJob(void* userData)
{
    VisibilityJobData& job = *static_cast<VisibilityJobData*>(userData);
    for (int i = 0; i < job.count; ++i)
    {
        const VisibilityJobData::Item& item = job.items[i];
        float& v = *item.visibility;
        const float step = item.fadeSpeed * job.deltaTime;
        if (item.target > v)
            v = std::min(v + step, 1.0f);
        else if (item.target < v)
            v = std::max(v - step * 0.5f, 0.0f);
    }
    VisibilityJobData* done = &job;
    VORLA_DELETE(done, kMemTempJobAlloc);
}

// What one flare's geometry job reads: copied, so the job needs nothing else.
struct FlareJobHeader
{
    Matrix4x4f worldToCamera;
    float brightness; // brightness x visibility
    ColorRGBAf color;
    int32_t textureLayout;
    float fogDensity;
    // Distance at which a directional flare is placed, beyond the near plane so that it is not
    // clipped.
    float twiceNear;
    uint8_t directional;
    uint8_t useFog;
    Vector3f position;
    Vector2f halfTexel;
    uint32_t elementCount;
    // Points at this flare's copied elements in the same block as the header.
    const FlareElement* elements;
};

// Piecewise gamma curve for a brightness that may exceed 1: 0.5 gives about 0.735, and 2 gives
// about 1.37 through the plain power at the end.
float LinearToGammaBrightness(float b)
{
    if (b <= 0.0f)
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 0.4166667f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 0.45454547f);
}

// Clamps before the cast, as a float outside the byte's range has no defined conversion, and
// rounds to nearest: 0.5 becomes 128.
ColorRGBA32 Quantise(const ColorRGBAf& c)
{
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Writes four vertices per element, the count RenderFlares reserved for this entry. All elements
// share the source's view depth and differ in their place on the line to the screen centre, size,
// colour and image.
void RenderGeometryJob(DynamicVBOGeometryJobData* data, unsigned index)
{
    const FlareJobHeader& h = *static_cast<const FlareJobHeader*>(data[index].jobRecord);
    FlareVertex* out = static_cast<FlareVertex*>(data[index].vertexData);
    // No vertex memory was provided for this entry, so there is nothing to write to.
    if (out == nullptr)
        return;
    // A direction is turned without the camera's translation and scaled to twice the near
    // distance; a near plane of 0.3 puts the flare 0.6 away. Other sources are transformed as
    // points.
    const Vector3f a = h.directional != 0 ? h.worldToCamera.MultiplyVector3(h.position * -h.twiceNear)
                                          : h.worldToCamera.MultiplyPoint3(h.position);
    const float planar = std::sqrt(a.x * a.x + a.y * a.y);
    // A source on the view axis has no screen direction; the fallback avoids dividing by almost
    // zero.
    const Vector2f d = planar > 1e-5f ? Vector2f(a.x / planar, a.y / planar) : Vector2f(1, 0);
    float b = h.brightness;
    if (h.useFog != 0)
        b *= 1.0f - RenderSettings::CalcFogFactor(h.fogDensity, a.z);
    const float g = LinearToGammaBrightness(b);
    const bool linear = GetActiveColorSpace() == 1;
    for (uint32_t i = 0; i < h.elementCount; ++i)
    {
        const FlareElement& element = h.elements[i];
        float uv[4];
        GetFlareImageRect(h.textureLayout, element.imageIndex, h.halfTexel, uv);
        // Scaling by depth cancels the perspective divide, so an element keeps its screen size at
        // any distance. Size 10 at z -5 gives 10 * -5 * 0.01 = -0.5; the negative sign in front of
        // the camera is what SetupMonoFlareElement's corner order relies on. Zoom also scales by
        // the ungamma'd brightness.
        const float s = element.size * a.z * (element.zoom != 0 ? kSizeUnit * b : kSizeUnit);
        // The extent is half a diagonal of the quad. Unrotated it is (s, s), of length about 1.414
        // s; rotated it points along the line to the centre with length 1.4 s, so both forms are
        // nearly equal in size.
        const Vector2f extent = element.rotate != 0 ? Vector2f(kRotationFactor * s * d.x, kRotationFactor * s * d.y)
                                                    : Vector2f(s, s);
        ColorRGBAf c = element.color;
        if (element.useLightColor != 0)
        {
            c = ColorRGBAf(c.r * h.color.r, c.g * h.color.g, c.b * h.color.b, c.a * h.color.a);
            // The fade flag counts only together with the light colour: with fade off the
            // brightness is left out here, while an element using its own colour is dimmed
            // regardless.
            if (element.fade != 0)
                c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        }
        else
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        ColorRGBA32 color = Quantise(c);
        if (linear)
        {
            // Only the colour channels are converted to linear, from their already quantised
            // values; alpha is carried over as it was.
            const uint8_t alpha = color.a;
            color = Quantise(ColorRGBAf(GammaToLinearSpace(color.r / 255.0f), GammaToLinearSpace(color.g / 255.0f),
                                        GammaToLinearSpace(color.b / 255.0f), 0.0f));
            color.a = alpha;
        }
        const float t = element.position;
        // Depth stays fixed while x and y shrink, so the projected centre moves evenly along the
        // line: 0 is the source, 1 the screen centre, and 2 the source mirrored through it.
        const Vector3f centre(a.x * (1.0f - t), a.y * (1.0f - t), a.z);
        SetupMonoFlareElement(out, extent, Vector2f(uv[0], uv[1]), Vector2f(uv[2], uv[3]), color, centre);
        out += 4;
    }
}

// The job entries sit at the start of the block, so freeing them also frees the headers and copied
// elements behind them.
void ReleaseGeometryJobMem(DynamicVBOGeometryJobData* data)
{
    VORLA_FREE(kMemTempJobAlloc, data);
}
} // namespace

FlareManager& GetFlareManager()
{
    return *s_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager.GetPtr();
}

FlareManager::FlareManager() : m_Flares(kMemRenderer)
{
}

FlareManager::~FlareManager()
{
}

// Reuse resets the visibilities but leaves the slot's other fields as they were. Growing the list
// can move the entries, so a reference from GetEntry must not be kept across this call.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (m_Flares[i].used == 0)
        {
            m_Flares[i].used = 1;
            // Every camera starts the reused slot from 0, otherwise the new flare would inherit
            // the fade of the one before it.
            for (auto& [camera, visibilities] : m_Cameras)
                visibilities[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.used = 1;
    m_Flares.push_back(entry);
    for (auto& [camera, visibilities] : m_Cameras)
        visibilities.push_back(0.0f);
    return int(m_Flares.size() - 1);
}

// Sizes the array to the current entry list, so entry indices are valid in it at once.
void FlareManager::AddCamera(Camera& camera)
{
    dynamic_array<float> visibilities(kMemRenderer);
    visibilities.resize_initialized(m_Flares.size(), 0.0f);
    m_Cameras[&camera] = visibilities;
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

float FlareManager::GetVisibility(const Camera& camera, int index) const
{
    // The cast only matches the map's key type; the camera is not changed.
    auto found = m_Cameras.find(const_cast<Camera*>(&camera));
    if (found == m_Cameras.end() || index < 0 || size_t(index) >= found->second.size())
        return -1.0f;
    return found->second[size_t(index)];
}

// Does nothing when the current camera has no visibility array. Otherwise it refreshes positions,
// picks a target per used entry and returns only after the jobs have written the new values.
void FlareManager::Update()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    auto found = camera != nullptr ? m_Cameras.find(camera) : m_Cameras.end();
    if (found == m_Cameras.end())
        return;
    dynamic_array<float>& visibilities = found->second;
    TimeManager* time = GetTimeManagerPtr();
    // Outside play a whole second passes per update: at the default fade speed the step is 3, or
    // 1.5 downwards, so flares reach their target at once.
    const float deltaTime = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    dynamic_array<Job> jobs(kMemTempAlloc);
    VisibilityJobData* job = nullptr;
    IRaycast* raycast = GetRaycastInterface();
    const float farPlane = camera->GetFar();
    const Vector3f cameraPosition = camera->GetPosition();
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        FlareEntry& entry = m_Flares[i];
        if (entry.used == 0)
            continue;
        // An entry without a transform keeps the position its owner wrote.
        if (entry.transform != nullptr)
            entry.position = entry.directional != 0 ? entry.transform->TransformDirection(Vector3f(0, 0, 1))
                                                    : entry.transform->GetPosition();
        // Opens a new batch when the last is full; 25 used entries make batches of 10, 10 and 5.
        // Unused slots take no place in a batch.
        if (job == nullptr || job->count == kFlaresPerVisibilityJob)
        {
            job = VORLA_NEW(VisibilityJobData, kMemTempJobAlloc)();
            job->deltaTime = deltaTime;
            jobs.push_back(Job{&UpdateVisibilityJob, job});
        }
        const Vector3f point = entry.directional != 0 ? cameraPosition + entry.position : entry.position;
        const float target = FlareTarget(entry, camera->WorldToViewportPoint(point), farPlane, cameraPosition, raycast);
        // Each item points at a different float, so the jobs can run at once without locking.
        job->items[job->count++] = VisibilityJobData::Item{&visibilities[i], entry.fadeSpeed, target};
    }
    if (jobs.empty())
        return;
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs.data(), int(jobs.size()));
    // The wait is required: the caller reads the visibilities next, and the job list is local to
    // this function.
    CompleteFenceInternal(fence);
}

// Draws nothing if the material, its shader or the current camera is missing. The view and world
// matrices are changed only once vertices exist, and restored at the end.
void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    const BuiltinShaderSettings& lensFlare = settings->GetBuiltinShaderSettings(GraphicsSettings::kLensFlare);
    lensFlare.CreateMaterialIfNeeded(&m_Material, 1);
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Shader* shader = m_Material != nullptr ? m_Material->GetShader() : nullptr;
    if (m_Material == nullptr || shader == nullptr || camera == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    const float fogDensity =
        renderSettings != nullptr && renderSettings->GetUseFog() ? renderSettings->GetFogDensity() : 0.0f;
    const float twiceNear = 2.0f * camera->GetNear();
    // Runs before the visibilities are read, so this draw uses the freshly faded values.
    Update();
    // A camera whose flare layer is not added has no visibilities: nothing to draw.
    auto found = m_Cameras.find(camera);
    if (m_Flares.empty() || found == m_Cameras.end())
        return;
    const dynamic_array<float>& visibilities = found->second;

    // A flare that passed all checks, with its references resolved once. The draw loop relies on
    // this list having the same order as the job entries.
    struct Collected
    {
        const FlareEntry* entry;
        Flare* flare;
        Texture* texture;
        float visibility;
    };
    dynamic_array<Collected> collected(kMemTempAlloc);
    size_t elementCount = 0;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (entry.used == 0 || visibilities[i] <= 0.0f)
            continue;
        Flare* flare = dynamic_instanceID_cast<Flare>(entry.flare.GetInstanceID());
        Texture* texture = flare != nullptr ? dynamic_instanceID_cast<Texture>(flare->GetTexture().GetInstanceID()) : nullptr;
        // A flare without texture or elements would give no vertices, so it takes no job.
        if (texture == nullptr || flare->GetElements().empty())
            continue;
        collected.push_back(Collected{&entry, flare, texture, visibilities[i]});
        elementCount += flare->GetElements().size();
    }
    if (collected.empty())
        return;

    // One block: the job entries, the headers, then the copied elements.
    const size_t count = collected.size();
    // Rounds up to a multiple of 16 so that the next section starts aligned: 40 bytes become (40 +
    // 15) & ~15 = 48.
    const size_t entriesBytes = (count * sizeof(DynamicVBOGeometryJobData) + 15) & ~size_t(15);
    const size_t headersBytes = (count * sizeof(FlareJobHeader) + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(
        VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, entriesBytes + headersBytes + elementCount * sizeof(FlareElement), 16));
    auto* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(block);
    auto* headers = reinterpret_cast<FlareJobHeader*>(block + entriesBytes);
    auto* elements = reinterpret_cast<FlareElement*>(block + entriesBytes + headersBytes);
    for (size_t i = 0; i < count; ++i)
    {
        const Collected& c = collected[i];
        const dynamic_array<FlareElement>& source = c.flare->GetElements();
        // The jobs read this copy, not the asset's own array.
        std::copy(source.begin(), source.end(), elements);
        const Vector2f texel = c.texture->GetTexelSize();
        // The header is built in raw memory and takes the elements pointer before it moves on to
        // the next flare's section.
        new (&headers[i]) FlareJobHeader{worldToCamera, c.entry->brightness * c.visibility, c.entry->color,
                                         c.flare->GetTextureLayout(), fogDensity, twiceNear, c.entry->directional,
                                         uint8_t(c.flare->GetUseFog() ? 1 : 0), c.entry->position,
                                         Vector2f(texel.x * 0.5f, texel.y * 0.5f), uint32_t(source.size()), elements};
        elements += source.size();
        entries[i] = DynamicVBOGeometryJobData{nullptr, nullptr, uint32_t(source.size() * 4), 0, sizeof(FlareVertex), 2,
                                               &headers[i]};
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunkHandle chunk;
    // From here on the block is left to the release callback, so the code below works from the
    // collected list and not from the entries or headers.
    device.ScheduleDynamicVBOGeometryJobsInternal(&RenderGeometryJob, &ReleaseGeometryJobMem, nullptr, entries,
                                                  unsigned(count), kPrimitiveQuads, &chunk);
    if (chunk.vbPtr == nullptr)
        return;

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in view space; leaving the camera's view matrix set would transform
    // them twice.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    ShaderPassContext& pass = *g_SharedPassContext;
    MeshVertexFormat* format = gFlareVertexFormat.GetVertexFormat();
    uint32_t channels = 0;
    uint32_t runStart = 0, runVertices = 0, drawn = 0;
    const Texture* current = nullptr;
    // Draws the pending run as quads, six indices for every four vertices, so 8 vertices use 12.
    // An empty run, or one whose pass returned no usable channels, is skipped.
    auto drawRun = [&]() {
        if (runVertices == 0 || channels == 0xFFFFFFFFu)
            return;
        // The run's first vertex within the chunk.
        const DynamicVBO::DrawParams params = {sizeof(FlareVertex), runStart, runVertices, 2, 0, runVertices / 4 * 6};
        device.GetDynamicVBO().DrawChunk(chunk, channels, gFlareVertexFormat.GetChannels(),
                                         format != nullptr ? format->GetVertexDeclaration(channels, nullptr, false)
                                                           : nullptr,
                                         &params, 1);
    };
    // Consecutive flares with the same texture share a draw; textures A, A, B, A make three draws.
    // With 3, 2 and 1 elements on A, A and B, the first run covers vertices 0 to 19 and the second
    // starts at 20.
    for (const Collected& c : collected)
    {
        const uint32_t vertices = uint32_t(c.flare->GetElements().size() * 4);
        if (c.texture != current)
        {
            // The old run must go out first, while its texture, pass and channels are still set.
            drawRun();
            runStart = drawn;
            runVertices = 0;
            current = c.texture;
            pass.properties.SetTexture(FastTexturePropertyName("_FlareTexture"), c.texture);
            channels = m_Material->SetPassSlow(0, pass, subShader);
        }
        runVertices += vertices;
        // Counts vertices of skipped runs too, so later runs still start at the right place in the
        // chunk.
        drawn += vertices;
    }
    // The loop draws a run only when the texture changes, so the last one is still pending.
    drawRun();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// V grows upwards, so top is larger than bottom. The half texel inset keeps filtering from picking
// up neighbouring images.
void GetFlareImageRect(int layout, int image, const Vector2f& halfTexel, float out[4])
{
    const float hx = halfTexel.x, hy = halfTexel.y;
    auto set = [out](float left, float top, float right, float bottom) {
        out[0] = left;
        out[1] = top;
        out[2] = right;
        out[3] = bottom;
    };
    if (layout == 0)
    {
        if (image <= 0)
            return set(hx, 1 - hy, 1 - hx, 0.5f + hy);
        // Below the wide image, two columns of quarter-height cells. Without the inset, image 4
        // has k 3, column 1, row 1, giving left 0.5, top 0.25, right 1, bottom 0.
        const int k = image - 1, c = k % 2, r = k / 2;
        return set(0.5f * c + hx, 0.5f - 0.25f * r - hy, 0.5f * (c + 1) - hx, 0.5f - 0.25f * (r + 1) + hy);
    }
    if (layout == 1)
    {
        if (image <= 0)
            return set(0, 1, 1 - hx, 0.5f + hy);
        if (image == 1)
            return set(0, 0.5f, 0.5f - hx, 0.25f + hy);
        if (image == 2)
            return set(0, 0.25f, 0.5f - hx, hy);
        // Images from 3 on fill the lower right quarter-width columns in rows of an eighth.
        // Without the inset, image 6 has k 3, giving left 0.75, top 0.375, right 1, bottom 0.25.
        const int k = image - 3, c = k % 2, r = k / 2;
        return set(0.5f + 0.25f * c + hx, 0.5f - 0.125f * r - hy, 0.5f + 0.25f * (c + 1) - hx,
                   0.5f - 0.125f * (r + 1) + hy);
    }
    // A negative layout or image has no cell: the first of a one-column grid.
    const int columns = std::max(layout - 1, 1);
    // Cells run left to right, then down. Layout 3 has two columns, so image 3 is column 1, row 1:
    // left 0.5, top 0.5, right 1, bottom 0 before the inset.
    const int i = std::max(image, 0);
    const int c = i % columns, r = i / columns;
    const float s = 1.0f / float(columns);
    set(s * c + hx, 1 - s * r - hy, s * (c + 1) - hx, 1 - s * (r + 1) + hy);
}

// The corners are the centre plus and minus e and plus and minus e turned by 90 degrees, which
// always forms a square. With e = (-0.5, -0.5), as for a source in front of the camera, corner 0
// lands at the top right and takes uR and vT, followed by top left, bottom left and bottom right.
void SetupMonoFlareElement(FlareVertex* out, const Vector2f& e, const Vector2f& uvTopLeft, const Vector2f& uvBottomRight,
                           const ColorRGBA32& color, const Vector3f& p)
{
    const float uL = uvTopLeft.x, vT = uvTopLeft.y, uR = uvBottomRight.x, vB = uvBottomRight.y;
    out[0] = FlareVertex{Vector3f(p.x - e.x, p.y - e.y, p.z), color, Vector2f(uR, vT)};
    out[1] = FlareVertex{Vector3f(p.x + e.y, p.y - e.x, p.z), color, Vector2f(uL, vT)};
    out[2] = FlareVertex{Vector3f(p.x + e.x, p.y + e.y, p.z), color, Vector2f(uL, vB)};
    out[3] = FlareVertex{Vector3f(p.x - e.y, p.y + e.x, p.z), color, Vector2f(uR, vB)};
}
