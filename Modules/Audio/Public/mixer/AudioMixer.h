#pragma once
// A mixer and its groups as the audio manager and sources see them. The
// mixer builds its run-time state from its constant on first use, evaluates
// it once per frame, routes its master group into another mixer's group or
// the manager's "FX_UseVol", and answers the kit group a source plays into.
// Main thread. No mixer is read from data in this system: a mixer is made in
// code by a class that supplies its constant.

#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/VorlaGUID.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    VORLA_DECLARE_OBJECT(AudioMixerGroup, NamedObject)
public:
    AudioMixer* GetAudioMixer() const;
    const VorlaGUID& GetGroupID() const { return m_GroupID; }

    PPtr<AudioMixer> m_AudioMixer;
    VorlaGUID m_GroupID;
};

class AudioMixer : public NamedObject
{
    VORLA_DECLARE_OBJECT(AudioMixer, NamedObject)
public:
    // A capture of what passes through a group: samples are appended to the
    // caller's buffer (not owned) up to its capacity; the sink's effect goes
    // once the buffer is gone (null).
    struct MixerGroupSink
    {
        PPtr<AudioMixerGroup> group;
        float* buffer;
        uint32_t capacity; // samples
        uint32_t written;  // samples
        FMOD::DSP* m_DSP;
        bool muteOutput;

        static int ProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                   int inChannels, int outChannels);
    };

    // Joins the audio manager's mixer list.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // True once the run-time state exists; builds it when it can.
    bool EnsureValidRuntime();
    void Update(float deltaTime);
    void SetupGroups();
    void RebindOutput();
    FMOD::ChannelGroup* GetFMODChannelGroup(const VorlaGUID& guid);
    // Wakes this mixer and every mixer it feeds.
    void ResumeProcessing();
    void UpdateMuteSolo();
    void UpdateBypass();
    void EnsureMixerGroupSinksAreCreated();
    void EnsureMixerGroupSinksAreDestroyed();
    // Drops the run-time state (the kit closes or restarts).
    void CleanupMemory();

    // The constant the run-time state is built from; none here.
    virtual const audio::mixer::AudioMixerConstant* GetAudioMixerConstant() { return nullptr; }
    virtual int GetStartSnapshotIndex() const { return 0; }
    // Runs once the run-time state has been built.
    virtual void OnAudioMixerMemoryCreated() {}

    audio::mixer::AudioMixerMemory* GetMemory() const { return m_Memory; }
    dynamic_array<MixerGroupSink>& GetMixerGroupSinks() { return m_GroupSinks; }
    AudioMixer* GetOutputMixer() const;

    PPtr<AudioMixerGroup> m_OutputGroup;
    int m_UpdateMode = 0; // 0 scaled time, otherwise unscaled
    bool m_EnableSuspend = false;
    float m_SuspendThreshold = -80.0f; // dB

    ListNode<AudioMixer> m_MixerNode{this};

private:
    bool IsAudioAvailable() const;
    // Points every sink's effect at the sink's present slot.
    void RebindSinkStates();

    audio::mixer::AudioMixerMemory* m_Memory = nullptr;
    const audio::mixer::AudioMixerConstant* m_Constant = nullptr;
    dynamic_array<MixerGroupSink> m_GroupSinks;
    JorvelAllocator m_Allocator;
};
