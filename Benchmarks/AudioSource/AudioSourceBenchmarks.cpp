// One spatial pass of 256 playing 3D audio sources (their parameter caches
// filled and pushed into their channels) against the same rolloff, pan and
// doppler computed in a plain loop over flat arrays into plain records: the
// cost of the source's pass over the arithmetic it does.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/AudioSceneTestSupport.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tools/AudioClips/ClipAssets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Both benchmarks walk this many sources per pass and count them as items, so their rates compare
// source for source.
const int kSources = 256;

// Time in seconds as BenchClock reports it. Only the fixture moves it, by 1/60 before each manager
// update; it stands still during the timed passes.
double s_Now = 0.0;
double BenchClock(void*)
{
    return s_Now;
}

void RegisterAudioClasses()
{
    RegisterClass_AudioManager();
    RegisterClass_SampleClip();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
}

// A source's place on a ring around the listener, 2 to 50 units out.
Vector3f RingPosition(int i)
{
    // 0.0245 x 256 is about 6.27 radians, so the sources make just under one full turn while the
    // radius grows from 2 (i = 0) to about 49.8 (i = 255).
    const float angle = 0.0245f * static_cast<float>(i);
    const float radius = 2.0f + 48.0f * static_cast<float>(i) / kSources;
    // The height repeats every seven sources, from 0 to 3 in steps of 0.5, so the sources do not
    // all lie in the listener's plane.
    return Vector3f(radius * std::cos(angle), 0.5f * static_cast<float>(i % 7), radius * std::sin(angle));
}

// The manager over the no-sound output, a listener at the origin and 256
// looping 3D sources of a short tone, each with a started main channel.
struct SourcesFixture
{
    std::vector<int> objects;
    std::vector<AudioSource*> sources;
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    std::string folder;

    SourcesFixture()
    {
        // The library may call a benchmark function several times while it settles the iteration
        // count, and each call builds a new fixture. The classes are registered only the first
        // time.
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            g_RegisterMorePlayerTestClasses = &RegisterAudioClasses;
            EnsurePlayerObjectClasses();
            if (!IsBatchDeleteInitialized())
                InitializeBatchDelete();
        }
        FileSystem::Start();
        // The clock goes in before the manager starts and is taken out only after the manager is
        // destroyed.
        SetAudioHeadlessClock(&BenchClock, nullptr);
        manager = NewPlayerTestObject<AudioManager>();
        StartAudioManagerInSlot(*manager);

        char pattern[] = "/tmp/vorla-audio-bench-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        // If it fails, the bank goes straight into /tmp.
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        ToneBank bank;
        std::string error;
        PackToneBank(folder, 0.1, bank, error);
        clip = NewPlayerTestObject<AudioClip>();
        FillClipFromToneBank(*clip, bank);

        GameObject* ears = NewPlayerTestGameObject("Listener");
        ears->Activate();
        // IDs are kept instead of pointers, so the destructor can look each object up and pass
        // over one that no longer exists.
        objects.push_back(ears->GetInstanceID());
        AddComponentUnchecked(*ears, TypeOf<AudioListener>());
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* go = NewPlayerTestGameObject("Source");
            go->Activate();
            objects.push_back(go->GetInstanceID());
            go->QueryComponent<Transform>()->SetPosition(RingPosition(i));
            AudioSource* source = static_cast<AudioSource*>(AddComponentUnchecked(*go, TypeOf<AudioSource>()));
            source->SetAudioClip(clip);
            // The two curve keys match blend and spreadKey in the plain loop, where 0.25 x 360
            // gives a spread of 90.
            source->GetAudioParameters().panLevelCustomCurve.GetKey(0).value = 1.0f;
            source->GetAudioParameters().spreadCustomCurve.GetKey(0).value = 0.25f;
            source->m_Loop = true;
            source->Play();
            sources.push_back(source);
        }
        // The scheduled starts and the kit's channels.
        s_Now += 1.0 / 60.0;
        manager->Update();
    }
    ~SourcesFixture()
    {
        // Teardown order: the objects with their sources go first, then one more update runs at a
        // later time, and only then are the clip and the manager destroyed.
        for (int id : objects)
            if (GameObject* go = static_cast<GameObject*>(InstanceIDToObject(id)))
                DestroyObjectHighLevel(go);
        s_Now += 1.0 / 60.0;
        manager->Update();
        DestroySingleObject(clip);
        DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
        FileSystem::Shutdown();
        // The file is removed before its folder, because a directory can only be removed once it
        // is empty.
        std::remove((folder + "/tone.resource").c_str());
        std::remove(folder.c_str());
    }
};

void BM_AudioSource_Update_256(benchmark::State& state)
{
    SourcesFixture fixture;
    int live = 0;
    for (AudioSource* source : fixture.sources)
        live += source->GetMainChannel() ? 1 : 0;
    // A source without a channel would change what a pass does and spoil the comparison, so the
    // run ends with an error before any timing.
    if (live != kSources)
    {
        state.SkipWithError("not every source has a channel");
        return;
    }
    for (auto _ : state)
    {
        for (AudioSource* source : fixture.sources)
        {
            // Fills the source's cache that the next call pushes into the channel, so the two
            // calls stay in this order.
            source->CacheFrameParameters();
            benchmark::DoNotOptimize(source->ApplyCachedParameters(source->GetMainChannel()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioSource_Update_256);

// What one channel receives of the pass.
struct PlainChannel
{
    // Thirteen floats, 52 bytes a record, stored back to back in one vector.
    float position[3];
    float velocity[3];
    float panLevel;
    float spread;
    float pan;
    float attenuation;
    float dopplerPitch;
    float frequency;
    float volume;
};

void BM_StdLoop_SpatialParams_256(benchmark::State& state)
{
    // The last positions start equal to the current ones and the timed loop never moves a source.
    // Every velocity is therefore 0, the ratio 1 and the frequency 48000, though the arithmetic is
    // still written out in full.
    std::vector<float> x(kSources), y(kSources), z(kSources);
    std::vector<float> lastX(kSources), lastY(kSources), lastZ(kSources);
    for (int i = 0; i < kSources; ++i)
    {
        const Vector3f p = RingPosition(i);
        x[i] = lastX[i] = p.x;
        y[i] = lastY[i] = p.y;
        z[i] = lastZ[i] = p.z;
    }
    std::vector<PlainChannel> channels(kSources);
    const float listener[3] = {0, 0, 0};
    const float listenerVelocity[3] = {0, 0, 0};
    const float inverseDelta = 60.0f, minDistance = 1.0f, rolloffScale = 1.0f, dopplerFactor = 1.0f;
    const float blend = 1.0f, spreadKey = 0.25f, dopplerLevel = 1.0f, baseFrequency = 48000.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kSources; ++i)
        {
            const float vx = (x[i] - lastX[i]) * inverseDelta;
            const float vy = (y[i] - lastY[i]) * inverseDelta;
            const float vz = (z[i] - lastZ[i]) * inverseDelta;
            lastX[i] = x[i];
            lastY[i] = y[i];
            lastZ[i] = z[i];
            const float ox = x[i] - listener[0], oy = y[i] - listener[1], oz = z[i] - listener[2];
            const float distance = std::sqrt(ox * ox + oy * oy + oz * oz);
            float d = distance;
            // Stretches only the part beyond minDistance: a scale of 2 would turn 5 into 1 + 2 x 4
            // = 9. With the scale of 1 used here the branch is not taken.
            if (rolloffScale != 1.0f && d > minDistance)
                d = minDistance + rolloffScale * (d - minDistance);
            // Inverse distance, held at 1 inside minDistance. Source 0 at distance 2 gets 0.5,
            // source 255 about 0.02. The small floor prevents a division by zero at the listener.
            const float attenuation = std::clamp(minDistance / std::max(d, 0.000001f), 0.0f, 1.0f);
            const float rx = vx - listenerVelocity[0], ry = vy - listenerVelocity[1], rz = vz - listenerVelocity[2];
            // Speed along the line from listener to source, positive when moving apart; 0 at the
            // listener itself, where that line has no direction. A radial speed of 34 gives a
            // ratio of 306 / 340 = 0.9, and the floor keeps the ratio above zero from 340 upwards.
            const float radial = distance > 0.0f ? (ox * rx + oy * ry + oz * rz) / distance : 0.0f;
            const float ratio = std::max((340.0f - dopplerFactor * dopplerLevel * radial) / 340.0f, 0.000001f);
            PlainChannel& c = channels[i];
            c.position[0] = x[i];
            c.position[1] = y[i];
            c.position[2] = z[i];
            c.velocity[0] = vx;
            c.velocity[1] = vy;
            c.velocity[2] = vz;
            c.panLevel = blend;
            c.spread = spreadKey * 360.0f;
            c.pan = 0.0f;
            c.attenuation = attenuation;
            // Blends from no doppler to the full ratio: a blend of 0.5 with a ratio of 0.9 would
            // give 0.95.
            c.dopplerPitch = (1.0f - blend) + blend * ratio;
            c.frequency = baseFrequency * c.dopplerPitch;
            c.volume = 1.0f;
        }
        // Exposing the pointer and then clobbering memory makes the compiler treat the records as
        // read, so it cannot drop the stores.
        benchmark::DoNotOptimize(channels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_StdLoop_SpatialParams_256);
} // namespace

BENCHMARK_MAIN();
