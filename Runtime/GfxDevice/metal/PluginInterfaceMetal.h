#pragma once
// The Metal device's tables for native plug-ins, registered at start-up
// under both Metal interface identifiers.

struct ColorRenderSurfaceMetal;

namespace metal
{
// A back buffer still waiting for its drawable takes it now from the shell:
// a multisampled surface resolves into it, any other renders into it. The
// surface stays waiting while no drawable is available; surfaces that are
// not waiting are left as they are. The start of a pass into the surface
// and a plug-in's ask for its textures both take it so.
void EnsureColorSurfaceIsReady(ColorRenderSurfaceMetal* surface);

// Fills both tables and registers them (the ordered start-up runs it).
void InitializePluginInterfaceMetal(void*);
} // namespace metal
