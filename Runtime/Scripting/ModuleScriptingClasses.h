#pragma once
// Per-module records of the script classes and methods that native code
// calls, resolved by name once per fill of the common table. Every slot is
// null when its class or method was not found: test before use.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

// Assembly "VorlaEngine.CoreModule.dll", 170 entries in list order.
struct CoreScriptingClasses
{
    ScriptingClassPtr androidJNIHelperInternal;
    ScriptingClassPtr androidJNIHelper;
    ScriptingClassPtr animationCurve;
    ScriptingMethodPtr callLogCallback;
    ScriptingMethodPtr callLowMemory;
    ScriptingMethodPtr invokeOnBeforeRender;
    ScriptingClassPtr assemblyIsEditorAssembly;
    ScriptingClassPtr assetBundleCreateRequest;
    ScriptingClassPtr assetBundleRequest;
    ScriptingClassPtr asyncOperation;
    ScriptingMethodPtr invokeCompletionEvent;
    ScriptingClassPtr atomicSafetyHandle;
    ScriptingMethodPtr checkIsEditorScript;
    ScriptingMethodPtr getDefaultExecutionOrderFor;
    ScriptingMethodPtr getParentTypeDisallowingMultipleInclusion;
    ScriptingMethodPtr getRequiredComponents;
    ScriptingClassPtr behaviour;
    ScriptingClassPtr bitStream;
    ScriptingClassPtr boneWeight;
    ScriptingClassPtr bounds;
    ScriptingClassPtr boundsInt;
    ScriptingClassPtr cachedAssetBundle;
    ScriptingClassPtr cacheIndex;
    ScriptingClassPtr camera;
    ScriptingMethodPtr fireOnPostRender;
    ScriptingMethodPtr fireOnPreCull;
    ScriptingMethodPtr fireOnPreRender;
    ScriptingMethodPtr init;
    ScriptingClassPtr allocator;
    ScriptingClassPtr deallocateOnJobCompletionAttribute;
    ScriptingClassPtr nativeContainerAttribute;
    ScriptingClassPtr nativeContainerIsAtomicWriteOnlyAttribute;
    ScriptingClassPtr nativeContainerSupportsDeallocateOnJobCompletionAttribute;
    ScriptingClassPtr nativeContainerSupportsMinMaxWriteRestrictionAttribute;
    ScriptingClassPtr nativeDisableParallelForRestrictionAttribute;
    ScriptingClassPtr nativeFixedLengthAttribute;
    ScriptingClassPtr nativeMatchesParallelForLengthAttribute;
    ScriptingClassPtr readOnlyAttribute;
    ScriptingClassPtr writeOnlyAttribute;
    ScriptingClassPtr color;
    ScriptingClassPtr color32;
    ScriptingClassPtr colorGamut;
    ScriptingClassPtr component;
    ScriptingClassPtr contextMenu;
    ScriptingClassPtr coroutine;
    ScriptingMethodPtr cSSNodeMeasureInvoke;
    ScriptingMethodPtr sendEvents;
    ScriptingClassPtr customRenderTexture;
    ScriptingClassPtr customRenderTextureUpdateZone;
    ScriptingClassPtr defaultExecutionOrder;
    ScriptingClassPtr diagnosticSwitch;
    ScriptingMethodPtr appendDiagnosticSwitchToList;
    ScriptingClassPtr display;
    ScriptingMethodPtr fireDisplaysUpdated;
    ScriptingMethodPtr recreateDisplayList;
    ScriptingMethodPtr createEnumInfoFromNativeEnum;
    ScriptingClassPtr vorlaEventBase;
    ScriptingClassPtr cameraPlayable;
    ScriptingClassPtr materialEffectPlayable;
    ScriptingClassPtr textureMixerPlayable;
    ScriptingClassPtr texturePlayableOutput;
    ScriptingClassPtr cameraProperties;
    ScriptingClassPtr coreCameraValues;
    ScriptingClassPtr cullResults;
    ScriptingClassPtr drawShadowsSettings;
    ScriptingMethodPtr cleanupRenderPipeline;
    ScriptingMethodPtr doRenderLoop_Internal;
    ScriptingClassPtr scriptableCullingParameters;
    ScriptingClassPtr shadowSplitData;
    ScriptingClassPtr visibleLight;
    ScriptingClassPtr visibleReflectionProbe;
    ScriptingClassPtr exposedReference;
    ScriptingClassPtr failedToLoadScriptObject;
    ScriptingClassPtr gradient;
    ScriptingClassPtr gradientAlphaKey;
    ScriptingClassPtr gradientColorKey;
    ScriptingClassPtr hash128;
    ScriptingClassPtr helpURLAttribute;
    ScriptingClassPtr hideInInspector;
    ScriptingClassPtr hostData;
    ScriptingClassPtr imageEffectAfterScale;
    ScriptingClassPtr imageEffectOpaque;
    ScriptingClassPtr imageEffectTransformsToLDR;
    ScriptingClassPtr localNotification;
    ScriptingClassPtr onDemandResourcesRequest;
    ScriptingClassPtr remoteNotification;
    ScriptingClassPtr iSerializationCallbackReceiver;
    ScriptingMethodPtr onAfterDeserialize;
    ScriptingMethodPtr onBeforeSerialize;
    ScriptingClassPtr keyframe;
    ScriptingClassPtr layerMask;
    ScriptingClassPtr lightmapData;
    ScriptingClassPtr lOD;
    ScriptingMethodPtr managedStreamLength;
    ScriptingMethodPtr managedStreamRead;
    ScriptingMethodPtr managedStreamSeek;
    ScriptingClassPtr matrix4x4;
    ScriptingClassPtr monoBehaviour;
    ScriptingMethodPtr connectedCallbackInternal;
    ScriptingMethodPtr disconnectedCallback;
    ScriptingMethodPtr messageCallbackInternal;
    ScriptingClassPtr networkMessageInfo;
    ScriptingClassPtr networkPlayer;
    ScriptingClassPtr networkViewID;
    ScriptingClassPtr object;
    ScriptingClassPtr plane;
    ScriptingClassPtr playable;
    ScriptingClassPtr playableAsset;
    ScriptingMethodPtr internal_CreatePlayable;
    ScriptingMethodPtr internal_GetPlayableAssetDuration;
    ScriptingClassPtr playableBehaviour;
    ScriptingClassPtr playableGraph;
    ScriptingClassPtr playableHandle;
    ScriptingClassPtr playableOutput;
    ScriptingClassPtr playableOutputHandle;
    ScriptingClassPtr scriptPlayableOutput;
    ScriptingClassPtr preferBinarySerialization;
    ScriptingClassPtr proceduralPropertyDescription;
    ScriptingClassPtr customSampler;
    ScriptingClassPtr profiler;
    ScriptingClassPtr recorder;
    ScriptingClassPtr sampler;
    ScriptingClassPtr propertyName;
    ScriptingClassPtr quaternion;
    ScriptingClassPtr rect;
    ScriptingClassPtr rectInt;
    ScriptingClassPtr rectOffset;
    ScriptingMethodPtr sendReapplyDrivenProperties;
    ScriptingClassPtr commandBuffer;
    ScriptingClassPtr gPUFence;
    ScriptingClassPtr graphicsDeviceType;
    ScriptingClassPtr reflectionProbeBlendInfo;
    ScriptingClassPtr sphericalHarmonicsL2;
    ScriptingClassPtr renderTexture;
    ScriptingClassPtr resolution;
    ScriptingClassPtr resourceRequest;
    ScriptingClassPtr rPC;
    ScriptingClassPtr sceneManager;
    ScriptingMethodPtr internal_ActiveSceneChanged;
    ScriptingMethodPtr internal_SceneLoaded;
    ScriptingMethodPtr internal_SceneUnloaded;
    ScriptingClassPtr scriptableObject;
    ScriptingMethodPtr doSendMouseEvents;
    ScriptingMethodPtr setMouseMoved;
    ScriptingClassPtr formerlySerializedAsAttribute;
    ScriptingClassPtr serializeField;
    ScriptingClassPtr serializePrivateVariables;
    ScriptingClassPtr setupCoroutine;
    ScriptingMethodPtr invokeMember;
    ScriptingMethodPtr invokeMoveNext;
    ScriptingMethodPtr extractStackTrace;
    ScriptingMethodPtr postprocessStacktrace;
    ScriptingMethodPtr extractStringFromExceptionInternal;
    ScriptingMethodPtr setProjectFolder;
    ScriptingClassPtr texture;
    ScriptingClassPtr trackedReference;
    ScriptingMethodPtr requestAtlas;
    ScriptingMethodPtr registerUECatcher;
    ScriptingClassPtr vorlaException;
    ScriptingMethodPtr executeTasks;
    ScriptingMethodPtr initializeSynchronizationContext;
    ScriptingClassPtr vector2;
    ScriptingClassPtr vector2Int;
    ScriptingClassPtr vector3;
    ScriptingClassPtr vector3Int;
    ScriptingClassPtr vector4;
    ScriptingClassPtr waitForEndOfFrame;
    ScriptingClassPtr waitForFixedUpdate;
    ScriptingClassPtr waitForSeconds;
    ScriptingClassPtr yieldInstruction;
};
static_assert(sizeof(CoreScriptingClasses) == 170 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const CoreScriptingClasses& GetCoreScriptingClasses();
const CoreScriptingClasses* GetCoreScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const CoreScriptingClasses* PeekCoreScriptingClasses();
void InitializeCoreScriptingClasses();
void CleanupCoreScriptingClasses();

// Assembly "VorlaEngine.PhysicsModule.dll", 11 entries in list order.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr boxCollider;
    ScriptingClassPtr capsuleCollider;
    ScriptingClassPtr collider;
    ScriptingClassPtr collision;
    ScriptingClassPtr contactPoint;
    ScriptingClassPtr controllerColliderHit;
    ScriptingClassPtr meshCollider;
    ScriptingMethodPtr raycast;
    ScriptingMethodPtr raycastAll;
    ScriptingClassPtr raycastHit;
    ScriptingClassPtr sphereCollider;
};
static_assert(sizeof(PhysicsScriptingClasses) == 11 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
const PhysicsScriptingClasses* GetPhysicsScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const PhysicsScriptingClasses* PeekPhysicsScriptingClasses();
void InitializePhysicsScriptingClasses();
void CleanupPhysicsScriptingClasses();

// Assembly "VorlaEngine.AnimationModule.dll", 18 entries in list order.
struct AnimationScriptingClasses
{
    ScriptingClassPtr animationEvent;
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationMotionXToDeltaPlayable;
    ScriptingClassPtr animationOffsetPlayable;
    ScriptingClassPtr animationPlayableOutput;
    ScriptingClassPtr animatorControllerPlayable;
    ScriptingClassPtr animationState;
    ScriptingClassPtr animator;
    ScriptingClassPtr animatorClipInfo;
    ScriptingClassPtr animatorControllerParameter;
    ScriptingClassPtr animatorStateInfo;
    ScriptingClassPtr animatorTransitionInfo;
    ScriptingClassPtr humanBone;
    ScriptingClassPtr sharedBetweenAnimatorsAttribute;
    ScriptingClassPtr skeletonBone;
    ScriptingClassPtr stateMachineBehaviour;
};
static_assert(sizeof(AnimationScriptingClasses) == 18 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const AnimationScriptingClasses& GetAnimationScriptingClasses();
const AnimationScriptingClasses* GetAnimationScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const AnimationScriptingClasses* PeekAnimationScriptingClasses();
void InitializeAnimationScriptingClasses();
void CleanupAnimationScriptingClasses();

// Assembly "VorlaEngine.TextRenderingModule.dll", 6 entries in list order.
struct TextRenderingScriptingClasses
{
    ScriptingClassPtr characterInfo;
    ScriptingMethodPtr invokeTextureRebuilt_Internal;
    ScriptingClassPtr textGenerator;
    ScriptingClassPtr uICharInfo;
    ScriptingClassPtr uILineInfo;
    ScriptingClassPtr uIVertex;
};
static_assert(sizeof(TextRenderingScriptingClasses) == 6 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
const TextRenderingScriptingClasses* GetTextRenderingScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const TextRenderingScriptingClasses* PeekTextRenderingScriptingClasses();
void InitializeTextRenderingScriptingClasses();
void CleanupTextRenderingScriptingClasses();

// Assembly "VorlaEngine.UIModule.dll", 1 entries in list order.
struct UIScriptingClasses
{
    ScriptingMethodPtr sendWillRenderCanvases;
};
static_assert(sizeof(UIScriptingClasses) == 1 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const UIScriptingClasses& GetUIScriptingClasses();
const UIScriptingClasses* GetUIScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const UIScriptingClasses* PeekUIScriptingClasses();
void InitializeUIScriptingClasses();
void CleanupUIScriptingClasses();

// Assembly "VorlaEngine.IMGUIModule.dll", 13 entries in list order.
struct IMGUIScriptingClasses
{
    ScriptingMethodPtr internal_MakeMasterEventCurrent;
    ScriptingMethodPtr callWindowDelegate;
    ScriptingClassPtr gUISkin;
    ScriptingClassPtr gUIStyle;
    ScriptingMethodPtr getGUITargetAttrValue;
    ScriptingMethodPtr endContainerGUIFromException;
    ScriptingMethodPtr endGUIFromException;
    ScriptingMethodPtr processEvent;
    ScriptingMethodPtr beginGUI;
    ScriptingMethodPtr endGUI;
    ScriptingMethodPtr removeCapture;
    ScriptingMethodPtr takeCapture;
    ScriptingClassPtr stylePainter;

    // Typed invokers: with an exception slot the exception is stored and not
    // logged; without one it is logged. A missing method does nothing.
    static void Internal_MakeMasterEventCurrent(int displayIndex, ScriptingExceptionPtr* exception = nullptr);
    static void CallWindowDelegate(ScriptingObjectPtr callback, int id, int instanceID, ScriptingObjectPtr skin, int forceRect,
                                   float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception = nullptr);
    static void BeginGUI(int skinMode, int instanceID, int useGUILayout, ScriptingExceptionPtr* exception = nullptr);
    static void EndGUI(int layoutType, ScriptingExceptionPtr* exception = nullptr);
    // False after an exception.
    static bool EndGUIFromException(ScriptingExceptionPtr thrown, ScriptingExceptionPtr* exception = nullptr);
};
static_assert(sizeof(IMGUIScriptingClasses) == 13 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const IMGUIScriptingClasses& GetIMGUIScriptingClasses();
const IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const IMGUIScriptingClasses* PeekIMGUIScriptingClasses();
void InitializeIMGUIScriptingClasses();
void CleanupIMGUIScriptingClasses();

// Assembly "VorlaEngine.VorlaConnectModule.dll", 4 entries in list order.
struct VorlaConnectScriptingClasses
{
    ScriptingClassPtr analyticsSessionInfo;
    ScriptingMethodPtr callSessionStateChanged;
    ScriptingClassPtr analyticsSessionState;
    ScriptingMethodPtr callOnUpdate;

    static void CallSessionStateChanged(int state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                        ScriptingExceptionPtr* exception = nullptr);
};
static_assert(sizeof(VorlaConnectScriptingClasses) == 4 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const VorlaConnectScriptingClasses& GetVorlaConnectScriptingClasses();
const VorlaConnectScriptingClasses* GetVorlaConnectScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const VorlaConnectScriptingClasses* PeekVorlaConnectScriptingClasses();
void InitializeVorlaConnectScriptingClasses();
void CleanupVorlaConnectScriptingClasses();

// Assembly "VorlaEngine.AudioModule.dll", 9 entries in list order.
struct AudioScriptingClasses
{
    ScriptingClassPtr audioClipPlayable;
    ScriptingClassPtr audioMixerPlayable;
    ScriptingClassPtr audioPlayableOutput;
    ScriptingMethodPtr invokePCMReaderCallback_Internal;
    ScriptingMethodPtr invokePCMSetPositionCallback_Internal;
    ScriptingMethodPtr invokeOnAudioConfigurationChanged;
    ScriptingMethodPtr invokeOnAudioManagerUpdate;
    ScriptingMethodPtr invokeOnAudioSourcePlay;
    ScriptingClassPtr webCamDevice;

    static void InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
    static void InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception = nullptr);
};
static_assert(sizeof(AudioScriptingClasses) == 9 * sizeof(void*));
// Filled on first use, which also registers the module for later fills.
const AudioScriptingClasses& GetAudioScriptingClasses();
const AudioScriptingClasses* GetAudioScriptingClassesPtr();
// The record as it stands: null until first filled; never fills.
const AudioScriptingClasses* PeekAudioScriptingClasses();
// Whether the audio assembly holds every required entry (nothing logged).
bool AudioScriptingClassesResolve();
void InitializeAudioScriptingClasses();
void CleanupAudioScriptingClasses();
