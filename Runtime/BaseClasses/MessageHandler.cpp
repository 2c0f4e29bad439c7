#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <cstdio>
#include <cstring>

void MessageData::SetData(float value, const Vorla::Type* t)
{
    type = t;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    data = static_cast<intptr_t>(bits);
}

float MessageData::GetFloat() const
{
    const uint32_t bits = static_cast<uint32_t>(data);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

MessageForwarder::MessageForwarder()
    : m_SupportedMessages(kMemPermanent), m_SupportedMessagesParameter(kMemPermanent), m_GeneralMessage(nullptr),
      m_CanHandleGeneralMessage(nullptr)
{
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessageCallback callback, const Vorla::Type* parameterType)
{
    if (messageID < 0)
        return;
    const size_t needed = static_cast<size_t>(messageID) + 1;
    if (m_SupportedMessages.size() < needed)
    {
        m_SupportedMessages.resize(needed, nullptr);
        m_SupportedMessagesParameter.resize(needed, nullptr);
    }
    m_SupportedMessages[messageID] = callback;
    m_SupportedMessagesParameter[messageID] = parameterType;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageCallback general, CanHandleMessageCallback canHandle)
{
    m_GeneralMessage = general;
    m_CanHandleGeneralMessage = canHandle;
}

MessageCallback MessageForwarder::GetMessageCallback(int messageID) const
{
    return messageID >= 0 && static_cast<size_t>(messageID) < m_SupportedMessages.size() ? m_SupportedMessages[messageID] : nullptr;
}

const Vorla::Type* MessageForwarder::GetMessageParameterType(int messageID) const
{
    return messageID >= 0 && static_cast<size_t>(messageID) < m_SupportedMessagesParameter.size()
               ? m_SupportedMessagesParameter[messageID]
               : nullptr;
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& message) const
{
    if (GetMessageCallback(message.messageID) != nullptr)
        return true;
    if (m_GeneralMessage != nullptr)
        return message.HasOption(MessageIdentifier::kSendToScripts);
    return false;
}

bool MessageForwarder::WillHandleMessage(void* receiver, const MessageIdentifier& message) const
{
    if (GetMessageCallback(message.messageID) != nullptr)
        return true;
    if (m_GeneralMessage != nullptr && message.HasOption(MessageIdentifier::kSendToScripts))
    {
        MessageData empty;
        return m_CanHandleGeneralMessage != nullptr && m_CanHandleGeneralMessage(receiver, message.messageID, empty);
    }
    return false;
}

void MessageForwarder::HandleMessage(void* receiver, int messageID, MessageData& data) const
{
    if (MessageCallback callback = GetMessageCallback(messageID))
        callback(receiver, messageID, data);
    else if (m_GeneralMessage != nullptr)
        m_GeneralMessage(receiver, messageID, data);
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        if (base.m_SupportedMessages[i] != nullptr && GetMessageCallback(static_cast<int>(i)) == nullptr)
            RegisterMessageCallback(static_cast<int>(i), base.m_SupportedMessages[i], base.m_SupportedMessagesParameter[i]);
    }
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

MessageHandler::MessageHandler()
    : m_Root(nullptr), m_SupportedMessages(kMemPermanent), m_Forwarder(kMemPermanent),
      m_ClassCount(0), m_MessageCount(0)
{
}

namespace
{
RuntimeStatic<MessageHandler> s_MessageHandler("MessageHandler", "BaseObject", kMemPermanent, 16,
                                               kRuntimeStaticCreateOnFirstAccess, 0);
}

MessageHandler& MessageHandler::Get()
{
    return *s_MessageHandler;
}

void MessageHandler::Initialize(const Vorla::Type* root)
{
    m_Root = root;
    MessageIdentifier::CheckIntegrity();
    m_MessageCount = static_cast<int>(MessageIdentifier::GetRegisteredMessages().size());
}

void MessageHandler::GrowForwarders(uint32_t classIndex)
{
    size_t needed = static_cast<size_t>(classIndex) + 1;
    if (m_Root != nullptr && m_Root->GetDescendantCount() > needed)
        needed = m_Root->GetDescendantCount();
    if (m_Forwarder.size() < needed)
        m_Forwarder.resize(needed);
}

void MessageHandler::RegisterMessageCallback(const Vorla::Type* type, const MessageIdentifier& message,
                                             MessageCallback callback, const Vorla::Type* parameterType)
{
    const uint32_t index = type->GetRuntimeTypeIndex();
    GrowForwarders(index);
    m_Forwarder[index].RegisterMessageCallback(message.messageID, callback, parameterType);
}

void MessageHandler::RegisterAllMessagesCallback(const Vorla::Type* type, MessageCallback general,
                                                 CanHandleMessageCallback canHandle)
{
    const uint32_t index = type->GetRuntimeTypeIndex();
    GrowForwarders(index);
    m_Forwarder[index].RegisterAllMessagesCallback(general, canHandle);
}

void MessageHandler::ResolveCallbacks()
{
    m_MessageCount = static_cast<int>(MessageIdentifier::GetRegisteredMessages().size());
    if (m_Root != nullptr)
        GrowForwarders(m_Root->GetRuntimeTypeIndex());
    const uint32_t classCount = static_cast<uint32_t>(m_Forwarder.size());

    for (uint32_t i = 0; i < classCount; ++i)
    {
        const Vorla::Type* type = Vorla::Type::GetTypeByRuntimeTypeIndex(i);
        if (type == nullptr)
            continue;
        for (const Vorla::Type* base = type->GetBaseClass(); base != nullptr; base = base->GetBaseClass())
        {
            const uint32_t baseIndex = base->GetRuntimeTypeIndex();
            if (baseIndex < classCount)
                m_Forwarder[i].AddBaseMessages(m_Forwarder[baseIndex]);
        }
    }

    m_ClassCount = classCount;
    m_SupportedMessages.resize(0);
    m_SupportedMessages.resize(static_cast<size_t>(classCount) * static_cast<size_t>(m_MessageCount), false);

    for (uint32_t c = 0; c < classCount; ++c)
    {
        const MessageForwarder& forwarder = m_Forwarder[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = MessageIDToMessageIdentifier(m);
            bool supported = forwarder.HasMessageCallback(message);
            const Vorla::Type* declared = forwarder.GetMessageParameterType(m);
            if (forwarder.GetMessageCallback(m) != nullptr && declared != nullptr && declared != message.parameterType)
            {
                char text[512];
                std::snprintf(text, sizeof(text),
                              "The message: %s in the class with type index: %d uses a parameter type that is "
                              "different from the message's parameter type: %s != %s.",
                              message.messageName, static_cast<int>(c), declared->GetName(),
                              message.parameterType != nullptr ? message.parameterType->GetName() : "null");
                ErrorString(text);
                supported = false;
            }
            if (supported)
            {
                m_SupportedMessages.set(static_cast<size_t>(c) + static_cast<size_t>(m) * classCount);
            }
        }
    }
}

void MessageHandler::Cleanup()
{
    m_SupportedMessages.resize(0);
    m_Forwarder.clear();
    m_ClassCount = 0;
    m_Root = nullptr;
}

bool MessageHandler::WillHandleMessage(void* receiver, uint32_t classIndex, const MessageIdentifier& message) const
{
    return classIndex < m_Forwarder.size() && m_Forwarder[classIndex].WillHandleMessage(receiver, message);
}

const MessageIdentifier& MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    return *MessageIdentifier::GetRegisteredMessages()[messageID];
}

void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& handler = MessageHandler::Get();
    const uint32_t classIndex = target.GetRuntimeTypeIndex();
    if (handler.HasMessageCallback(classIndex, message.messageID))
        handler.HandleMessage(&target, classIndex, message, data);
}
