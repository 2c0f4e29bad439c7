// The audio script API in the running player on the built engine folder:
// after frame 2 script code's PlayOneShot of "Left"'s clip, called through
// the audio module's script classes, reaches the native source; what it saw
// goes to a file the test reads.
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace playerscene;

namespace
{
// Runs the player in a death test's child process and checks that a one-shot played through
// managed calls lands in the native source's list. The controller finds the getter and PlayOneShot
// by name, invokes both on the source's script object and writes one line of results. The test
// sets the path held here before the child starts and reads the file after it exits, since nothing
// the child keeps in memory comes back.
std::string& ReportFile()
{
    static std::string file;
    return file;
}

DravikMethod* SourceMethod(const char* name, int parameters)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.AudioModule.dll"), "VorlaEngine", "AudioSource");
    return klass != nullptr ? dravik_class_get_method_from_name(klass, name, parameters) : nullptr;
}

class ScriptShotController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 2)
            return;
        FILE* file = std::fopen(ReportFile().c_str(), "w");
        if (file == nullptr)
            return;
        GameObject* left = Named("Left");
        AudioSource* source = left != nullptr ? left->QueryComponent<AudioSource>() : nullptr;
        // The managed calls take the source's script object as their instance, not the native
        // pointer.
        DravikObject* script = source != nullptr ? reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(source)) : nullptr;
        DravikMethod* getClip = SourceMethod("get_clip", 0);
        // One parameter picks the overload without a volume scale, so the 1 in the expected report
        // is not a value this test passes.
        DravikMethod* playOneShot = SourceMethod("PlayOneShot", 1);
        if (script == nullptr || getClip == nullptr || playOneShot == nullptr)
        {
            // This line differs from the expected text, so a failed lookup shows up in the test's
            // comparison instead of a null being invoked.
            std::fprintf(file, "no script source\n");
            std::fclose(file);
            return;
        }
        DravikObject* exception = nullptr;
        DravikObject* clip = dravik_runtime_invoke(getClip, script, nullptr, &exception);
        const int before = source->GetOneShotCount();
        void* arguments[] = {clip};
        dravik_runtime_invoke(playOneShot, script, arguments, &exception);
        // Stays -1 when the source holds no one-shot; with several, the last one's scale is
        // reported.
        float scale = -1.0f;
        for (ListNode<AudioSource::OneShot>& node : source->GetOneShots())
            scale = node.GetData()->channel.GetInstance()->m_OneShotVolumeScale;
        std::fprintf(file, "%s %s %d %d %g %d\n", dravik_class_get_full_name(dravik_object_get_class(script)).c_str(),
                     clip != nullptr ? "clip" : "-", before, source->GetOneShotCount(), scale, exception != nullptr ? 1 : 0);
        std::fclose(file);
    }
};
} // namespace

TEST(PlayerAudioScriptDeathTest, ScriptCodesPlayOneShotReachesTheSourceWithScaleOne)
{
    ReportFile() = MakeTestFolder("player-audio-script") + "/report.txt";
    EXPECT_EXIT(std::exit(RunPlayerHere("Left", shellprocesstest::BuiltBundle(), *new ScriptShotController(), 4)),
                ::testing::ExitedWithCode(0), "");
    std::ifstream in(ReportFile());
    std::stringstream text;
    text << in.rdbuf();
    // Script class, clip from the getter, one-shots before and after, the scale, an exception.
    EXPECT_EQ(text.str(), "VorlaEngine.AudioSource clip 0 1 1 0\n");
}
