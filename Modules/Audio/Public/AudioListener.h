#pragma once
// The ears of the scene: every update hands the game object's world position,
// velocity and orientation to the audio kit as 3D listener 0, keeps the
// world-to-local matrix spatializing sources read, and routes the game
// object's filter components into the "FX_IgnoreVol" group. The audio
// manager keeps the enabled listeners in a list; the first one is the one
// sources use. Main thread only.

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>


class AudioListener : public AudioBehaviour
{
    VORLA_DECLARE_OBJECT(AudioListener, AudioBehaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(AudioListener)
public:
    enum UpdateMode : uint32_t
    {
        kUpdateModeUndecided = 0,
        kUpdateModeFixed = 1,
        kUpdateModeFrame = 2,
    };

    // A value the script-side extension layer reads and clears; names are
    // 32-bit property-name ids.
    struct ExtensionPropertyValue
    {
        int32_t extensionName;
        int32_t propertyName;
        float value;
    };

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Moves every filter effect of the game object into "FX_IgnoreVol",
    // except script filters that already play on one of its sources.
    void ApplyFilters();
    // Releases the filters' kit effects (the kit is closing).
    void Cleanup();

    int GetNumExtensionProperties() const { return static_cast<int>(m_ExtensionProperties.size()); }
    // 0 (or 0.0) outside 0 to count − 1.
    int32_t ReadExtensionName(int index) const;
    int32_t ReadExtensionPropertyName(int index) const;
    float ReadExtensionPropertyValue(int index) const;
    // Removes every record of the extension; the others' order is not kept.
    void ClearExtensionProperties(int32_t extensionName);
    dynamic_array<ExtensionPropertyValue>& GetExtensionProperties() { return m_ExtensionProperties; }

    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    // Taken afresh whenever that matrix changes, from one count shared by
    // every listener: equal serials mean the same matrix. Never 0.
    uint64_t GetWorldToLocalSerial() const { return m_WorldToLocalSerial; }
    uint32_t GetUpdateMode() const { return m_UpdateMode; }

    ListNode<AudioListener> m_Node{this};

private:
    // Position, velocity by the clock's inverse delta, orientation to the kit.
    void DoUpdate(float inverseDeltaTime);

    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    uint32_t m_UpdateMode;
    Matrix4x4f m_WorldToLocal;
    uint64_t m_WorldToLocalSerial;
    dynamic_array<ExtensionPropertyValue> m_ExtensionProperties;
};

void RegisterClass_AudioListener();
