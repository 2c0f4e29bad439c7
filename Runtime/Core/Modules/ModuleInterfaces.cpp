/*
 * Stores the registered module pointers and hands them out, so engine code can reach an optional
 * module without naming its implementation. A module passes its interface to a setter; callers
 * fetch it through a getter and test for null before use. These are plain reads and writes of
 * file-local variables with no locking, so registration must not race with a getter on another
 * thread.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
// Static storage is zeroed before any constructor runs, so a pointer set during static
// initialisation is not overwritten later.
IAnimation* gAnimation;
IAnimationStateNetworkProvider* gAnimationStateNetworkProvider;
IApplication* gApplication;
IAudio* gAudio;
ICaptureScreenshot* gCaptureScreenshot;
ICloth* gCloth;
IClusterRenderer* gClusterRenderer;
IEnlighten* gEnlighten;
IIMGUI* gIMGUI;
INetwork* gNetwork;
IParticleSystem* gParticleSystem;
IPhysics* gPhysics;
IPhysics2D* gPhysics2D;
IRaycast* gRaycast;
ITerrainManager* gTerrainManager;
TextRendering::ITextRendering* gTextRendering;
IUISystem* gUISystem;
IUmbra* gUmbra;
IVehicles* gVehicles;
IVideo* gVideo;
IVRDevice* gVRDevice;
}

IAnimation* GetIAnimation() { return gAnimation; }
// Replaces the pointer without deleting the old module, so ownership stays outside this file;
// passing null makes the module absent again.
void SetIAnimation(IAnimation* module) { gAnimation = module; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return gAnimationStateNetworkProvider; }
IApplication* GetIApplication() { return gApplication; }
IAudio* GetIAudio() { return gAudio; }
void SetIAudio(IAudio* module) { gAudio = module; }
ICaptureScreenshot* GetICaptureScreenshot() { return gCaptureScreenshot; }
void SetICaptureScreenshot(ICaptureScreenshot* module) { gCaptureScreenshot = module; }
ICloth* GetICloth() { return gCloth; }
IClusterRenderer* GetIClusterRenderer() { return gClusterRenderer; }
IEnlighten* GetIEnlighten() { return gEnlighten; }
void SetIEnlighten(IEnlighten* module) { gEnlighten = module; }
IIMGUI* GetIIMGUI() { return gIMGUI; }
void SetIIMGUI(IIMGUI* module) { gIMGUI = module; }
INetwork* GetINetwork() { return gNetwork; }
void SetINetwork(INetwork* module) { gNetwork = module; }
IParticleSystem* GetIParticleSystem() { return gParticleSystem; }
IPhysics* GetIPhysics() { return gPhysics; }
void SetIPhysics(IPhysics* module) { gPhysics = module; }
IPhysics2D* GetIPhysics2D() { return gPhysics2D; }
IRaycast* GetRaycastInterface() { return gRaycast; }
void SetRaycastInterface(IRaycast* module) { gRaycast = module; }
ITerrainManager* GetITerrainManager() { return gTerrainManager; }
void SetIUISystem(IUISystem* module) { gUISystem = module; }
IUmbra* GetIUmbra() { return gUmbra; }
void SetIUmbra(IUmbra* module) { gUmbra = module; }
IVehicles* GetIVehicles() { return gVehicles; }
IVideo* GetIVideo() { return gVideo; }
IVRDevice* GetIVRDevice() { return gVRDevice; }
void SetIVRDevice(IVRDevice* module) { gVRDevice = module; }

namespace TextRendering
{
// The variable sits in the file's unnamed namespace, which name lookup also reaches from inside
// TextRendering.
ITextRendering* GetITextRendering() { return gTextRendering; }
void SetITextRendering(ITextRendering* module) { gTextRendering = module; }
}
