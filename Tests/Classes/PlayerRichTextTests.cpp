// The whole player on the built data folder, for the rich-text library: its
// script image is registered at start-up beside the UI library's, and a name
// hash asked of it through the managed runtime in a running frame is the one
// the hashing rule gives ("abc" is 108832).
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class HashAskingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 2)
            return;
        const bool loaded = dravik_image_loaded("Scrivo.dll") != nullptr;
        int32_t hash = 0;
        DravikClass* utilities = loaded ? Scrivo::RichTextClass("SCV_TextUtilities") : nullptr;
        DravikMethod* method = utilities != nullptr ? dravik_class_get_method_from_name(utilities, "GetSimpleHashCode", 1) : nullptr;
        if (method != nullptr)
        {
            void* arguments[] = {dravik_string_new("abc")};
            DravikObject* exception = nullptr;
            DravikObject* result = dravik_runtime_invoke(method, nullptr, arguments, &exception);
            if (result != nullptr && exception == nullptr)
                hash = *static_cast<int32_t*>(dravik_object_unbox(result));
        }
        std::fprintf(stderr, "rich text image=%d hash=%d\n", loaded ? 1 : 0, hash);
    }
    int ticks = 0;
};

void RunAndAsk()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new HashAskingController(), 3));
}
} // namespace

TEST(PlayerRichTextDeathTest, TheRunningPlayerHashesNamesThroughTheRichTextLibrary)
{
    EXPECT_EXIT(RunAndAsk(), ::testing::ExitedWithCode(0), "rich text image=1 hash=108832\n");
}
