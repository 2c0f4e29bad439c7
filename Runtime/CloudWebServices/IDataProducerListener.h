#pragma once
// Told by the session event manager when a container reaches the disk; the
// data dispatcher implements it. Both calls come on the job thread.

namespace VorlaEngine
{
namespace CloudWebService
{
class SessionContainer;

class IDataProducerListener
{
public:
    // Written early and still open: its folder must not be sent yet.
    virtual void OnSessionContainerArchived(SessionContainer& container) = 0;
    // Closed and archived; setting its dispatching flag here claims it, so the
    // manager leaves it in use until the claimer resets it.
    virtual void OnSessionContainerArchivedAndReady(SessionContainer& container) = 0;
    virtual ~IDataProducerListener() {}
};
} // namespace CloudWebService
} // namespace VorlaEngine
