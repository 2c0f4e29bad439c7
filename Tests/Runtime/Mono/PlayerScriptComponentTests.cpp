// The built player on a copy of its data folder whose first scene holds a
// script component of a class no assembly has.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace
{
// The status starts at -1, so a run that never reports one fails the comparison with 0.
struct PlayerRun
{
    std::string output;
    int status = -1;
};

// Gives the player its own HOME, so that it works apart from the user's files, and ends it after
// 10 frames. Error output is joined to the normal output, so one search covers both. The paths may
// hold spaces but no single quote.
PlayerRun RunPlayer(const std::string& bundle, const std::string& home)
{
    const std::string command = "HOME='" + home + "' '" VORLA_PLAYER_FOLDER "/vorla-player' --bundle '" + bundle +
                                "' --headless --frames 10 2>&1";
    PlayerRun run;
    run.output = RunCommand(command, &run.status);
    return run;
}

// Returns the folder that contains Data. Working on a copy lets a test overwrite a scene while the
// built folder stays as it is for the others.
std::string CopyOfBuiltBundle()
{
    const std::string bundle = MakeTestFolder("bundle");
    const std::string command = "cp -r '" VORLA_PLAYER_FOLDER "/Data' '" + bundle + "/Data'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return bundle;
}

// Reset runs before the caller sets anything, so the object starts from its default values and
// those set later are kept.
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The engine's own script classes of objects, game objects, components,
// behaviours, yields and attributes.
const char* const kEngineScriptClasses[] = {
    "VorlaEngine.Object ",        "VorlaEngine.Component ",         "VorlaEngine.GameObject ",
    "VorlaEngine.Behaviour ",     "VorlaEngine.MonoBehaviour ",     "VorlaEngine.ScriptableObject ",
    "VorlaEngine.Coroutine ",     "VorlaEngine.YieldInstruction ",  "VorlaEngine.WaitForSeconds ",
    "VorlaEngine.WaitForFixedUpdate ", "VorlaEngine.WaitForEndOfFrame ", "VorlaEngine.AsyncOperation ",
    "VorlaEngine.SetupCoroutine ", "VorlaEngine.AttributeHelperEngine ", "VorlaEngine.DefaultExecutionOrder ",
};

// Looks at each line from "Unable to find" to its end, reports the first that names a listed class
// and returns true.
bool MentionsMissingEngineClass(const std::string& output)
{
    size_t at = 0;
    while ((at = output.find("Unable to find", at)) != std::string::npos)
    {
        const size_t end = output.find('\n', at);
        // The listed names end in a space, so "VorlaEngine.Object " does not match a longer class
        // name. The space added here lets a name at the very end of the line match too.
        const std::string line = output.substr(at, end - at) + " ";
        for (const char* name : kEngineScriptClasses)
        {
            if (line.find(name) != std::string::npos)
            {
                ADD_FAILURE() << line;
                return true;
            }
        }
        // If the last line has no newline, end is npos: the line above took the rest of the text,
        // and the next search finds nothing and ends the loop.
        at = end;
    }
    return false;
}
} // namespace

TEST(PlayerScriptComponents, BuiltFolderBootsThroughTheLoadedScriptManager)
{
    const PlayerRun run = RunPlayer(VORLA_PLAYER_FOLDER, MakeTestFolder("home"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(MentionsMissingEngineClass(run.output));
    EXPECT_EQ(run.output.find("Could not produce class"), std::string::npos) << run.output;
}

// Builds a scene whose behaviour refers to a script of a class that cannot be found, and puts it
// in the copied bundle. The player must warn and still exit with 0.
TEST(PlayerScriptComponents, MissingScriptClassInTheFirstSceneIsWarnedAndThePlayerRuns)
{
    const std::string bundle = CopyOfBuiltBundle();
    {
        LogCapture quiet;   // the script's class is missing here as well
        SerializedFileWriter writer(true);
        GameObject* gameObject = New<GameObject>();
        gameObject->SetName("Broken");
        Transform* transform = New<Transform>();
        gameObject->AddComponentInternal(transform);
        MonoScript* script = New<MonoScript>();
        script->InitializeAndRegisterScript(core::string(), core::string("MissingBehaviour"), core::string("Game"),
                                            core::string("Assembly-Game.dll"), false);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        // The script is given its names first and then assigned, so the stored behaviour refers to
        // it.
        behaviour->SetScript(PPtr<MonoScript>(script));
        gameObject->Activate();
        // All four objects are added before the file is written, since they refer to one another:
        // the game object to its components and the behaviour to its script.
        writer.AddObject(*gameObject, 1);
        writer.AddObject(*transform, 2);
        writer.AddObject(*behaviour, 3);
        writer.AddObject(*script, 4);
        // Replaces the first scene of the copy; the rest of the data stays as built.
        ASSERT_TRUE(writer.WriteToFile(core::string((bundle + "/Data/level0").c_str())));
    }
    const PlayerRun run = RunPlayer(bundle, MakeTestFolder("home"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("The referenced script on this Behaviour is missing!"), std::string::npos) << run.output;
}
