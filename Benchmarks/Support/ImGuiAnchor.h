#pragma once
// Dear ImGui as a benchmark's anchor: a context whose atlas holds the font
// file at that pixel size, on the fixed device's screen, with a frame begun.
// The font; the caller ends the frame and destroys the context.
#include <imgui.h>

// An anchor's context keeps no settings file: a run must not leave an
// "imgui.ini" in whatever folder it was started from.
inline ImGuiIO& CreateImGuiAnchorContext()
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    return io;
}

inline ImFont* BeginImGuiAnchorFrame(const char* fontFile, float size)
{
    ImGuiIO& io = CreateImGuiAnchorContext();
    ImFont* font = io.Fonts->AddFontFromFileTTF(fontFile, size);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.DisplaySize = ImVec2(1125, 2436);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    return font;
}
