/*
 * Draws shader output into textures on load, on demand or every frame, under one manager. In each
 * frame the manager's Update refreshes queued dependencies, ticks every registered texture so that
 * its zones and double buffer are current, and then runs the initialization lists before the
 * update lists. Update zones are flattened into parallel arrays and cut into passes, which
 * UpdateSlice consumes in the same order. The manager's lists hold plain pointers, so a texture
 * joins them in AwakeFromLoad and must leave them in MainThreadCleanup. Links between textures are
 * instance IDs, resolved at each use.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kEngineMadeHideFlags = 61;
constexpr int kCubeFaces = 6;
// Depth comparison "always" in the device's numbering.
constexpr uint8_t kDepthFuncAlways = 8;

CustomRenderTextureManager* s_Manager = nullptr;

bool Contains(const CustomRenderTextureManager::TextureList& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

// A linear search keeps the lists free of duplicates, so a texture triggered several times before
// the manager's next Update is drawn once for it.
void AppendOnce(CustomRenderTextureManager::TextureList& list, CustomRenderTexture* texture)
{
    if (!Contains(list, texture))
        list.push_back(texture);
}

void RemoveFrom(CustomRenderTextureManager::TextureList& list, const CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

// Compares the exact type, without looking at base classes. Null gives null, so callers can pass
// in the result of an ID lookup untested.
CustomRenderTexture* AsCustomRenderTexture(Object* object)
{
    return object != nullptr && object->GetType() == TypeOf<CustomRenderTexture>()
               ? static_cast<CustomRenderTexture*>(object)
               : nullptr;
}

// Every custom render texture bound to a texture property of the material.
void CollectMaterialTextures(Material& material, dynamic_array<CustomRenderTexture*>& out)
{
    // Must be paired with the Release at the end, so an early return added in between would leak
    // the reference.
    const SharedMaterialData* data = material.AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    const ShaderPropertySheet& sheet = data->GetProperties();
    for (int i = sheet.GetRangeBegin(ShaderPropertySheet::kTexture); i < sheet.GetRangeEnd(ShaderPropertySheet::kTexture);
         ++i)
    {
        const int offset = ShaderPropertySheet::DescOffset(sheet.GetDescriptor(i));
        const TextureID id = sheet.GetTextureProperty(offset)->texEnv.textureID;
        // Bindings are texture IDs, so each is looked up; IDs that lead to no custom render
        // texture are skipped. A texture bound to two properties is appended twice.
        if (CustomRenderTexture* texture = AsCustomRenderTexture(Texture::FindTextureByID(id)))
            out.push_back(texture);
    }
    data->Release();
}

// Zero stands for no material, matching the value the constructor gives the stored CRCs.
uint32_t CRCOf(Material* material)
{
    return material != nullptr ? material->ComputeCRC() : 0;
}

RenderTexture* RestoreTarget(RenderTexture* remembered)
{
    RenderTexture::SetActive(remembered, 0, -1, 0);
    return remembered;
}
} // namespace

// The zones start dirty so that the first Tick builds the pass list, and all bits of the face mask
// are set so that every cube face is drawn until the mask changes.
CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_ShaderPass(0), m_UpdateMaterialCRC(0), m_InitSource(kInitFromTextureAndColor),
      m_InitMaterialCRC(0), m_InitMode(kUpdateOnLoad), m_InitColor(1.0f, 1.0f, 1.0f, 1.0f), m_UpdateMode(kUpdateOnLoad),
      m_UpdatePeriod(0.0f), m_TimeSinceUpdate(0.0f), m_ZoneSpace(kZoneSpaceNormalized), m_UpdatePasses(kMemTexture),
      m_UpdateZones(kMemTexture), m_ZoneCenters(kMemTexture), m_ZoneSizesAndRotations(kMemTexture),
      m_ZonePrimitiveIDs(kMemTexture), m_ZonesDirty(true), m_CubemapFaceMask(0xFFFFFFFFu), m_DoubleBuffered(false),
      m_DoubleBuffer(nullptr), m_WrapUpdateZones(false)
{
}

CustomRenderTexture::~CustomRenderTexture()
{
}

void CustomRenderTexture::InitializeClass()
{
    CustomRenderTextureManager::InitializeClass();
}

void CustomRenderTexture::CleanupClass()
{
    CustomRenderTextureManager::CleanupClass();
}

void CustomRenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the zones, their space or the texture size, and all of these feed
    // the flattened arrays.
    m_ZonesDirty = true;
    if (s_Manager != nullptr)
        s_Manager->AddTexture(*this);
}

void CustomRenderTexture::MainThreadCleanup()
{
    // Leaves the manager first, since its lists hold plain pointers and must not reach a texture
    // that is being torn down.
    if (s_Manager != nullptr)
        s_Manager->RemoveTexture(*this);
    ClearChildDependencies();
    // ClearChildDependencies has cut the links to the textures this one reads; this loop cuts
    // those from its readers. IDs that no longer resolve are passed over.
    for (int32_t id : m_Parents)
        if (CustomRenderTexture* parent = AsCustomRenderTexture(InstanceIDToObject(id)))
            parent->m_Children.erase_one(GetInstanceID());
    m_Parents.clear();
    DropDoubleBuffer();
    Super::MainThreadCleanup();
}

// Does not queue an update itself: the next Tick sees that the material's CRC differs from the
// stored one and queues it there.
void CustomRenderTexture::SetUpdateMaterial(Material* material)
{
    m_UpdateMaterial = material;
    if (s_Manager != nullptr && material != nullptr)
        s_Manager->PreAllocateMaterial(*this);
}

Material* CustomRenderTexture::GetUpdateMaterial() const
{
    return m_UpdateMaterial;
}

void CustomRenderTexture::SetInitializationMaterial(Material* material)
{
    m_InitMaterial = material;
}

void CustomRenderTexture::SetInitializationMode(UpdateMode mode)
{
    m_InitMode = mode;
    if (s_Manager != nullptr)
        s_Manager->OnModesChanged(*this);
}

void CustomRenderTexture::SetUpdateMode(UpdateMode mode)
{
    m_UpdateMode = mode;
    if (s_Manager != nullptr)
        s_Manager->OnModesChanged(*this);
}

void CustomRenderTexture::SetUpdateZoneSpace(UpdateZoneSpace space)
{
    m_ZoneSpace = space;
    m_ZonesDirty = true;
}

// Copies the zones. A count of 0 makes the next rebuild use a single zone over the whole texture.
void CustomRenderTexture::SetUpdateZones(const UpdateZoneInfo* zones, size_t count)
{
    m_UpdateZones.assign(zones, zones + count);
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetWrapUpdateZones(bool wrap)
{
    m_WrapUpdateZones = wrap;
    m_ZonesDirty = true;
}

// Only queues; the drawing happens in the manager's next Update. With a realtime initialization
// mode nothing is queued, as the texture is initialized in every Update anyway.
void CustomRenderTexture::Initialize()
{
    if (s_Manager != nullptr)
        s_Manager->TriggerInitialization(*this);
}

void CustomRenderTexture::Update()
{
    if (s_Manager != nullptr)
        s_Manager->TriggerUpdate(*this);
}

// A child is a texture that this one reads, a parent one that reads it. This records one side
// only; ComputeTextureDependencies adds the matching parent on the other. A texture is never its
// own child.
void CustomRenderTexture::AddChild(PPtr<CustomRenderTexture> child)
{
    if (child.GetInstanceID() != GetInstanceID())
        m_Children.insert_one(child.GetInstanceID());
}

void CustomRenderTexture::AddParent(PPtr<CustomRenderTexture> parent)
{
    if (parent.GetInstanceID() != GetInstanceID())
        m_Parents.insert_one(parent.GetInstanceID());
}

// Takes this texture out of each child's parents before forgetting the children; the other way
// round the IDs needed to find them would be gone.
void CustomRenderTexture::ClearChildDependencies()
{
    for (int32_t id : m_Children)
        if (CustomRenderTexture* child = AsCustomRenderTexture(InstanceIDToObject(id)))
            child->m_Parents.erase_one(GetInstanceID());
    m_Children.clear();
}

// Walks the children with an explicit stack, and out doubles as the set of visited IDs, so cycles
// end. If A reads B, and B reads C and A, the result for A is B and C: its own ID is left out.
void CustomRenderTexture::GetDependenciesRecursive(sorted_vector<int32_t>& out) const
{
    out.clear();
    dynamic_array<int32_t> pending(kMemTempAlloc);
    pending.assign(m_Children.begin(), m_Children.end());
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        if (id == GetInstanceID() || !out.insert_one(id).second)
            continue;
        if (const CustomRenderTexture* child = AsCustomRenderTexture(InstanceIDToObject(id)))
            for (int32_t grandChild : child->m_Children)
                pending.push_back(grandChild);
    }
}

// Material changes are found by comparing CRCs, since materials do not notify the texture. The
// initialization material counts only while it is the chosen source.
bool CustomRenderTexture::NeedsDependencyUpdate()
{
    Material* update = m_UpdateMaterial;
    if (update != nullptr && update->ComputeCRC() != m_UpdateMaterialCRC)
        return true;
    Material* init = m_InitMaterial;
    return m_InitSource == kInitFromMaterial && init != nullptr && init->ComputeCRC() != m_InitMaterialCRC;
}

void CustomRenderTexture::ComputeTextureDependencies()
{
    Material* update = m_UpdateMaterial;
    Material* init = m_InitMaterial;
    // Storing the CRCs here is what makes NeedsDependencyUpdate false again; otherwise each Tick
    // would rebuild the links and queue another update.
    m_UpdateMaterialCRC = CRCOf(update);
    m_InitMaterialCRC = m_InitSource == kInitFromMaterial ? CRCOf(init) : 0;
    // The old links go before the new ones are collected, so textures that are no longer read do
    // not linger as children.
    ClearChildDependencies();

    dynamic_array<CustomRenderTexture*> read(kMemTempAlloc);
    if (CustomRenderTexture* texture = AsCustomRenderTexture(m_InitTexture))
        read.push_back(texture);
    if (update != nullptr)
        CollectMaterialTextures(*update, read);
    if (init != nullptr)
        CollectMaterialTextures(*init, read);
    for (CustomRenderTexture* child : read)
    {
        // A material may have this very texture bound; that is no dependency on another texture
        // and must not become a link.
        if (child == this)
            continue;
        AddChild(PPtr<CustomRenderTexture>(child));
        child->AddParent(PPtr<CustomRenderTexture>(this));
    }
}

// Appends the zone to the three parallel arrays, then either extends the last pass or opens a new
// one. A zone with needSwap always opens one, because the copy it asks for can only happen between
// draws. Below the size limit, three zones of pass 2 with needSwap on the third give one entry of
// two zones and one of a single zone. Zones are never reordered, as UpdateSlice finds them by a
// running offset.
void CustomRenderTexture::AddZoneToPasses(const Vector4f& center, const Vector4f& sizeAndRotation, float primitiveID,
                                          int pass, bool needSwap)
{
    m_ZoneCenters.push_back(center);
    m_ZoneSizesAndRotations.push_back(sizeAndRotation);
    m_ZonePrimitiveIDs.push_back(primitiveID);
    if (!m_UpdatePasses.empty())
    {
        UpdatePassData& last = m_UpdatePasses.back();
        if (last.zoneCount < kMaxZonesPerPass && !needSwap &&
            (pass == last.passIndex || (IsDefaultPass(pass) && IsDefaultPass(last.passIndex))))
        {
            ++last.zoneCount;
            return;
        }
    }
    m_UpdatePasses.push_back(UpdatePassData{pass, 1, needSwap});
}

void CustomRenderTexture::AddWrappedCopies(const UpdateZoneInfo& zone, float primitiveID)
{
    const bool pixels = m_ZoneSpace == kZoneSpacePixel;
    const float width = float(GetWidth()), height = float(GetHeight());
    // The edge tests work in 0 to 1 coordinates, so pixel zones are divided by the texture size;
    // the shifts below stay in the zone's own units.
    const float cx = pixels ? zone.center.x / width : zone.center.x;
    const float cy = pixels ? zone.center.y / height : zone.center.y;
    const float sx = pixels ? zone.size.x / width : zone.size.x;
    const float sy = pixels ? zone.size.y / height : zone.size.y;
    // Half the diagonal, the radius of a circle round the zone, covers any rotation. A zone at
    // (0.9, 0.5) of size 0.4 x 0.2 has a radius of about 0.224: it crosses only the right edge and
    // gets one copy, centred at (-0.1, 0.5).
    const float radius = std::sqrt((sx * 0.5f) * (sx * 0.5f) + (sy * 0.5f) * (sy * 0.5f));
    const float w = pixels ? width : 1.0f, h = pixels ? height : 1.0f;
    const bool right = cx + radius > 1.0f, left = cx - radius < 0.0f;
    const bool top = cy + radius > 1.0f, bottom = cy - radius < 0.0f;
    // One copy for each crossed edge and one for each crossed corner: a zone past the right and
    // top edges gets three, shifted left, down and diagonally.
    const struct
    {
        bool when;
        float dx, dy;
    } copies[] = {{right, -w, 0.0f},          {left, w, 0.0f},           {top, 0.0f, -h},
                  {bottom, 0.0f, h},          {right && top, -w, -h},    {right && bottom, -w, h},
                  {left && top, w, -h},       {left && bottom, w, h}};
    const Vector4f sizeAndRotation(zone.size.x, zone.size.y, zone.size.z, zone.rotation);
    // Copies keep the original's primitive ID, so the shader receives them as the same zone.
    for (const auto& copy : copies)
        if (copy.when)
            AddZoneToPasses(Vector4f(zone.center.x + copy.dx, zone.center.y + copy.dy, zone.center.z, 0.0f),
                            sizeAndRotation, primitiveID, zone.passIndex, zone.needSwap);
}

void CustomRenderTexture::RebuildZonesIfDirty()
{
    if (!m_ZonesDirty)
        return;
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_UpdatePasses.clear();
    // Without zones one covers the whole texture. In pixel space a 256 x 128 texture of depth 1
    // gets centre (128, 64, 0.5) and size (256, 128, 1). Pass -1 stands for m_ShaderPass in
    // UpdateSlice.
    if (m_UpdateZones.empty())
    {
        const float width = float(GetWidth()), height = float(GetHeight()), depth = float(GetVolumeDepth());
        const bool pixels = m_ZoneSpace == kZoneSpacePixel;
        const Vector4f center = pixels ? Vector4f(width / 2, height / 2, depth / 2, 0) : Vector4f(0.5f, 0.5f, 0.5f, 0);
        const Vector4f size = pixels ? Vector4f(width, height, depth, 0) : Vector4f(1, 1, 1, 0);
        AddZoneToPasses(center, size, 0.0f, -1, false);
    }
    for (size_t i = 0; i < m_UpdateZones.size(); ++i)
    {
        const UpdateZoneInfo& zone = m_UpdateZones[i];
        // The zone's index serves as its primitive ID. Each original comes before its wrapped
        // copies, and zones keep the order of the list, which is also the drawing order.
        AddZoneToPasses(Vector4f(zone.center.x, zone.center.y, zone.center.z, 0.0f),
                        Vector4f(zone.size.x, zone.size.y, zone.size.z, zone.rotation), float(i), zone.passIndex,
                        zone.needSwap);
        if (m_WrapUpdateZones)
            AddWrappedCopies(zone, float(i));
    }
    m_ZonesDirty = false;
}

void CustomRenderTexture::CreateDoubleBuffer()
{
    RenderTexture* buffer = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTexture, kCreateObjectDefault));
    // On failure m_DoubleBuffer stays null, and the slice loops then draw straight into this
    // texture.
    if (buffer == nullptr)
        return;
    buffer->Reset();
    // These are the same properties that CheckDoubleBuffer compares. One added here has to be
    // added there too, or changing it would leave an outdated buffer in use.
    buffer->SetColorFormat(GetColorFormat());
    buffer->SetWidth(GetWidth());
    buffer->SetHeight(GetHeight());
    buffer->SetVolumeDepth(GetVolumeDepth());
    buffer->SetSRGBReadWrite((GetCreationFlags() & kSRGB) != 0);
    buffer->SetMipMap((GetCreationFlags() & kMipMap) != 0);
    buffer->SetAutoGenerateMips((GetCreationFlags() & kAutoGenerateMips) != 0);
    buffer->SetDepthFormat(GetDepthFormat());
    buffer->SetDimension(GetDimension());
    buffer->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    buffer->SetHideFlags(Object::HideFlags(kEngineMadeHideFlags));
    buffer->SetName(Format("%s_2", GetName()).c_str());
    buffer->Create();
    m_DoubleBuffer = buffer;
}

void CustomRenderTexture::DropDoubleBuffer()
{
    if (m_DoubleBuffer == nullptr)
        return;
    m_DoubleBuffer->Release();
    DestroySingleObject(m_DoubleBuffer);
    m_DoubleBuffer = nullptr;
}

// Runs in every Tick, so a change of size or format on this texture replaces the buffer before the
// next drawing. Turning double buffering off frees it.
void CustomRenderTexture::CheckDoubleBuffer()
{
    if (!m_DoubleBuffered)
    {
        DropDoubleBuffer();
        return;
    }
    if (m_DoubleBuffer != nullptr)
    {
        const uint32_t compared = kMipMap | kAutoGenerateMips | kSRGB;
        const RenderTexture& b = *m_DoubleBuffer;
        const bool same = b.GetWidth() == GetWidth() && b.GetHeight() == GetHeight() &&
                          b.GetVolumeDepth() == GetVolumeDepth() && b.GetColorFormat() == GetColorFormat() &&
                          b.GetDimension() == GetDimension() &&
                          (b.GetCreationFlags() & compared) == (GetCreationFlags() & compared) &&
                          b.GetDepthFormat() == GetDepthFormat();
        if (!same)
            DropDoubleBuffer();
    }
    if (m_DoubleBuffer == nullptr)
        CreateDoubleBuffer();
}

// Prepares the texture without drawing its contents. The render texture is created and the zones
// and buffer brought up to date first, so the manager's lists find everything ready.
void CustomRenderTexture::Tick(float deltaTime)
{
    m_TimeSinceUpdate += deltaTime;
    EnsureRenderTextureIsCreated(this);
    RebuildZonesIfDirty();
    CheckDoubleBuffer();
    if (NeedsDependencyUpdate())
    {
        ComputeTextureDependencies();
        // Realtime textures are in the update list already. The others are queued here, and since
        // ticks precede the lists in the manager's Update, they are drawn in the same frame.
        if (m_UpdateMode != kUpdateRealtime && s_Manager != nullptr)
            s_Manager->TriggerUpdate(*this);
    }
}

// A cube slice selects a face and a 3D slice a depth layer; whichever of the two does not apply
// gets its neutral value, -1 or 0.
void CustomRenderTexture::ActivateSlice(RenderTexture* target, int slice)
{
    const TextureDimension dimension = GetDimension();
    RenderTexture::SetActive(target, 0, dimension == kTexDimCUBE ? slice : -1, dimension == kTexDim3D ? slice : 0);
}

void CustomRenderTexture::InitializeSlices()
{
    const TextureDimension dimension = GetDimension();
    const int slices = dimension == kTexDimCUBE ? kCubeFaces : dimension == kTexDim3D ? GetVolumeDepth() : 1;
    // With a double buffer each slice is initialized twice, in the buffer and in this texture, so
    // both start from the same contents.
    RenderTexture* buffer = m_DoubleBuffered ? m_DoubleBuffer : nullptr;
    for (int i = 0; i < slices; ++i)
    {
        ActivateSlice(buffer != nullptr ? buffer : this, i);
        InitializeSlice(i);
        if (buffer != nullptr)
        {
            ActivateSlice(this, i);
            InitializeSlice(i);
        }
    }
}

// Draws into the slice the caller has activated. The sources are tried in turn: the material if it
// is chosen and set, else the texture tinted with the colour, else a plain clear. A missing
// material therefore falls through to the texture or the colour.
void CustomRenderTexture::InitializeSlice(int slice)
{
    const CustomRenderTextureManager::PropertyNames& names = GetCustomRenderTextureManager().GetNames();
    ShaderPassContext& context = *g_SharedPassContext;
    const float width = float(GetWidth()), height = float(GetHeight()), depth = float(GetVolumeDepth());
    // The second value is the slice's relative depth: slice 2 of a volume 8 deep gives 0.25. The
    // third tells the shader whether the target is a volume.
    const Vector4f parameters(m_ZoneSpace == kZoneSpacePixel ? 1.0f : 0.0f, float(slice) / depth,
                              GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f);
    Material* init = m_InitMaterial;
    Texture* source = m_InitTexture;
    if (m_InitSource == kInitFromMaterial && init != nullptr)
    {
        init->SetVector(names.parameters, parameters);
        init->SetVector(names.info, Vector4f(width, height, depth, float(slice)));
        ImageFilters::Blit(context, nullptr, this, 0, init, 0, ImageFilters::kBlitNone, -1, Vector2f(1, 1),
                           Vector2f(0, 0));
    }
    else if (source != nullptr && GetCustomRenderTextureManager().GetBlitMaterial() != nullptr)
    {
        Material* blit = GetCustomRenderTextureManager().GetBlitMaterial();
        // The blit material is shared by all custom render textures, so its colour and texture are
        // set again before each use.
        blit->SetColor(Lumaq::FastPropertyName("_Color"), m_InitColor);
        blit->SetTexture(Lumaq::FastPropertyName("_MainTex"), source);
        ImageFilters::Blit(context, nullptr, this, 0, blit, 0, ImageFilters::kBlitNone, -1, Vector2f(1, 1),
                           Vector2f(0, 0));
    }
    else
        GetGfxDevice().Clear(kGfxClearColor, m_InitColor, 1.0f, 0);
}

bool CustomRenderTexture::UpdateSlices()
{
    // Tick adds up the time and this resets it to zero, dropping any excess: with a period of 0.5
    // and frames of 0.2 seconds, the update comes on the third frame, at 0.6. Textures in other
    // modes ignore the period.
    if (m_UpdateMode == kUpdateRealtime && m_UpdatePeriod > m_TimeSinceUpdate)
        return false;
    m_TimeSinceUpdate = 0.0f;
    RenderTexture* buffer = m_DoubleBuffered ? m_DoubleBuffer : nullptr;
    // Brings buffer and texture into step before anything is drawn, so that zones which cover only
    // part of a slice leave valid pixels around them.
    if (buffer != nullptr)
        CopyTexture(buffer, this);

    int first = 0, end = 1;
    const TextureDimension dimension = GetDimension();
    const int depth = GetVolumeDepth();
    if (dimension == kTexDimCUBE)
        end = kCubeFaces;
    else if (dimension == kTexDim3D)
    {
        end = depth;
        if (!m_UpdateZones.empty())
        {
            const float scale = m_ZoneSpace == kZoneSpacePixel ? 1.0f : float(depth);
            // Starts with an empty range, which the zones widen. In a volume 16 deep, a normalized
            // zone with centre 0.5 and depth 0.25 gives slices 6 to 9. All zones share one range,
            // so slices lying between two separate zones are visited too.
            first = INT32_MAX;
            end = INT32_MIN;
            for (const UpdateZoneInfo& zone : m_UpdateZones)
            {
                const int zoneFirst = int((zone.center.z - zone.size.z / 2) * scale);
                first = std::min(first, zoneFirst);
                end = std::max(end, zoneFirst + int(zone.size.z * scale));
            }
        }
    }
    // Zones may reach outside the volume: a range from -2 to 20 in a depth of 16 is cut to slices
    // 0 to 15.
    for (int i = std::max(first, 0); i < end && (dimension != kTexDim3D || i < depth); ++i)
    {
        // Each face has one mask bit: a mask of 5 draws faces 0 and 2. The test against 32 keeps
        // the shift within the width of the mask.
        if (dimension == kTexDimCUBE && (i >= 32 || (m_CubemapFaceMask & (1u << i)) == 0))
            continue;
        ActivateSlice(buffer != nullptr ? buffer : this, i);
        UpdateSlice(i);
    }
    return true;
}

// Draws every pass into the slice that UpdateSlices has activated. The material may serve several
// textures, so all of its per-texture values are set anew for each slice.
void CustomRenderTexture::UpdateSlice(int slice)
{
    Material* material = m_UpdateMaterial;
    if (material == nullptr)
        return;
    const CustomRenderTextureManager& manager = GetCustomRenderTextureManager();
    const CustomRenderTextureManager::PropertyNames& names = manager.GetNames();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = *g_SharedPassContext;
    const int width = GetWidth(), height = GetHeight(), depth = GetVolumeDepth();
    device.SetViewport(RectT<int>(0, 0, width, height));
    material->SetVector(names.info, Vector4f(float(width), float(height), float(depth), float(slice)));
    material->SetVector(names.parameters, Vector4f(m_ZoneSpace == kZoneSpacePixel ? 1.0f : 0.0f,
                                                   float(slice) / float(depth),
                                                   GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f));
    // Bound only with double buffering on: without it this texture is the render target, which a
    // shader cannot reliably sample at the same time. The slots of the other dimensions get null,
    // clearing what another texture using the same material may have left there.
    const Texture* self = m_DoubleBuffered ? this : nullptr;
    material->SetTexture(names.self2D, GetDimension() == kTexDim2D ? self : nullptr);
    material->SetTexture(names.self3D, GetDimension() == kTexDim3D ? self : nullptr);
    material->SetTexture(names.selfCube, GetDimension() == kTexDimCUBE ? self : nullptr);
    device.SetDepthState(manager.GetDepthState());

    Shader* shader = material->GetShader();
    Lumaq::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr || intShader->GetActiveSubShaderIndex() < 0)
        return;
    const int subShader = intShader->GetActiveSubShaderIndex();
    const int passCount = intShader->GetActiveSubShader().GetPassCount();
    RenderTexture* buffer = m_DoubleBuffered ? m_DoubleBuffer : nullptr;
    int zone = 0;
    for (size_t p = 0; p < m_UpdatePasses.size(); ++p)
    {
        const UpdatePassData& pass = m_UpdatePasses[p];
        // The first pass needs no copy, since UpdateSlices made one before its first slice. A
        // later pass with needSwap gets one so that it can read what the passes before it drew.
        if (p != 0 && pass.needSwap && buffer != nullptr)
            CopyTexture(buffer, this);
        material->SetVectorArray(names.centers, m_ZoneCenters.data() + zone, pass.zoneCount);
        material->SetVectorArray(names.sizesAndRotations, m_ZoneSizesAndRotations.data() + zone, pass.zoneCount);
        material->SetFloatArray(names.primitiveIDs, m_ZonePrimitiveIDs.data() + zone, pass.zoneCount);
        // Advanced before the skip below, so that later passes still find their own zones. With
        // passes of 3 and 2 zones the second starts at entry 3, even when the first draws nothing.
        zone += pass.zoneCount;
        // A zone may name any pass; one the shader lacks draws nothing.
        const int index = pass.passIndex == -1 ? m_ShaderPass : pass.passIndex;
        if (index < 0 || index >= passCount)
            continue;
        material->SetPassSlow(index, context, subShader);
        // Two triangles per zone and no vertex buffer: 3 zones draw 18 vertices, and the arrays
        // set above are the zone data the shader works from.
        device.DrawNullGeometry(kPrimitiveTriangles, 6 * pass.zoneCount, 1);
    }
}

void CustomRenderTextureManager::InitializeClass()
{
    if (s_Manager == nullptr)
        s_Manager = VORLA_NEW(CustomRenderTextureManager, kMemRenderer)();
}

void CustomRenderTextureManager::CleanupClass()
{
    if (s_Manager != nullptr)
        VORLA_DELETE(s_Manager, kMemRenderer);
}

namespace
{
void GfxDeviceInitCallback()
{
    // The constructor registers this callback before InitializeClass has stored the pointer, so a
    // call may find it null.
    if (s_Manager != nullptr)
        s_Manager->OnGfxDeviceInit();
}
} // namespace

// The property names form the interface to the shaders, which must declare them exactly so.
// m_LastFrame starts at -1 so that frame 0, also the number used without a time manager, does not
// count as already done.
CustomRenderTextureManager::CustomRenderTextureManager()
    : m_Textures(kMemDynamicArray), m_PendingInitializations(kMemDynamicArray),
      m_RealtimeInitializations(kMemDynamicArray), m_RealtimeUpdates(kMemDynamicArray),
      m_PendingUpdates(kMemDynamicArray), m_PendingDependencyUpdates(kMemDynamicArray), m_DepthState(nullptr),
      m_ResourcesCreated(false), m_SortNeeded(false), m_LastFrame(-1)
{
    m_Names.centers = Lumaq::FastPropertyName("CustomRenderTextureCenters");
    m_Names.sizesAndRotations = Lumaq::FastPropertyName("CustomRenderTextureSizesAndRotations");
    m_Names.primitiveIDs = Lumaq::FastPropertyName("CustomRenderTexturePrimitiveIDs");
    m_Names.parameters = Lumaq::FastPropertyName("CustomRenderTextureParameters");
    m_Names.info = Lumaq::FastPropertyName("_CustomRenderTextureInfo");
    m_Names.self2D = Lumaq::FastPropertyName("_SelfTexture2D");
    m_Names.self3D = Lumaq::FastPropertyName("_SelfTexture3D");
    m_Names.selfCube = Lumaq::FastPropertyName("_SelfTextureCube");
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&GfxDeviceInitCallback);
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Unregister(&GfxDeviceInitCallback, nullptr, nullptr);
}

Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    return m_BlitMaterial;
}

void CustomRenderTextureManager::RecreateResources()
{
    m_ResourcesCreated = true;
    // Kept across device changes while it is alive; created again if it was never made or has been
    // destroyed since.
    if (m_BlitMaterial.GetInstanceID() == 0 || (Material*)m_BlitMaterial == nullptr)
    {
        Shader* shader = FindBuiltinShader("Hidden/BlitCopy");
        m_BlitMaterial = shader != nullptr ? Material::CreateMaterial(*shader, kEngineMadeHideFlags) : nullptr;
    }
    // No depth writes and a comparison that always passes, so depth never rejects a zone.
    GfxDepthState depth = {};
    depth.depthWrite = 0;
    depth.depthFunc = kDepthFuncAlways;
    GfxDevice* device = GetUncheckedGfxDevice();
    // Without a device the state stays null until OnGfxDeviceInit calls this again.
    m_DepthState = device != nullptr ? device->CreateDepthState(depth) : nullptr;
}

// Writes zeros at the full kMaxZonesPerPass, so that the arrays exist at the largest count a pass
// can carry before UpdateSlice sets a shorter one.
void CustomRenderTextureManager::PreAllocateMaterial(CustomRenderTexture& texture)
{
    Material* material = texture.GetUpdateMaterial();
    if (material == nullptr)
        return;
    const Vector4f zeros[CustomRenderTexture::kMaxZonesPerPass] = {};
    const float zero[CustomRenderTexture::kMaxZonesPerPass] = {};
    const PropertyNames& names = m_Names;
    material->SetVectorArray(names.centers, zeros, CustomRenderTexture::kMaxZonesPerPass);
    material->SetVectorArray(names.sizesAndRotations, zeros, CustomRenderTexture::kMaxZonesPerPass);
    material->SetFloatArray(names.primitiveIDs, zero, CustomRenderTexture::kMaxZonesPerPass);
}

// A new device has none of the old pixels, so every texture is initialized and updated again.
// Those in a realtime mode are not queued, because their own lists draw them anyway.
void CustomRenderTextureManager::OnGfxDeviceInit()
{
    RecreateResources();
    for (CustomRenderTexture* texture : m_Textures)
    {
        PreAllocateMaterial(*texture);
        TriggerInitialization(*texture);
        if (texture->GetUpdateMode() != CustomRenderTexture::kUpdateRealtime)
            AppendOnce(m_PendingUpdates, texture);
    }
}

void CustomRenderTextureManager::TriggerInitialization(CustomRenderTexture& texture)
{
    if (texture.GetInitializationMode() != CustomRenderTexture::kUpdateRealtime)
        AppendOnce(m_PendingInitializations, &texture);
}

void CustomRenderTextureManager::TriggerUpdate(CustomRenderTexture& texture)
{
    AppendOnce(m_PendingUpdates, &texture);
}

void CustomRenderTextureManager::TriggerDependencyUpdate(CustomRenderTexture& texture)
{
    AppendOnce(m_PendingDependencyUpdates, &texture);
}

// Registers in m_Textures first, as OnModesChanged ignores unregistered textures. Awaking the same
// texture again adds no duplicates but does queue its initialization anew.
void CustomRenderTextureManager::AddTexture(CustomRenderTexture& texture)
{
    AppendOnce(m_Textures, &texture);
    PreAllocateMaterial(texture);
    TriggerInitialization(texture);
    TriggerDependencyUpdate(texture);
    if (texture.GetUpdateMode() == CustomRenderTexture::kUpdateOnLoad)
        TriggerUpdate(texture);
    OnModesChanged(texture);
}

void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture& texture)
{
    // Covers all of the manager's lists. A new list must be added here, or it would keep a pointer
    // to a texture that is gone.
    for (TextureList* list : {&m_Textures, &m_PendingInitializations, &m_RealtimeInitializations, &m_RealtimeUpdates,
                              &m_PendingUpdates, &m_PendingDependencyUpdates})
        RemoveFrom(*list, &texture);
}

void CustomRenderTextureManager::OnModesChanged(CustomRenderTexture& texture)
{
    if (!Contains(m_Textures, &texture))
        return;
    RemoveFrom(m_RealtimeInitializations, &texture);
    if (texture.GetInitializationMode() == CustomRenderTexture::kUpdateRealtime)
        m_RealtimeInitializations.push_back(&texture);
    const bool wasRealtime = Contains(m_RealtimeUpdates, &texture);
    const bool realtime = texture.GetUpdateMode() == CustomRenderTexture::kUpdateRealtime;
    // Only a texture that newly becomes realtime asks for a sort: one that stays keeps its place,
    // and removing one leaves the rest in order.
    if (realtime && !wasRealtime)
    {
        m_RealtimeUpdates.push_back(&texture);
        m_SortNeeded = true;
    }
    else if (!realtime && wasRealtime)
        RemoveFrom(m_RealtimeUpdates, &texture);
}

void CustomRenderTextureManager::SortByDependencies(TextureList& list)
{
    // Depth first over each texture's dependencies within the list: a texture
    // is emitted after everything it reads; a cycle is cut where it closes.
    TextureList sorted(kMemTempAlloc);
    sorted_vector<int32_t> visited;
    struct Visit
    {
        const TextureList& list;
        TextureList& sorted;
        sorted_vector<int32_t>& visited;
        void operator()(CustomRenderTexture* texture)
        {
            // Marked before its dependencies are visited, which is what cuts a cycle: coming back
            // to this texture returns at once.
            if (!visited.insert_one(texture->GetInstanceID()).second)
                return;
            sorted_vector<int32_t> dependencies;
            // The dependencies are transitive, so order holds across textures outside the list: if
            // A reads X and X reads B, then B comes before A even when X is not listed.
            texture->GetDependenciesRecursive(dependencies);
            for (CustomRenderTexture* other : list)
                if (dependencies.count_one(other->GetInstanceID()) != 0)
                    (*this)(other);
            sorted.push_back(texture);
        }
    } visit{list, sorted, visited};
    for (CustomRenderTexture* texture : list)
        visit(texture);
    list.assign(sorted.begin(), sorted.end());
}

void CustomRenderTextureManager::InitializeList(TextureList& list)
{
    if (list.empty())
        return;
    // Drawing the slices changes the active render target, so the caller's is remembered and set
    // again afterwards.
    RenderTexture* remembered = RenderTexture::GetActive(0);
    for (CustomRenderTexture* texture : list)
        texture->InitializeSlices();
    RestoreTarget(remembered);
}

// Sorting changes the list itself, so a list that persists between frames stays sorted and needs
// it only after a new entry.
void CustomRenderTextureManager::UpdateList(TextureList& list, bool sort)
{
    if (list.empty())
        return;
    if (sort)
        SortByDependencies(list);
    RenderTexture* remembered = RenderTexture::GetActive(0);
    for (CustomRenderTexture* texture : list)
        texture->UpdateSlices();
    RestoreTarget(remembered);
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetFrameCount() : 0;
    // Runs once per frame number however often it is called, unless forced.
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_ResourcesCreated)
        RecreateResources();

    // Comes first, because sorting the update lists relies on these links.
    for (CustomRenderTexture* texture : m_PendingDependencyUpdates)
        texture->ComputeTextureDependencies();
    m_PendingDependencyUpdates.clear();

    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Ticks come before the lists, as they create the textures, rebuild zones and may queue
    // updates for this same frame.
    for (size_t i = 0; i < m_Textures.size(); ++i)
        m_Textures[i]->Tick(delta);

    // Initialization precedes updates, so an update queued together with it starts from the
    // initial contents instead of being overwritten by them.
    InitializeList(m_PendingInitializations);
    InitializeList(m_RealtimeInitializations);
    UpdateList(m_PendingUpdates, true);
    UpdateList(m_RealtimeUpdates, m_SortNeeded);
    // The pending lists are one-time requests and are emptied once drawn; the realtime lists stay
    // for the next frame.
    m_PendingUpdates.clear();
    m_PendingInitializations.clear();
    m_SortNeeded = false;
}

CustomRenderTextureManager* GetCustomRenderTextureManagerPtr()
{
    return s_Manager;
}

// The manager must exist, as the pointer is not tested. Code that may run before InitializeClass
// uses the pointer form above.
CustomRenderTextureManager& GetCustomRenderTextureManager()
{
    return *s_Manager;
}

namespace
{
void InstallCustomRenderTextureHooks(void*)
{
    // Reads the current hooks, changes one and writes all of them back, so that those installed by
    // others survive.
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    // Harnesses that publish only the player's device draw nothing here.
    engine.updateCustomRenderTextures = [] {
        if (s_Manager != nullptr && GetUncheckedGfxDevice() != nullptr)
            s_Manager->Update(false);
    };
    SetPlayerEngineHooks(engine);
}

RegisterRuntimeInitializeAndCleanup s_CustomRenderTextureHooks(&InstallCustomRenderTextureHooks, nullptr, 1);
} // namespace

VORLA_IMPLEMENT_REGISTER_CLASS(CustomRenderTexture, 86, "", kHasInitializeAndCleanupClass)
