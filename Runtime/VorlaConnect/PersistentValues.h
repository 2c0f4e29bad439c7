#pragma once
// What the connect client remembers between runs, kept as a small JSON text:
// the configuration's entity tag, the last device-info hash, whether the
// install event went out, the versions of the last run and, for the custom
// events, the current hour window. The members' order is the keys' order in
// the text. Main thread.

#include "Runtime/Core/String.h"

#include <cstdint>

class CloudServiceHandler;
class JSONRead;
class JSONWrite;

namespace VorlaEngine
{
namespace Connect
{
    class BasePersistentValues
    {
    public:
        BasePersistentValues();
        virtual ~BasePersistentValues();

        // Forgets the entity tag, the hash and the install flag; the versions stay.
        virtual void Reset();
        virtual void RestoreValues(JSONRead& reader);
        virtual void SaveValues(JSONWrite& writer);

        // False for an empty text; otherwise reads every key the text holds
        // (a missing key keeps its value) and returns true.
        bool Restore(const core::string& text);
        // The compact JSON text of SaveValues.
        void ToJsonString(core::string& text);

        core::string m_ConfigEtag;
        uint32_t m_AppInfoHash;
        bool m_AppInstalled;
        core::string m_EngineVersion;
        core::string m_AppVersion;

    protected:
        template<class TransferFunction>
        void TransferBaseValues(TransferFunction& transfer);
    };

    class PersistentValues : public BasePersistentValues
    {
    public:
        PersistentValues();
        ~PersistentValues() override;

        void Reset() override;
        void RestoreValues(JSONRead& reader) override;
        void SaveValues(JSONWrite& writer) override;

        // Start of the custom-event hour window, milliseconds since 1970 UTC.
        uint64_t m_CustomEventTime;
        // Custom events accepted in that window.
        uint32_t m_CustomEventCount;

    private:
        template<class TransferFunction>
        void TransferValues(TransferFunction& transfer);
    };

    // Where the client keeps the values text: the service's "values" file
    // when the application has a persistent data folder (inFile), else the
    // player preference "vorla.analytics_values".
    struct PersistentValuesStore
    {
        static const char kFileName[];
        static const char kPlayerPrefsKey[];
    };
    // A failed save is not reported: the next save writes everything again.
    void SaveSessionValues(BasePersistentValues& values, CloudServiceHandler* handler, bool inFile);
    // A missing or empty store leaves the values as they are: false.
    bool RestoreValuesFile(BasePersistentValues& values, CloudServiceHandler* handler, bool inFile);
}
}
