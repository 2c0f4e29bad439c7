#pragma once
// The materials canvas elements draw with when they name none: the render
// pipeline's when it has one, else one made on first request over the UI
// shader and kept for the process. Main thread only.

class Material;

namespace UI
{
Material* GetDefaultUIMaterial();
Material* GetETC1SupportedCanvasMaterial();
} // namespace UI
