#pragma once
// The global manager of the cloud services: one handler per service type,
// made on first request and kept until the manager goes, and the handlers
// that get a call each frame from the player loop's early update, in the
// order they were initialised. Main thread only.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>

class CloudWebServicesManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(CloudWebServicesManager)
public:
    // The manager's reference on each handler, by service type.
    typedef CloudServiceHandler::ServiceType ServiceType;
    typedef std::map<ServiceType, CloudServiceHandler*, std::less<ServiceType>,
                     stl_allocator<std::pair<const ServiceType, CloudServiceHandler*>, kMemCloudServiceId>>
        HandlerMap;
    typedef std::list<CloudServiceHandler*, stl_allocator<CloudServiceHandler*, kMemCloudServiceId>> HandlerList;

    // The handler of the type, made on first request for types 1 and 2;
    // null for any other type.
    CloudServiceHandler* GetCloudService(ServiceType serviceType);
    // Forgets the handler's map entry (not its reference: the handler is going).
    void RemoveCloudServiceHandler(CloudServiceHandler* handler);

    // The per-frame list, which a handler joins when it is initialised and
    // leaves when it closes. Adding one already listed keeps its place.
    void AddToPerFrameList(CloudServiceHandler* handler);
    void RemoveFromPerFrameList(CloudServiceHandler* handler);
    bool IsInPerFrameList(const CloudServiceHandler* handler) const;
    const HandlerList& GetPerFrameList() const { return m_PerFrameHandlers; }
    const HandlerMap& GetHandlers() const { return m_Handlers; }

    // One call to each listed handler; a handler answering true leaves the list.
    void PlayerLoopHandler();
    // Gives back the manager's reference on every handler and empties the map.
    void ThreadedCleanup();

private:
    HandlerMap m_Handlers;
    HandlerList m_PerFrameHandlers;
    // The list as the frame step walks it, taken again only after a change.
    dynamic_array<CloudServiceHandler*> m_WalkedHandlers{kMemCloudService};
    bool m_PerFrameListChanged = false;
    bool m_Walking = false;
};

// The manager in its context slot; the pointer form is null when there is none
// or the slot holds an object of another class.
CloudWebServicesManager& GetCloudWebServicesManager();
CloudWebServicesManager* GetCloudWebServicesManagerPtr();

void RegisterClass_CloudWebServicesManager();
// Has the player's start-up register the manager's class with the others, so
// its slot is typed and the manager loaded from the global managers file.
void InstallCloudWebServicesClasses(void*);

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
