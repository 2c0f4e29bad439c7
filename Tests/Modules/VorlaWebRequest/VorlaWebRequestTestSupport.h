#pragma once
// A request whose transport plays back scripted replies and records every
// attempt it is given, synchronously (as the file transport does) or from its
// own thread (as the network transport's callbacks do); and the waits on the
// main thread that pump its main-thread jobs.

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LoopbackProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace webrequesttest
{
struct Reply
{
    Reply(long code, const char* redirectTo = nullptr, std::string content = std::string())
        : status(code), location(redirectTo), body(std::move(content))
    {
    }
    long status;
    // Null: no "Location" header.
    const char* location;
    std::string body;
};

// What one attempt was given.
struct Attempt
{
    std::string url;
    uint32_t method;
    std::string customMethod;
    bool withUploadHandler;
    std::string body;
    std::map<std::string, std::string> headers;
};

// Shared by a test and its transport, which the request owns and destroys.
struct Script
{
    bool asynchronous = false;
    // Asynchronous: start the attempt but report nothing until aborted.
    bool holdAttempts = false;
    std::vector<Reply> replies;
    // From the last reply on, the last one is repeated.
    Reply ReplyFor(size_t attempt) const { return replies[attempt < replies.size() ? attempt : replies.size() - 1]; }

    std::mutex lock;
    std::vector<Attempt> attempts;
    std::atomic<int> finishes{0};
    std::atomic<int> aborts{0};
    std::atomic<bool> transportDestroyed{false};

    std::vector<Attempt> Attempts()
    {
        std::lock_guard<std::mutex> guard(lock);
        return attempts;
    }
};

class ScriptedTransport : public VorlaWebRequestTransport
{
public:
    explicit ScriptedTransport(std::shared_ptr<Script> script) : m_Script(std::move(script)) {}
    ~ScriptedTransport() override
    {
        for (std::thread& reporter : m_Reporters)
            reporter.join();
        m_Script->transportDestroyed = true;
    }

    void Abort() override
    {
        m_Script->aborts.fetch_add(1);
        m_Error = kWebErrorAborted;
        m_Aborted = true;
        // An attempt in flight hears of it once, as the network transport does.
        if (m_InFlight.exchange(false))
            Finish(kWebErrorAborted);
    }
    void Cleanup() override {}
    void Finalize() override {}
    WebError Prepare() override { return m_Aborted ? kWebErrorAborted : kWebErrorOK; }
    WebError DoRequest(const DoRequestArgs& args) override
    {
        m_Args = args;
        // In flight before the abort check: an abort in between ends it once.
        m_InFlight = m_Script->asynchronous;
        if (m_Aborted)
        {
            m_InFlight = false;
            return kWebErrorAborted;
        }
        Record(args);
        const Reply reply = m_Script->ReplyFor(m_AttemptIndex++);
        if (!m_Script->asynchronous)
        {
            Deliver(reply);
            return kWebErrorOK;
        }
        if (m_Script->holdAttempts)
            return kWebErrorOK;
        m_Reporters.emplace_back([this, reply] {
            Deliver(reply);
            if (m_InFlight.exchange(false))
                Finish(m_Error);
        });
        return kWebErrorOK;
    }
    WebError PostRequest() override { return m_Status >= 400 ? kWebErrorGenericHttpError : m_Error.load(); }
    int64_t GetStatus() const override { return m_Status; }
    bool IsSynchronous() const override { return !m_Script->asynchronous; }

private:
    void Record(const DoRequestArgs& args)
    {
        Attempt attempt{args.url.c_str(), args.method, args.customMethod.c_str(), args.uploadHandler != nullptr, {}, {}};
        if (args.uploadHandler != nullptr)
        {
            char block[64];
            size_t read;
            while ((read = args.uploadHandler->TransmitBytes(block, 1, sizeof(block))) != 0 && read != UploadHandler::SIGNAL_ABORT)
                attempt.body.append(block, read);
        }
        for (const auto& header : *args.headers)
            attempt.headers[header.first.c_str()] = header.second.c_str();
        std::lock_guard<std::mutex> guard(m_Script->lock);
        m_Script->attempts.push_back(attempt);
    }

    void Deliver(const Reply& reply)
    {
        m_Status = reply.status;
        m_Args.response->SetStatusCode(reply.status);
        if (reply.location != nullptr)
            m_Args.response->GetHeaders().SetUnvalidated(core::string("Location"), core::string(reply.location), false);
        const bool redirect = reply.status >= 300 && reply.status <= 308 && reply.status != 304 && reply.status != 306;
        if (m_Args.downloadHandler != nullptr && !redirect && !reply.body.empty())
        {
            m_Args.downloadHandler->OnReceiveContentLength(reply.body.size());
            m_Args.downloadHandler->OnReceiveData(reply.body.data(), reply.body.size());
        }
    }

    void Finish(WebError error)
    {
        m_Script->finishes.fetch_add(1);
        m_Args.request->FinishDoRequest(error);
    }

    std::shared_ptr<Script> m_Script;
    DoRequestArgs m_Args{};
    size_t m_AttemptIndex = 0;
    std::atomic<int64_t> m_Status{0};
    std::atomic<WebError> m_Error{kWebErrorOK};
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_InFlight{false};
    std::vector<std::thread> m_Reporters;
};

class ScriptedRequest : public VorlaWebRequest
{
public:
    static ScriptedRequest* Create(std::shared_ptr<Script> script)
    {
        ScriptedRequest* request = CreateAs<ScriptedRequest>();
        request->m_Script = std::move(script);
        return request;
    }
    ScriptedRequest() = default;

protected:
    VorlaWebRequestTransport* CreateTransport() override
    {
        m_TransportMade = true;
        return VORLA_NEW(ScriptedTransport, kMemWebRequest)(m_Script);
    }

public:
    std::atomic<bool> m_TransportMade{false};

private:
    std::shared_ptr<Script> m_Script;
};

// The script side the request calls, as the module's assembly offers it:
// the redirect resolution, the operation class and a download handler class
// with the methods a script download handler is fed through.

// Called as a redirect is resolved, on whichever thread resolves it.
inline std::function<void()> g_OnRedirectTo;

// An absolute location replaces the url; "/path" keeps the url's origin; a
// location beginning with "raise:" raises, as an unparsable one does.
inline DravikString* StandInRedirectTo(DravikString* baseUri, DravikString* location)
{
    if (g_OnRedirectTo)
        g_OnRedirectTo();
    const std::string base = dravik_string_to_utf8(baseUri);
    const std::string target = dravik_string_to_utf8(location);
    if (target.rfind("raise:", 0) == 0)
        Scripting::RaiseInvalidOperationException("cannot resolve %s", target.c_str());
    if (target.find("://") != std::string::npos)
        return dravik_string_new(target.c_str());
    const size_t origin = base.find('/', base.find("://") + 3);
    return dravik_string_new((base.substr(0, origin) + target).c_str());
}

// What the script download handler stand-in was handed, and how it answers.
struct ScriptReceiver
{
    std::string bytes;
    std::vector<int32_t> lengths;
    std::vector<DravikArray*> buffers;
    std::vector<int32_t> contentLengths;
    int completes = 0;
    size_t refuseCall = 0; // 1-based ReceiveData call that answers false; 0: none
    bool raiseOnContentLength = false;
    bool raiseOnData = false;
};
inline ScriptReceiver& Receiver()
{
    static ScriptReceiver receiver;
    return receiver;
}
inline bool StandInReceiveData(DravikObject*, DravikArray* data, int32_t length)
{
    ScriptReceiver& r = Receiver();
    r.lengths.push_back(length);
    r.buffers.push_back(data);
    r.bytes.append(static_cast<const char*>(dravik_array_addr(data, 1, 0)), size_t(length));
    if (r.raiseOnData)
        Scripting::RaiseInvalidOperationException("data refused");
    return r.lengths.size() != r.refuseCall;
}
inline void StandInReceiveContentLength(DravikObject*, int32_t length)
{
    Receiver().contentLengths.push_back(length);
    if (Receiver().raiseOnContentLength)
        Scripting::RaiseInvalidOperationException("length refused");
}
inline void StandInCompleteContent(DravikObject*)
{
    ++Receiver().completes;
}
inline float StandInGetProgress(DravikObject*)
{
    return 0.25f;
}

struct ModuleOperationScript
{
    VorlaEngineScripts::AsyncOperationScript base;
    DravikObject* webRequest;
};

inline const DravikMethodDefinition kUtilsMethods[] = {
    {"RedirectTo", "System.String", "System.String,System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&StandInRedirectTo>},
};
constexpr uint32_t kHandlerVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
inline const DravikMethodDefinition kHandlerMethods[] = {
    {"ReceiveData", "System.Boolean", "System.Byte[],System.Int32", kHandlerVirtual, DravikInstanceThunkFor<&StandInReceiveData>},
    {"ReceiveContentLength", "System.Void", "System.Int32", kHandlerVirtual, DravikInstanceThunkFor<&StandInReceiveContentLength>},
    {"CompleteContent", "System.Void", "", kHandlerVirtual, DravikInstanceThunkFor<&StandInCompleteContent>},
    {"GetProgress", "System.Single", "", kHandlerVirtual, DravikInstanceThunkFor<&StandInGetProgress>},
};
inline const DravikFieldDefinition kOperationFields[] = {
    {"<webRequest>k__BackingField", "System.Object", offsetof(ModuleOperationScript, webRequest), kDravikFieldPrivate},
};
inline const DravikClassDefinition kModuleClasses[] = {
    {"VorlaEngineInternal", "WebRequestUtils", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kUtilsMethods},
    {"VorlaEngine.Networking", "VorlaWebRequestAsyncOperation", "VorlaEngine.AsyncOperation", kDravikClassPublic,
     sizeof(ModuleOperationScript), kOperationFields},
    {"VorlaEngine.Networking", "DownloadHandler", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kHandlerMethods},
};

// Registers them once and makes the script manager list their assembly.
inline void UseModuleScriptStandIns()
{
    static const bool registered =
        dravik_image_add_classes(dravik_image_register("VorlaEngine.VorlaWebRequestModule.dll"), kModuleClasses);
    (void)registered;
    ScriptingTests::ReplaceMonoManager(
        {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.VorlaWebRequestModule.dll", "ScriptingTests.dll"});
}

// recording_server.py on a free port of 127.0.0.1 for the test's life.
class RecordingServer
{
public:
    struct Request
    {
        std::string method, path, version, contentType, contentLength, body;
    };

    explicit RecordingServer(const std::string& folder)
        : m_Folder(folder), m_Process("Tests/Modules/VorlaWebRequest/recording_server.py", {folder})
    {
    }

    int Port() const { return m_Process.port(); }
    std::string Url(const std::string& path) const { return m_Process.URL(path); }

    // The requests recorded so far, in order; forgets them.
    std::vector<Request> TakeRequests()
    {
        std::vector<Request> requests;
        const std::string log = m_Folder + "/requests.log";
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
        {
            std::vector<std::string> fields;
            size_t start = 0, bar;
            while ((bar = line.find('|', start)) != std::string::npos)
            {
                fields.push_back(line.substr(start, bar - start));
                start = bar + 1;
            }
            fields.push_back(line.substr(start));
            if (fields.size() != 6)
                continue;
            std::string body;
            for (size_t i = 0; i + 1 < fields[5].size(); i += 2)
                body.push_back(static_cast<char>(std::stoi(fields[5].substr(i, 2), nullptr, 16)));
            requests.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], body});
        }
        in.close();
        unlink(log.c_str());
        return requests;
    }

private:
    std::string m_Folder;
    LoopbackProcess m_Process;
};

// The main thread's side: runs the queued main-thread jobs until the
// condition holds; false when it has not after a generous while.
inline bool PumpUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    return true;
}

// The background queue and the manager every request needs.
inline void EnsureRequestServices()
{
    if (!BackgroundJobQueueCreated())
        CreateBackgroundJobQueue();
    GetVorlaWebRequestManager().Initialize();
}
} // namespace webrequesttest
