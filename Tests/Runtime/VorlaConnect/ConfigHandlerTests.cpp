#include "Runtime/VorlaConnect/ConfigHandler.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using VorlaEngine::Connect::ConfigHandler;

namespace
{
// What the listeners saw, as "key:member" with the member's kind, in call order.
struct Calls
{
    std::string seen;
};

void RecordWithUserData(const void* calls, const core::string& key, JSONRead& reader)
{
    const JSONValue* member = reader.GetValueNodeForKey(key.c_str());
    std::string& seen = static_cast<Calls*>(const_cast<void*>(calls))->seen;
    seen += std::string(key.c_str()) + ":" + (member == nullptr ? "missing" : member->IsObject() ? "object" : "other") + " ";
}

std::string gPlainCalls;
void RecordPlain(const core::string& key, JSONRead&)
{
    gPlainCalls += std::string(key.c_str()) + " ";
}

struct HandlerRef
{
    ConfigHandler* handler = ConfigHandler::Create();
    ~HandlerRef() { handler->Release(); }
};
} // namespace

// Keys are visited in their order, not the document's nor the registration's;
// members without listeners and listeners without members are skipped.
TEST(ConfigHandler, DispatchesSectionsInKeyOrder)
{
    HandlerRef ref;
    Calls calls;
    for (const char* key : {"prefs", "performance", "missing", "connect", "analytics"})
        ref.handler->GetListeners(key).Register(&RecordWithUserData, &calls);
    ref.handler->ConfigChanged(
        R"({"prefs":{},"unknown":{},"connect":{"enabled":false},"performance":1,"analytics":{}})");
    EXPECT_EQ(calls.seen, "analytics:object connect:object performance:other prefs:object ");
}

TEST(ConfigHandler, ListenersOfOneKeyRunInRegistrationOrder)
{
    HandlerRef ref;
    Calls first, second;
    gPlainCalls.clear();
    ConfigHandler::ConfigListeners& listeners = ref.handler->GetListeners("connect");
    listeners.Register(&RecordWithUserData, &first);
    listeners.Register(&RecordPlain);
    listeners.Register(&RecordWithUserData, &second);
    ref.handler->ConfigChanged(R"({"connect":{}})");
    EXPECT_EQ(first.seen, "connect:object ");
    EXPECT_EQ(gPlainCalls, "connect ");
    EXPECT_EQ(second.seen, "connect:object ");

    listeners.Unregister(&RecordWithUserData, &first);
    ref.handler->ConfigChanged(R"({"connect":[]})");
    EXPECT_EQ(first.seen, "connect:object ");
    EXPECT_EQ(second.seen, "connect:object connect:other ");
}

TEST(ConfigHandler, TextsWithoutAnObjectRootCallNobody)
{
    HandlerRef ref;
    Calls calls;
    ref.handler->GetListeners("prefs").Register(&RecordWithUserData, &calls);
    for (const char* text : {"", "{", "not json", "[{\"prefs\":{}}]", "\"prefs\"", "null", "{\"prefs\":{}} trailing"})
        ref.handler->ConfigChanged(text);
    EXPECT_EQ(calls.seen, "");
}

TEST(ConfigHandler, SixtySixthListenerIsRefusedWithTheCapacityMessage)
{
    HandlerRef ref;
    Calls calls[66];
    LogCapture log;
    ConfigHandler::ConfigListeners& listeners = ref.handler->GetListeners("prefs");
    for (int i = 0; i < 65; ++i)
        EXPECT_TRUE(listeners.Register(&RecordWithUserData, &calls[i]));
    EXPECT_FALSE(listeners.Register(&RecordWithUserData, &calls[65]));
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    ref.handler->ConfigChanged(R"({"prefs":{}})");
    EXPECT_EQ(calls[64].seen, "prefs:object ");
    EXPECT_EQ(calls[65].seen, "");
}

namespace
{
struct Releaser
{
    ConfigHandler* handler;
    int calls = 0;
};

void ReleaseFromListener(const void* data, const core::string&, JSONRead&)
{
    Releaser& releaser = *static_cast<Releaser*>(const_cast<void*>(data));
    ++releaser.calls;
    if (releaser.calls == 1)
        releaser.handler->Release();
}
} // namespace

// The handler survives a listener that gives back the last other reference
// and is freed once the dispatch is over (the sanitizer build sees both).
TEST(ConfigHandler, ListenerDroppingTheLastReferenceFinishesTheDispatch)
{
    ConfigHandler* handler = ConfigHandler::Create();
    EXPECT_EQ(handler->GetReferenceCount(), 1);
    handler->Retain();
    EXPECT_EQ(handler->GetReferenceCount(), 2);
    handler->Release();
    Releaser releaser{handler};
    handler->GetListeners("analytics").Register(&ReleaseFromListener, &releaser);
    handler->GetListeners("prefs").Register(&ReleaseFromListener, &releaser);
    handler->ConfigChanged(R"({"analytics":{},"prefs":{}})");
    EXPECT_EQ(releaser.calls, 2);
}
