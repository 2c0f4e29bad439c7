#pragma once
// Engine messages: named notifications native code sends to the components of
// a game object. Each message is a static MessageIdentifier; start-up numbers
// them (optimised ones first, then by name). Main thread only.

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

struct MessageIdentifier
{
    enum Options
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,
        // Script components receive it only while enabled.
        kDontSendToDisabled = 4,
        // Numbered first, so scripts can cache their methods for it by ID.
        kOptimized = 8,
    };

    const char* messageName;
    // Script-side type of an int parameter, e.g. "NetworkPlayer"; may be null.
    const char* scriptParamName;
    // Null: no parameter.
    const Vorla::Type* parameterType;
    uint32_t options;
    int32_t messageID;

    // Registers the message for numbering at runtime start-up.
    MessageIdentifier(const char* name, uint32_t options, const Vorla::Type* parameterType = nullptr,
                      const char* scriptParamName = nullptr);

    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    bool HasOption(uint32_t option) const { return (options & option) != 0; }

    // In numbering order once CheckIntegrity ran.
    static dynamic_array<MessageIdentifier*>& GetRegisteredMessages();
    static int GetOptimizedMessageCount();
    // Reports conflicting definitions, sorts and numbers the registry.
    static void CheckIntegrity();
};
