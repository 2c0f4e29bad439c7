#include "PeerInterface.h"

namespace RakNet
{
PeerInterface* PeerFactory::GetInstance()
{
    return nullptr;
}

void PeerFactory::DestroyInstance(PeerInterface* peer)
{
    delete peer;
}
}
