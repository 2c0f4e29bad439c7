#pragma once
// Per-class message callbacks and the table of (class, message) pairs that
// have a handler, so that delivering a message to a game object costs one bit
// test per component. Main thread only; the tables are written at start-up.

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Containers/dynamic_bitset.h"

#include <cstdint>

class Object;
struct ScriptingObject;

// The argument of a delivery: the parameter's type, its value (an object
// pointer, or an int, float or bool in the low 32 bits) and a script object.
struct MessageData
{
    const Vorla::Type* type = nullptr;
    intptr_t data = 0;
    ScriptingObject* scriptingObjectData = nullptr;

    void SetData(int value, const Vorla::Type* t) { type = t; data = static_cast<intptr_t>(static_cast<uint32_t>(value)); }
    void SetData(bool value, const Vorla::Type* t) { type = t; data = value ? 1 : 0; }
    void SetData(float value, const Vorla::Type* t);
    void SetData(Object* value, const Vorla::Type* t) { type = t; data = reinterpret_cast<intptr_t>(value); }
    void SetScriptingObjectData(ScriptingObject* object, const Vorla::Type* t) { type = t; scriptingObjectData = object; }

    int GetInt() const { return static_cast<int>(static_cast<uint32_t>(data)); }
    bool GetBool() const { return (data & 0xFFFFFFFF) != 0; }
    float GetFloat() const;
    Object* GetObject() const { return reinterpret_cast<Object*>(data); }
};

typedef void (*MessageCallback)(void* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageCallback)(void* receiver, int messageID, MessageData& data);

// The callbacks of one class, indexed by message ID.
class MessageForwarder
{
public:
    MessageForwarder();

    void RegisterMessageCallback(int messageID, MessageCallback callback, const Vorla::Type* parameterType);
    void RegisterAllMessagesCallback(MessageCallback general, CanHandleMessageCallback canHandle);

    MessageCallback GetMessageCallback(int messageID) const;
    const Vorla::Type* GetMessageParameterType(int messageID) const;
    MessageCallback GetGeneralCallback() const { return m_GeneralMessage; }
    CanHandleMessageCallback GetCanHandleCallback() const { return m_CanHandleGeneralMessage; }

    bool HasMessageCallback(const MessageIdentifier& message) const;
    bool WillHandleMessage(void* receiver, const MessageIdentifier& message) const;
    void HandleMessage(void* receiver, int messageID, MessageData& data) const;

    // Takes from the base every callback this class lacks, and its general
    // pair when this class has none.
    void AddBaseMessages(const MessageForwarder& base);

private:
    dynamic_array<MessageCallback> m_SupportedMessages;
    dynamic_array<const Vorla::Type*> m_SupportedMessagesParameter;
    MessageCallback m_GeneralMessage;
    CanHandleMessageCallback m_CanHandleGeneralMessage;
};

class MessageHandler
{
public:
    static MessageHandler& Get();

    // Stores the root and numbers the messages.
    void Initialize(const Vorla::Type* root);
    void RegisterMessageCallback(const Vorla::Type* type, const MessageIdentifier& message, MessageCallback callback,
                                 const Vorla::Type* parameterType);
    void RegisterAllMessagesCallback(const Vorla::Type* type, MessageCallback general, CanHandleMessageCallback canHandle);
    // Inherits callbacks down the class tree and builds the bit set.
    void ResolveCallbacks();
    void Cleanup();

    bool HasMessageCallback(uint32_t classIndex, int messageID) const
    {
        const uint64_t bit = static_cast<uint64_t>(classIndex) + static_cast<uint64_t>(messageID) * m_ClassCount;
        return classIndex < m_ClassCount && bit < m_SupportedMessages.size() && m_SupportedMessages.test(bit);
    }
    // Callers call it only when the bit is set.
    void HandleMessage(void* receiver, uint32_t classIndex, const MessageIdentifier& message, MessageData& data) const
    {
        m_Forwarder[classIndex].HandleMessage(receiver, message.messageID, data);
    }
    bool WillHandleMessage(void* receiver, uint32_t classIndex, const MessageIdentifier& message) const;

    const MessageIdentifier& MessageIDToMessageIdentifier(int messageID) const;
    int GetMessageCount() const { return m_MessageCount; }
    uint32_t GetClassCount() const { return m_ClassCount; }

    MessageHandler();

private:
    void GrowForwarders(uint32_t classIndex);

    const Vorla::Type* m_Root;
    // Bit (class index + message ID x class count).
    dynamic_bitset m_SupportedMessages;
    dynamic_array<MessageForwarder> m_Forwarder;
    uint32_t m_ClassCount;
    int m_MessageCount;
};

// Delivers to one object by its own class, without a game object.
void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data);
