/*
 * Declares the access points through which engine code and optional modules meet. The interfaces
 * are only forward-declared, which keeps this header light: code that calls a method must also
 * include that interface's own header, while passing or null-testing the pointer needs nothing
 * more.
 */
#pragma once
// One process-wide pointer per optional engine module, null until the
// module's initialisation sets it. A null getter result means the module is absent.

class IAnimation;
class IAnimationStateNetworkProvider;
class IApplication;
class IAudio;
class ICaptureScreenshot;
class ICloth;
class IClusterRenderer;
class IEnlighten;
class IIMGUI;
class INetwork;
class IParticleSystem;
class IPhysics;
class IPhysics2D;
class IRaycast;
class ITerrainManager;
class IUISystem;
class IUmbra;
class IVehicles;
class IVideo;
class IVRDevice;

IAnimation* GetIAnimation();
// An implementation's class must be fully defined where it is passed here, or the compiler cannot
// convert its pointer to the interface.
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
IApplication* GetIApplication();
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
ICaptureScreenshot* GetICaptureScreenshot();
void SetICaptureScreenshot(ICaptureScreenshot* module);
ICloth* GetICloth();
IClusterRenderer* GetIClusterRenderer();
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
INetwork* GetINetwork();
void SetINetwork(INetwork* module);
IParticleSystem* GetIParticleSystem();
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPhysics2D* GetIPhysics2D();
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* module);
ITerrainManager* GetITerrainManager();
void SetIUISystem(IUISystem* module);
IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* module);
IVehicles* GetIVehicles();
IVideo* GetIVideo();
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* module);

namespace TextRendering
{
// Declared inside the namespace because the interface belongs to it; a global forward declaration
// would name a different type.
class ITextRendering;
ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* module);
}
