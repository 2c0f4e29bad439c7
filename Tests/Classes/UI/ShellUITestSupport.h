/*
 * Puts the shell's process-wide state into a known condition before each test: the application
 * folder, cached bundle info, the screen manager, g_ViewInfo and the assertion handler. A test
 * writes its Info.plist, images or nibs into m_Bundle and then runs the view code that reads them.
 * Hook calls and notifications can go into the same m_Log, so one comparison checks their order
 * against each other. A derived fixture that overrides SetUp or TearDown has to call the version
 * here.
 */
#pragma once
// A fresh bundle folder, screen manager and view state for each test of the
// shell's views and controllers, and a delegate that records what it is told.

#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/UI/VorlaViewControllerBase.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Foundation/DataAsset.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIViewAnimation.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace shelluitest
{
// The handler is a plain function that cannot reach the fixture, so the texts go to this one list;
// as a static of an inline function it is shared by the sources that include the header.
inline std::vector<std::string>& Assertions()
{
    static std::vector<std::string> s_Assertions;
    return s_Assertions;
}
inline void RecordAssertion(const char* text)
{
    Assertions().push_back(text);
}

inline std::string MakeTempFolder()
{
    return MakeTestFolder("bundle");
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps PNG bytes as they are, and the temporary stream closes with the statement,
    // so the file can be read at once.
    std::ofstream(path, std::ios::binary) << text;
}

// The 24 bytes an image reader looks at: signature and header chunk start.
inline void WritePNG(const std::string& path, uint32_t width, uint32_t height)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // Most significant byte first, as PNG stores numbers: 1125 is 0x465 and becomes 00 00 04 65.
    auto be32 = [&bytes](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    // The length of the header data: four bytes each for width and height, and the five below.
    be32(13);
    bytes += "IHDR";
    be32(width);
    be32(height);
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end after two. No checksum or pixels follow, so the file suits code that reads just
    // the size.
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    WriteFile(path, bytes);
}

inline std::string InfoPlist(const std::string& entries)
{
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

// The delegate's hooks, each as one line of the shared log.
class RecordingAppController : public VorlaAppControllerViewHandling
{
public:
    // Keeps a reference, so the log has to outlive the controller.
    explicit RecordingAppController(std::vector<std::string>& log) : m_Log(log) {}

    void vorlaViewWillRotate(uikit::UIInterfaceOrientation to, uikit::UIInterfaceOrientation from) override
    {
        m_Log.push_back("willRotate " + std::to_string(to) + " from " + std::to_string(from));
    }
    void vorlaViewDidRotate() override { m_Log.push_back("didRotate"); }
    void vorlaViewRecreateRenderingSurface() override { m_Log.push_back("recreateRenderingSurface"); }
    void repaint() override { m_Log.push_back(std::string("repaint skip=") + (skipPresent() ? "1" : "0")); }
    void engineRepaint() override { m_Log.push_back(std::string("engineRepaint skip=") + (skipPresent() ? "1" : "0")); }
    void engineFinishRendering() override { m_Log.push_back("finishRendering"); }
    bool engineIsPaused() override { return paused; }
    void willTransitionToViewController(uikit::UIViewController*, uikit::UIViewController*) override
    {
        m_Log.push_back("transition");
    }

    // Launch: the window and the main view over the main screen.
    void Launch()
    {
        setWindow(std::make_unique<uikit::UIWindow>(uikit::UIScreen::mainScreen().bounds()));
        setVorlaView(createVorlaView());
    }

    bool paused = false;

private:
    std::vector<std::string>& m_Log;
};

class ShellUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = foundation::SetAssertionFailureHandler(&RecordAssertion);
        Assertions().clear();
        m_Bundle = MakeTempFolder();
        // A fatal failure here makes googletest skip the test body, though TearDown still runs.
        ASSERT_FALSE(m_Bundle.empty());
        VorlaSetApplicationDir(m_Bundle.c_str());
        // Comes after the folder is set, so that what was cached from an earlier test's bundle is
        // not used again.
        VorlaResetBundleInfo();
        ResetViewControllerInfoCaches();
        foundation::DataAsset::SetCatalogFolder("");
        InitScreenManager();
        g_ViewInfo = ViewInfo();
        SetEnabledOrientations(kAutorotateToPortrait | kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight);
        uikit::SetStatusBarOrientation(uikit::UIInterfaceOrientationPortrait);
        uikit::SetViewAnimationsEnabled(true);
    }

    void TearDown() override
    {
        VorlaResetBundleInfo();
        VorlaSetApplicationDir(nullptr);
        // The observers capture this, so they must go before the fixture is destroyed.
        foundation::NotificationCenter::Default().RemoveObserver(this);
        foundation::SetAssertionFailureHandler(m_Previous);
    }

    // Replaces the whole Info.plist, then drops the cached info, which could otherwise still hold
    // the old entries.
    void WriteInfo(const std::string& entries) { WriteFile(m_Bundle + "/Info.plist", InfoPlist(entries)); VorlaResetBundleInfo(); }

    static void SetEnabledOrientations(int bits)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Goes through all four bits, so it also switches off what is not asked for: 5 enables 1
        // and 4 and disables 2 and 8. The qualified call goes straight to ScreenManager's own
        // version, past any override.
        for (int bit : {1, 2, 4, 8})
            screen->ScreenManager::SetIsOrientationEnabled(static_cast<EnabledOrientation>(bit), (bits & bit) != 0);
    }

    static void Request(ScreenOrientation o) { GetScreenManagerPtr()->RequestOrientation(o); }

    // Every view-controller notification, as "notify <name>".
    void ObserveControllerNotifications()
    {
        for (const char* name : {kVorlaViewWillLayoutSubviews, kVorlaViewDidLayoutSubviews, kVorlaViewWillAppear,
                                 kVorlaViewDidAppear, kVorlaViewWillDisappear, kVorlaViewDidDisappear,
                                 kVorlaInterfaceWillChangeOrientation, kVorlaInterfaceDidChangeOrientation})
        {
            foundation::NotificationCenter::Default().AddObserver(this, name, nullptr, [this](const foundation::Notification& n) {
                m_Log.push_back("notify " + n.name);
                // Grows in step with the "notify" lines; its indexes match those of m_Log only
                // while no hook lines are mixed in.
                m_NotificationObjects.push_back(n.object);
            });
        }
    }

    std::string m_Bundle;
    std::vector<std::string> m_Log;
    std::vector<const void*> m_NotificationObjects;
    foundation::AssertionFailureHandler m_Previous = nullptr;
};
} // namespace shelluitest
