#pragma once
// A reverb zone's run-time: its kit reverb, placed in the world with its
// distances and set from a preset or the zone's own values. The zone joins
// the audio manager's list; the component class comes with the sources.

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioReverbZone
{
public:
    // Presets 0 to 26 are the kit's published ones; higher ones are the
    // zone's own values over preset 0.
    static constexpr int kPresetCount = 27;
    static const FMOD_REVERB_PROPERTIES kPresets[kPresetCount];

    AudioReverbZone();
    ~AudioReverbZone();

    // Creates and activates the kit reverb (nothing while audio is disabled).
    void Init();
    void Update();
    void Cleanup();
    // The 3D attributes and properties the kit reverb gets.
    FMOD_REVERB_PROPERTIES GetProperties() const;
    void SetFMODValues();
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }

    ListNode<AudioReverbZone> m_Node{this};

    Vector3f m_Position{0, 0, 0};
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = -1000;
    int m_RoomHF = -100;
    int m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;

private:
    FMOD::Reverb* m_FMODReverb = nullptr;
};
