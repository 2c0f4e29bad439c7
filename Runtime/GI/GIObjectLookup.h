#pragma once
// Instance-ID lookups of the GI code: only objects already in memory are
// found, nothing is loaded; a typed lookup answers only for exactly that
// type (a class derived from it does not count). Main thread.

class Light;
class MeshRenderer;
class Object;

Object* GetObjectFromInstanceId(int instanceID);
MeshRenderer* GetRendererFromInstanceId(int instanceID);
// The engine has no terrain class of its own: an object whose class is
// registered under the name "Terrain".
Object* GetTerrainFromInstanceId(int instanceID);
Light* GetLightFromInstanceId(int instanceID);

// Asks the registered application interface, when there is one, to repaint.
void Repaint();
