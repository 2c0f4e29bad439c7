#pragma once
// The scene the listener and source filter tests share: a started audio
// manager whose script filters are made as the audio module makes them, a
// looping constant to send through the mix, and script objects on game
// objects held by instance ID. Header only, as the test target takes every
// source file of this folder.

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

// Script filters made and deleted as the audio module makes them.
class ScriptFilterAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetDSPSampleRate() override { return 48000; }
    uint32_t GetDSPBlockSize() override { return 1024; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override { return filter->GetOrCreateDSP(); }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override { return new AudioCustomFilter(behaviour); }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override { delete filter; }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override { return filter->GetDSP(); }
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override { dsp->setBypass(bypass); }
};

// The samples of a filter's script buffer.
inline float* ScriptFilterSamples(DravikArray* array)
{
    return static_cast<float*>(scripting_array_element_ptr(reinterpret_cast<ScriptingArrayPtr>(array), 0, sizeof(float)));
}

// Registers a class unless some earlier start-up (the player's own, another
// test file's) already did.
inline void RegisterClassUnlessThere(int persistentTypeID, void (*registerClass)())
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        registerClass();
}

// The tests' script image with a test file's classes added to it; call once
// per set of classes.
inline DravikImage* AddTestScriptClasses(std::span<const DravikClassDefinition> classes)
{
    DravikImage* image = dravik_image_register("ScriptingTests.dll");
    dravik_image_add_classes(image, classes);
    return image;
}

// A manager reset, put in slot 3 and awoken: its kit on the no-sound output.
inline AudioManager* StartTestAudioManager()
{
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(kAudioManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return manager;
}

class ScriptFilterSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        SetIAudio(&m_Audio);
        m_Manager = StartTestAudioManager();
        ASSERT_NE(nullptr, m_Manager->GetFMODSystem());
    }
    void TearDown() override
    {
        for (int32_t id : m_Objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
        if (m_Sound != nullptr)
            m_Sound->release();
        DestroyScriptBufferManager();
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetIAudio(nullptr);
        CleanupBatchDelete();
    }

    // The looping constant as a kit sound in m_Sound, started paused on a
    // free channel.
    void StartConstant(FMOD::Channel** channel)
    {
        FMOD::System* system = m_Manager->GetFMODSystem();
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(m_Constant.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(m_Constant.data()),
                                               FMOD_LOOP_NORMAL | FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE,
                                               &info, &m_Sound));
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, channel));
    }

    GameObject& Object(const char* name)
    {
        GameObject& go = MonoCreateGameObject(name);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass)
    {
        core::string error;
        Vorla::Component* component = AddScriptComponent(go, klass, &error);
        EXPECT_TRUE(error.empty()) << "[" << error.c_str() << "]";
        return static_cast<MonoBehaviour*>(component);
    }
    // The left sample of the middle of one mixed block.
    float MixedLevel()
    {
        std::vector<float> out(1024 * 2);
        EXPECT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->mixInto(out.data(), 1024));
        return out[1024];
    }

    ScriptFilterAudio m_Audio;
    AudioManager* m_Manager = nullptr;
    std::vector<float> m_Constant = std::vector<float>(4800, 0.5f);
    FMOD::Sound* m_Sound = nullptr;
    std::vector<int32_t> m_Objects;
};
