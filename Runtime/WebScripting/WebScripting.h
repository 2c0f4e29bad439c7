#pragma once
// The queue of text messages that native code outside a frame sends to script
// receivers. Posting only queues; once per frame the player loop delivers the
// queue on the main thread to the script components of the game object found
// by path.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/WebScripting/VariantValue.h"

class GameObject;
class Transform;
struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;

// One queued message; copies are deep.
struct WebMessage
{
    // Null texts give empty strings.
    WebMessage(const char* path, const char* method, VariantValue value);

    SimpleString objectPath;
    SimpleString methodName;
    VariantValue argument;
};

class WebScripting
{
public:
    // The singleton, made on first use and never destroyed. Its creation
    // takes no lock: the first use must not race between threads.
    static WebScripting& Get();
    static void Create();

    // Any thread. Appends copies in order under the lock.
    void AddSendMessages(int count, const WebMessage* messages);
    // Any thread. Appends the message itself, without a copy.
    void AddSendMessage(WebMessage&& message);
    // Main thread. Holds the lock for the whole delivery: posts from other
    // threads wait and arrive next frame, posts from the delivering thread
    // arrive in this same pass.
    void ProcessSendMessages();

    int GetQueuedMessageCount();

private:
    WebScripting();

    static WebScripting* m_Instance;

    Mutex m_Mutex;
    dynamic_array<WebMessage> m_Messages;
};

// What delivery asks of the scripting bridge, which installs itself at
// start-up. Until then nothing is boxed (every argument is null) and no game
// object has a receiver.
struct WebScriptingBridge
{
    ScriptingObjectPtr (*newBoxedInt32)(int32_t value);
    ScriptingObjectPtr (*newBoxedSingle)(float value);
    // A managed string from exactly length bytes of UTF-8.
    ScriptingObjectPtr (*newString)(const char* utf8, uint32_t length);
    // A System.Object array of count null elements.
    ScriptingObjectPtr (*newObjectArray)(int32_t count);
    void (*setArrayElement)(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr element);
    // Calls the method on every script component of the game object; true
    // when at least one had it.
    bool (*sendScriptingMessage)(GameObject& gameObject, const char* method, ScriptingObjectPtr argument);
};

// What FindActiveTransformWithPath gives for the path; the last answer is
// kept while the hierarchy version stands. Main thread.
Transform* FindReceiverTransform(const SimpleString& path);

// Null members fall back to the defaults above.
void SetWebScriptingBridge(const WebScriptingBridge& bridge);

// The script object handed to a receiver: boxed Int32 or Single, a string,
// an object array of converted elements; null for any other kind and for
// elements nested deeper than 10 arrays. Main thread.
ScriptingObjectPtr VariantToScriptingObject(const VariantValue& value);

extern "C" {
// Any thread. Queues the text as a string argument; a null path or method
// is queued as the empty text. The text itself must not be null.
void VorlaSendMessage(const char* objectPath, const char* methodName, const char* message);
}
