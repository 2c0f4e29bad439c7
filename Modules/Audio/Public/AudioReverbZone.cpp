/*
 * Turns a zone's position, distances and reverb settings into a kit reverb and keeps that reverb
 * in step with them. Init creates the kit object over the audio manager's system, and
 * SetFMODValues, which Init and Update share, sends it the placement and the properties picked by
 * GetProperties. The kit pointer is the one piece of state that links these steps: while it is
 * null, Update sends nothing. Cleanup or the destructor gives the object back, and a later Init
 * makes a new one.
 */
#include "Modules/Audio/Public/AudioReverbZone.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"

// The kit's published environments: off, then environments 0 to 25.
const FMOD_REVERB_PROPERTIES AudioReverbZone::kPresets[kPresetCount] = {
    {0, -1, 1.00f, -10000, -10000, 0, 1.00f, 1.00f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33f},
    {0, 0, 1.00f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 1, 0.38f, -1000, -6000, 0, 0.17f, 0.10f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 2, 0.43f, -1000, -454, 0, 0.40f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 3, 0.54f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 60.0f, 0x3f},
    {0, 4, 0.90f, -1000, -6000, 0, 0.50f, 0.10f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 5, 1.00f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 6, 1.00f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.020f, -289, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 7, 1.00f, -1000, -500, 0, 3.92f, 0.70f, 1.0f, -1230, 0.020f, -2, 0.029f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 8, 1.00f, -1000, 0, 0, 2.91f, 1.30f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 9, 1.00f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.020f, 16, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 10, 1.00f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.020f, 198, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 11, 0.30f, -1000, -4000, 0, 0.30f, 0.10f, 1.0f, -1831, 0.002f, -1630, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 12, 1.00f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 13, 1.00f, -1000, -237, 0, 2.70f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.020f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 14, 0.30f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.950f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 15, 0.30f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.125f, 1.000f, 5000.0f, 250.0f, 79.0f, 100.0f, 0x3f},
    {0, 16, 0.50f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 50.0f, 100.0f, 0x3f},
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.300f, -1434, 0.100f, 0.25f, 1.000f, 5000.0f, 250.0f, 27.0f, 100.0f, 0x1f},
    {0, 18, 1.00f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.700f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.50f, 1.0f, -2466, 0.179f, -1926, 0.100f, 0.25f, 1.000f, 5000.0f, 250.0f, 21.0f, 100.0f, 0x3f},
    {0, 20, 1.00f, -1000, 0, 0, 1.65f, 1.50f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 21, 0.80f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.000f, 5000.0f, 250.0f, 80.0f, 60.0f, 0x3f},
    {0, 22, 1.00f, -1000, -4000, 0, 1.49f, 0.10f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 23, 0.50f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.030f, 0.25f, 1.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 24, 0.60f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.020f, -613, 0.030f, 0.81f, 0.310f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 25, 0.50f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.020f, 774, 0.030f, 4.00f, 1.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
};

AudioReverbZone::AudioReverbZone()
{
}

AudioReverbZone::~AudioReverbZone()
{
    // Releases the kit reverb with its zone; after an earlier Cleanup this does nothing.
    Cleanup();
}

// Can be called again on a zone that already has its reverb: the existing object is kept,
// activated and sent the present values once more.
void AudioReverbZone::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a running kit the zone stays without a reverb, and Update does not retry: Init has
    // to be called again once the kit runs.
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_FMODReverb == nullptr)
    {
        const FMOD_RESULT result = system->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
        {
            ErrorString(FMOD_ErrorString(result));
            // A failed creation leaves null, so the zone counts as having no reverb and a later
            // Init tries again.
            m_FMODReverb = nullptr;
            return;
        }
    }
    m_FMODReverb->setActive(true);
    // Comes after the activation and runs on each successful Init, also for a reverb that was just
    // activated again.
    manager->FixMasterGroupRouting();
    SetFMODValues();
    // The kit works out 3D reverbs in its system update, so the new values need not wait for the
    // next regular one.
    system->update();
}

void AudioReverbZone::Update()
{
    SetFMODValues();
}

void AudioReverbZone::Cleanup()
{
    if (m_FMODReverb != nullptr)
        m_FMODReverb->release();
    // Null makes a second Cleanup do nothing and keeps SetFMODValues off the released object.
    m_FMODReverb = nullptr;
}

FMOD_REVERB_PROPERTIES AudioReverbZone::GetProperties() const
{
    // Preset 1, the default, gives the second row, whose environment is 0. With 27 or more, or a
    // negative number, the zone's own fields are used instead.
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
        return kPresets[m_ReverbPreset];
    // Starts from row 0 because the zone has no fields for the remaining members, such as the
    // environment, the modulation and the flags; those keep that row's values.
    FMOD_REVERB_PROPERTIES properties = kPresets[0];
    properties.Room = m_Room;
    properties.RoomHF = m_RoomHF;
    properties.RoomLF = m_RoomLF;
    properties.DecayTime = m_DecayTime;
    properties.DecayHFRatio = m_DecayHFRatio;
    properties.Reflections = m_Reflections;
    properties.ReflectionsDelay = m_ReflectionsDelay;
    properties.Reverb = m_Reverb;
    properties.ReverbDelay = m_ReverbDelay;
    properties.HFReference = m_HFReference;
    properties.LFReference = m_LFReference;
    properties.Diffusion = m_Diffusion;
    properties.Density = m_Density;
    return properties;
}

void AudioReverbZone::SetFMODValues()
{
    if (m_FMODReverb == nullptr)
        return;
    const FMOD_VECTOR position = {m_Position.x, m_Position.y, m_Position.z};
    m_FMODReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    // The properties are built anew on each call, so a changed field reaches the kit at the next
    // Update.
    const FMOD_REVERB_PROPERTIES properties = GetProperties();
    m_FMODReverb->setProperties(&properties);
}
