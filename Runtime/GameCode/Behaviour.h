#pragma once
// The base of components that can be switched on and off. A behaviour takes
// part in per-frame work exactly while it is enabled and its game object is
// active: it then adds itself to its update managers and leaves them when
// either condition ends. Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class Behaviour : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(Behaviour, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Behaviour)
public:
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Virtual operations added after the component's, in slot order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // Adds or removes so that the behaviour is added exactly when it is
    // enabled and `active` holds.
    void UpdateEnabledState(bool active);
    bool IsAddedToManager() const { return m_IsAdded; }

private:
    uint8_t m_Enabled;
    bool m_IsAdded;
};

void RegisterClass_Behaviour();
