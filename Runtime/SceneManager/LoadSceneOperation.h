#pragma once
// Loads one scene file with its shared-assets file on the preload thread and
// completes the scene on the main thread as its loading mode says.

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

class VorlaScene;

// What a completed scene load reports, in milliseconds.
struct SceneLoadTiming
{
    int32_t buildIndex;
    float performTime;
    float mainThreadIntegrationTime;
    float timeSlicedIntegrationTime;
    float totalTime;
};

class LoadSceneOperation : public LoadOperation
{
public:
    explicit LoadSceneOperation(MemLabelId label);
    ~LoadSceneOperation() override;

    // Takes a reference on the scene.
    void SetScene(VorlaScene* scene);
    VorlaScene* GetScene() const { return m_Scene; }

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMilliseconds) override;
    void IntegrateMainThread() override;
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    void SetFinalTiming(float perform, float mainThread, float timeSliced, float total) override;
    core::string GetDebugName() override { return m_ScenePath; }

    void CompleteAwakeSequence();
    void CompletePreloadManagerLoadScene();
    void PlayerLoadSceneFromThread();
    void CompleteLoadFirstScene();
    void PostLoadSceneAdditive();
    void UnloadStreams(bool forgetDestroyedObjects);
    void CleanupMemory();

    core::string m_ScenePath;
    int m_LoadingMode;
    bool m_MustCompleteNextFrame;

    // The engine-wide arrays raised with (scene handle, awake queue, loading
    // mode) around the awake sequence.
    static CallbackArray3<int32_t, AwakeFromLoadQueue*, int>& GetSceneLoadedBeforeAwakeCallbacks();
    static CallbackArray3<int32_t, AwakeFromLoadQueue*, int>& GetSceneLoadedAfterAwakeCallbacks();
    // Raised after a single-mode load has replaced the game scene.
    static CallbackArray& GetSingleSceneLoadedCallbacks();

private:
    VorlaScene* m_Scene;
    AwakeFromLoadQueue m_AwakeQueue;
    bool m_AllowSceneActivation;
    bool m_DelayedOneStep;
};
