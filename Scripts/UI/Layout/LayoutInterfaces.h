#pragma once
// The auto-layout protocol's interfaces, as tags for component queries:
// elements with a size opinion, controllers that set rect sizes (groups for
// their children, self controllers for their own rect), and elements that
// ask groups to skip them.

namespace UIScripts
{
struct ILayoutElementTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ILayoutElement";
};
struct ILayoutControllerTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ILayoutController";
};
struct ILayoutGroupTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ILayoutGroup";
};
struct ILayoutSelfControllerTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ILayoutSelfController";
};
struct ILayoutIgnorerTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ILayoutIgnorer";
};
} // namespace UIScripts
