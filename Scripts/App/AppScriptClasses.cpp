/*
 * Hands the class tables of the app's screens to the managed runtime, and looks such a class up
 * again by name. RegisterAppScriptClasses gathers a table from each screen's source and adds them
 * to one image, the same image AppClass later searches. Registration therefore has to come before
 * a lookup, and the meter, rich-text and audio classes go in ahead of the screens that refer to
 * them.
 */
#include "Scripts/App/AppScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AboutManager.h"
#include "Scripts/App/AppManager.h"
#include "Scripts/App/CamTest.h"
#include "Scripts/App/AreaSettingManager.h"
#include "Scripts/App/DeviceScreens.h"
#include "Scripts/App/FileManager.h"
#include "Scripts/App/GeneralSettingManager.h"
#include "Scripts/App/HomeManager.h"
#include "Scripts/App/PhotoGallery.h"
#include "Scripts/App/PhotoManager.h"
#include "Scripts/App/PluginTest.h"
#include "Scripts/App/PointAvgManager.h"
#include "Scripts/App/SavedNotice.h"
#include "Scripts/App/SeeDataManager.h"
#include "Scripts/App/ShareSheet.h"
#include "Scripts/App/ShareTest.h"
#include "Scripts/App/Splash.h"
#include "Scripts/App/TimeAvgManager.h"
#include "Scripts/App/TxtFileTest.h"
#include "Scripts/Audio/AudioScriptClasses.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

namespace App
{
DravikClass* AppClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", name);
}
} // namespace App

void RegisterAppScriptClasses()
{
    // The work sits in the initialiser of a local static, so the first call does it and later
    // calls return at once.
    static const bool registered = [] {
        using namespace App;
        BleMeter::RegisterBleMeterScriptClasses();
        // The screens' rich-text fields name the rich-text classes.
        RegisterRichTextScriptClasses();
        // The photo screen's fields name the audio and camera classes.
        RegisterAudioScriptClasses();
        DravikImage* image = dravik_image_register(BleMeter::kBleMeterAssembly);
        // Enclosing classes before their nested iterators.
        const std::span<const DravikClassDefinition> groups[] = {
            GetPhotoScreenScriptClasses(),      GetSplashScriptClasses(),          GetAppManagerScriptClasses(),
            GetAboutManagerScriptClasses(),     GetHomeManagerScriptClasses(),     GetPointAvgManagerScriptClasses(),
            GetTimeAvgManagerScriptClasses(),   GetSavedNoticeScriptClasses(),     GetShareSheetScriptClasses(),
            GetSeeDataManagerScriptClasses(),   GetAreaSettingManagerScriptClasses(), GetGeneralSettingManagerScriptClasses(),
            GetPluginTestScriptClasses(),       GetFileManagerScriptClasses(),
            GetPhotoGalleryScriptClasses(),     GetShareTestScriptClasses(),        GetTxtFileTestScriptClasses(),
            GetCamTestScriptClasses(),
        };
        RegisterShareSheetInternalCalls();
        RegisterPhotoGalleryInternalCalls();
        bool ok = true;
        // The add call stands left of &&, so a group that fails does not keep the later ones from
        // being added; ok stays false from then on.
        for (std::span<const DravikClassDefinition> group : groups)
            ok = dravik_image_add_classes(image, group) && ok;
        return ok;
    }();
    (void)registered;
}
