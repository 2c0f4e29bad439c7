// The colour helpers and the old alignment numbering as scripts call them.
#include "Scripts/RichText/RichTextScriptClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <gtest/gtest.h>

using namespace Scrivo;
using VorlaEngineScripts::Color32Script;

namespace
{
template<class R>
R CallStatic(const char* className, const char* name, std::vector<void*> arguments)
{
    RegisterRichTextScriptClasses();
    DravikMethod* method = dravik_class_get_method_from_name(RichTextClass(className), name, static_cast<int>(arguments.size()));
    EXPECT_NE(method, nullptr) << className << "." << name;
    if (method == nullptr)
        return R{};
    DravikObject* exception = nullptr;
    DravikObject* boxed = dravik_runtime_invoke(method, nullptr, arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr);
    return boxed != nullptr ? *static_cast<R*>(dravik_object_unbox(boxed)) : R{};
}
} // namespace

TEST(RichTextScriptFaces, AlignmentAndColourHelpers)
{
    const std::pair<int32_t, int32_t> alignments[] = {{0, 257}, {23, 8200}, {30, 257}, {-1, 257}};
    for (auto [old, converted] : alignments)
    {
        int32_t argument = old;
        EXPECT_EQ(CallStatic<int32_t>("SCV_Compatibility", "ConvertTextAlignmentEnumValues", {&argument}), converted) << old;
    }
    Color32Script a{128, 255, 255, 255}, b{128, 64, 0, 255};
    const Color32Script product = CallStatic<Color32Script>("Scrivo_ExtensionMethods", "Multiply", {&a, &b});
    EXPECT_EQ(product.r, 64);
    EXPECT_EQ(product.g, 64);
    EXPECT_EQ(product.b, 0);
    EXPECT_EQ(product.a, 255);
    Color32Script c{200, 200, 200, 200};
    float tint = 0.5f;
    EXPECT_EQ(CallStatic<Color32Script>("Scrivo_ExtensionMethods", "Tint", {&c, &tint}).r, 100);
}
