#pragma once
// A network view's script serializer (NetworkViewBindings.cpp).

class BitstreamPacker;
class MonoBehaviour;
struct NetworkMessageInfo;

// Calls the script's "OnSerializeNetworkView" with a script BitStream bound
// to `packer` when its game object is active, its instance exists and its
// class has the method; true when the packer found a change.
bool SerializeNetworkViewScript(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info);
