// The whole player, run headless in this process on a copy of the built
// application folder: in its third frame script downloads (WWW) start for a
// PNG in the persistent folder or on a Python server on 127.0.0.1; some are
// read at once (a file download's texture waits, a network one's does not),
// others name a missing file or a port nothing listens on; a request sent
// directly has a completion handler on its operation and is sent twice.
// Once all are done their textures are written out; Pillow's decode of the
// PNG and the server's request log are the references.
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Networking/NetworkingScriptClasses.h"
#include "Scripts/Networking/WWWScripts.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

using namespace playerscene;

namespace
{
// An RGBA picture with every channel varying, and Pillow's decode of it.
const char* const kPicture = R"(
import sys
from PIL import Image
im = Image.new("RGBA", (13, 7))
for y in range(7):
    for x in range(13):
        im.putpixel((x, y), (x * 19, y * 36, (x * y * 7) % 256, 255 - x * 9))
im.save(sys.argv[1])
with open(sys.argv[2], "wb") as out:
    out.write(Image.open(sys.argv[1]).convert("RGBA").tobytes())
)";

DravikObject* Invoke(DravikObject* target, const char* method, std::vector<void*> arguments = {})
{
    DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(target), method, int(arguments.size()));
    DravikObject* exception = nullptr;
    DravikObject* result = m != nullptr ? dravik_runtime_invoke(m, target, arguments.data(), &exception) : nullptr;
    if (m == nullptr || exception != nullptr)
        std::fprintf(stderr, "web-request: call of %s failed\n", method);
    return result;
}

bool Unboxed(DravikObject* boxed)
{
    return boxed != nullptr && *static_cast<bool*>(dravik_object_unbox(boxed));
}

// A new WWW for the url, held by a strong handle; 0 when it could not be made.
uint32_t NewWWW(const std::string& url)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(VorlaNetworkingScripts::kWebRequestWWWModuleAssembly), "VorlaEngine", "WWW");
    if (klass == nullptr)
    {
        std::fprintf(stderr, "web-request: no WWW class\n");
        return 0;
    }
    DravikObject* www = dravik_object_new(klass);
    Invoke(www, ".ctor", {dravik_string_new(url.c_str())});
    return dravik_gchandle_new(www, false);
}

// The texture's size and pixels (bottom row first) into the file as "W H\n" and RGBA bytes.
void WriteTexture(DravikObject* script, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    Texture2D* texture = script != nullptr ? dynamic_cast<Texture2D*>(reinterpret_cast<VorlaEngineScripts::ObjectScript*>(script)->m_CachedPtr)
                                           : nullptr;
    if (texture == nullptr)
    {
        out << "none\n";
        return;
    }
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    std::vector<ColorRGBA32> pixels(size_t(width) * height);
    if (!texture->GetPixels32(0, pixels.data(), int(pixels.size())))
    {
        out << "unreadable\n";
        return;
    }
    out << width << " " << height << "\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(ColorRGBA32)));
}

// The completion handler a script adds to a request's operation: says
// whether the request was done and how many bytes its handler holds. Main
// thread, in the child process that runs the player.
int s_Completions = 0;

void OnCompleted(DravikObject* operation)
{
    ++s_Completions;
    auto* webOperation = reinterpret_cast<VorlaNetworkingScripts::VorlaWebRequestAsyncOperationScript*>(operation);
    VorlaNetworkingScripts::VorlaWebRequestScript* request = webOperation->m_WebRequest;
    DravikArray* data = request != nullptr ? VorlaNetworkingScripts::DownloadHandlerGetDataOf(request->m_DownloadHandler) : nullptr;
    std::fprintf(stderr, "web-request: operation completed on the main thread %d, request done %d, %u bytes\n", int(dravik_thread_is_main()),
                 request != nullptr && VorlaNetworkingScripts::VorlaWebRequestIsDone(request) ? 1 : 0,
                 data != nullptr ? dravik_array_length(data) : 0u);
}

const DravikMethodDefinition kProbeMethods[] = {
    {"OnCompleted", "System.Void", "VorlaEngine.AsyncOperation", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnCompleted>},
};
const DravikClassDefinition kProbeClasses[] = {
    {"WebRequestPlayerTests", "Probe", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kProbeMethods},
};

// VorlaWebRequest.Get(url).SendWebRequest() with the probe added to the
// operation's completion; the request, held by a strong handle.
uint32_t SendWithProbe(const std::string& url)
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("WebRequestPlayerTests.dll"), kProbeClasses);
    DravikClass* probe = dravik_class_from_name(dravik_image_loaded("WebRequestPlayerTests.dll"), "WebRequestPlayerTests", "Probe");
    if (!registered || probe == nullptr)
        return 0;
    auto* request = VorlaNetworkingScripts::VorlaWebRequestGet(dravik_string_new(url.c_str()));
    DravikObject* operation = Invoke(reinterpret_cast<DravikObject*>(request), "SendWebRequest");
    if (operation == nullptr)
    {
        std::fprintf(stderr, "web-request: no operation\n");
        return 0;
    }
    DravikClass* action = dravik_class_from_type(dravik_type_from_name("System.Action`1<VorlaEngine.AsyncOperation>", nullptr));
    Invoke(operation, "add_completed", {dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(probe, "OnCompleted", 1))});
    std::fprintf(stderr, "web-request: operation of the request %d\n",
                 int(reinterpret_cast<VorlaNetworkingScripts::VorlaWebRequestAsyncOperationScript*>(operation)->m_WebRequest == request));
    // A request is sent once.
    DravikObject* again = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(request)), "SendWebRequest", 0),
                          request, nullptr, &again);
    std::fprintf(stderr, "web-request: sending again raised %s: %s\n",
                 again != nullptr ? dravik_class_get_full_name(dravik_object_get_class(again)).c_str() : "nothing",
                 again != nullptr ? dravik_string_to_utf8(dravik_exception_get_message(again)).c_str() : "");
    return dravik_gchandle_new(reinterpret_cast<DravikObject*>(request), false);
}

// One script download: its url ("{persistent}" stands for the persistent
// folder) and whether its texture is read at once instead of once done.
struct Download
{
    std::string name;
    std::string url;
    bool readAtOnce = false;
};

// In the third frame puts the picture into the persistent folder (as "a.png"
// and "a b.png") and starts
// the downloads; once all are done writes each texture to "<name>.texture"
// in the folder and says so. Every 100 frames until then, the states.
class DownloadingController : public VorlaAppController
{
public:
    // With an operation url, a request for it is also sent with the probe on its operation.
    DownloadingController(std::string folder, std::vector<Download> downloads, std::string operationUrl = "")
        : m_Folder(std::move(folder)), m_Downloads(std::move(downloads)), m_OperationUrl(std::move(operationUrl))
    {
    }

    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++m_Ticks;
        if (m_Ticks == 3)
            Start();
        else if (m_Ticks > 3 && !m_Finished && AllDone())
            Finish();
        if (m_Ticks % 100 == 0 && !m_Finished)
            for (size_t i = 0; i < m_Handles.size(); ++i)
                if (m_Handles[i] != 0)
                {
                    auto* www = reinterpret_cast<VorlaNetworkingScripts::WWWScript*>(dravik_gchandle_get_target(m_Handles[i]));
                    auto* native = static_cast<webcontract::VorlaWebRequest*>(www->m_Request->m_Ptr);
                    std::fprintf(stderr, "web-request: %s in state %d at frame %d\n", m_Downloads[i].name.c_str(), int(native->GetState()),
                                 m_Ticks);
                }
    }

private:
    void Start()
    {
        const std::string persistent = GetPersistentDataPathApplicationSpecific().c_str();
        for (const char* name : {"/a.png", "/a b.png"})
        {
            std::ifstream source(m_Folder + "/site/a.png", std::ios::binary);
            std::ofstream(persistent + name, std::ios::binary) << source.rdbuf();
        }
        for (const Download& download : m_Downloads)
        {
            std::string url = download.url;
            if (const size_t at = url.find("{persistent}"); at != std::string::npos)
                url.replace(at, 12, persistent);
            const uint32_t handle = NewWWW(url);
            if (download.readAtOnce)
            {
                LogCapture log;
                WriteTexture(Invoke(dravik_gchandle_get_target(handle), "get_texture"), m_Folder + "/" + download.name + ".texture");
                std::fprintf(stderr, "web-request: %s read at once logged [%s]\n", download.name.c_str(), log.Text().c_str());
                dravik_gchandle_free(handle);
                m_Handles.push_back(0);
            }
            else
                m_Handles.push_back(handle);
        }
        if (!m_OperationUrl.empty())
        {
            std::string url = m_OperationUrl;
            if (const size_t at = url.find("{persistent}"); at != std::string::npos)
                url.replace(at, 12, persistent);
            m_Operation = SendWithProbe(url);
        }
        std::fprintf(stderr, "web-request: started\n");
    }

    bool AllDone()
    {
        if (m_Operation != 0 && s_Completions == 0)
            return false;
        for (uint32_t handle : m_Handles)
            if (handle != 0 && Unboxed(Invoke(dravik_gchandle_get_target(handle), "get_keepWaiting")))
                return false;
        return true;
    }

    void Finish()
    {
        m_Finished = true;
        for (size_t i = 0; i < m_Handles.size(); ++i)
            if (m_Handles[i] != 0)
            {
                DravikObject* www = dravik_gchandle_get_target(m_Handles[i]);
                WriteTexture(Invoke(www, "get_texture"), m_Folder + "/" + m_Downloads[i].name + ".texture");
                Invoke(www, "Dispose");
                dravik_gchandle_free(m_Handles[i]);
            }
        if (m_Operation != 0)
        {
            VorlaNetworkingScripts::VorlaWebRequestDispose(
                reinterpret_cast<VorlaNetworkingScripts::VorlaWebRequestScript*>(dravik_gchandle_get_target(m_Operation)));
            dravik_gchandle_free(m_Operation);
        }
        std::fprintf(stderr, "web-request: all done by frame %d\n", m_Ticks);
        std::fflush(stderr);
    }

    std::string m_Folder;
    std::vector<Download> m_Downloads;
    std::vector<uint32_t> m_Handles;
    std::string m_OperationUrl;
    uint32_t m_Operation = 0;
    int m_Ticks = 0;
    bool m_Finished = false;
};

std::string Python()
{
    return VORLA_NUMPY_PYTHON;
}

// "W H" and the bytes of a written texture.
struct Written
{
    int width = 0, height = 0;
    std::string pixels;
    std::string problem;
};

Written ReadTexture(const std::string& path)
{
    Written texture;
    const std::string bytes = FileBytes(path);
    const size_t line = bytes.find('\n');
    if (line == std::string::npos || std::sscanf(bytes.c_str(), "%d %d", &texture.width, &texture.height) != 2)
    {
        texture.problem = bytes.substr(0, line);
        return texture;
    }
    texture.pixels = bytes.substr(line + 1);
    return texture;
}

// A fresh folder holding the picture under "site/" and Pillow's decode of it
// in "reference.rgba"; empty when Pillow failed.
std::string FolderWithPicture()
{
    const std::string folder = MakeTestFolder("web-request");
    if (folder.empty() || std::system(("mkdir -p '" + folder + "/site'").c_str()) != 0)
        return std::string();
    std::ofstream(folder + "/picture.py") << kPicture;
    const std::string command = Python() + " '" + folder + "/picture.py' '" + folder + "/site/a.png' '" + folder + "/reference.rgba'";
    return std::system(command.c_str()) == 0 ? folder : std::string();
}

// Runs the player on a copy of the built folder with the downloads, which
// must all be done within 300 frames; before is what the player must say
// before they have started, completion what after.
void RunDownloads(const std::string& folder, std::vector<Download> downloads, const std::string& before = "",
                  const std::string& operationUrl = "", const std::string& completion = "")
{
    const std::string bundle = CopyOfBuiltBundle("web-request");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(std::exit(RunPlayerHere("web-request", bundle, *new DownloadingController(folder, std::move(downloads), operationUrl), 300)),
                ::testing::ExitedWithCode(0),
                before + "(.|\n)*web-request: started\n(.|\n)*" + completion + "(.|\n)*web-request: all done by frame");
}

// The written texture equals Pillow's decode of the picture.
void ExpectThePicture(const std::string& folder, const char* name)
{
    const std::string reference = FileBytes(folder + "/reference.rgba");
    ASSERT_EQ(reference.size(), 13u * 7u * 4u);
    const Written texture = ReadTexture(folder + "/" + name + ".texture");
    ASSERT_EQ(texture.problem, "") << name;
    ASSERT_EQ(texture.width, 13) << name;
    ASSERT_EQ(texture.height, 7) << name;
    ASSERT_EQ(texture.pixels.size(), reference.size()) << name;
    // Ours is bottom row first, Pillow's top row first.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(texture.pixels.substr(size_t(y) * 13 * 4, 13 * 4), reference.substr(size_t(6 - y) * 13 * 4, 13 * 4)) << name << " row " << y;
}
} // namespace

TEST(PlayerWebRequestDeathTest, FileUrlDownloadsGiveThePicturesTextureAndAMissingFileTheErrorImage)
{
    const std::string folder = FolderWithPicture();
    ASSERT_FALSE(folder.empty());
    // The operation's completion runs once the request is done, with the whole file.
    const std::string completion = "web-request: operation completed on the main thread 1, request done 1, " +
                                   std::to_string(FileBytes(folder + "/site/a.png").size()) + " bytes\n";
    RunDownloads(folder,
                 {{"file", "file://{persistent}/a.png"},
                  {"at-once", "file://{persistent}/a.png", true},
                  {"escaped", "file://{persistent}/a%20b.png"},
                  {"missing", "file://{persistent}/missing.png"}},
                 "web-request: operation of the request 1\nweb-request: sending again raised System.InvalidOperationException: "
                 "VorlaWebRequest has already been sent; cannot begin sending the request again\n",
                 "file://{persistent}/a.png", completion);
    for (const char* name : {"file", "at-once", "escaped"})
        ExpectThePicture(folder, name);
    // A missing file is an HTTP error, not a network one: the error image.
    const Written missing = ReadTexture(folder + "/missing.texture");
    EXPECT_EQ(missing.problem, "");
    EXPECT_EQ(missing.width, 8);
    EXPECT_EQ(missing.height, 8);
}

TEST(PlayerWebRequestDeathTest, ANetworkDownloadCarriesTheEngineVersionAndGivesThePicturesTexture)
{
    const std::string folder = FolderWithPicture();
    ASSERT_FALSE(folder.empty());
    LoopbackProcess server("Tests/Classes/web_request_site.py", {folder + "/site", folder + "/requests.log"});
    const int refused = UnusedLoopbackPort();
    ASSERT_GT(server.port(), 0) << "the server did not start";
    const std::string site = server.URL("");
    // A network download read before it is done logs and gives a placeholder; one that cannot connect gives no texture.
    RunDownloads(folder, {{"network", site + "/a.png"},
                          {"slow", site + "/slow.png", true},
                          {"refused", "http://127.0.0.1:" + std::to_string(refused) + "/a.png"}},
                 "web-request: slow read at once logged \\[[^]\n]*the download has not finished yet");
    const std::string log = FileBytes(folder + "/requests.log");
    EXPECT_NE(log.find("GET /a.png X-Vorla-Version: " VORLA_VERSION_TEXT "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /slow.png X-Vorla-Version: " VORLA_VERSION_TEXT "\n"), std::string::npos) << log;
    ExpectThePicture(folder, "network");
    const Written placeholder = ReadTexture(folder + "/slow.texture");
    EXPECT_EQ(placeholder.problem, "");
    EXPECT_EQ(placeholder.width, 2);
    EXPECT_EQ(placeholder.height, 2);
    EXPECT_EQ(ReadTexture(folder + "/refused.texture").problem, "none");
}
