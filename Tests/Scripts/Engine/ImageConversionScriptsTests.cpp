/*
 * Registers two native functions for the managed ImageConversion class, calls them through the
 * script runtime and checks that arguments and results cross the boundary unchanged. The functions
 * share file globals with the test body, so gEncoded has to be set before either is called. A
 * second test calls a method with no registered native and checks the exception.
 */
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;

namespace
{
DravikObject* gSeenTexture = nullptr;
int32_t gSeenQuality = 0;
DravikArray* gEncoded = nullptr;

DravikArray* TestEncodeToJPG(DravikObject* texture, int32_t quality)
{
    gSeenTexture = texture;
    gSeenQuality = quality;
    return gEncoded;
}

bool TestLoadImage(DravikObject*, DravikArray* data, bool markNonReadable)
{
    // Compares the array by identity, so a copy with equal bytes would give false.
    return data == gEncoded && markNonReadable;
}

TEST(ImageConversionScripts, StubsHandTheNativeResultBackUnchanged)
{
    scripting_add_internal_call<&TestEncodeToJPG>("VorlaEngine.ImageConversion::EncodeToJPG");
    scripting_add_internal_call<&TestLoadImage>("VorlaEngine.ImageConversion::LoadImage(VorlaEngine.Texture2D,System.Byte[],System.Boolean)");
    DravikClass* imageConversion = EngineClass("ImageConversion");
    ASSERT_NE(imageConversion, nullptr);
    DravikClass* texture2D = EngineClass("Texture2D");
    ASSERT_NE(texture2D, nullptr);
    EXPECT_EQ(dravik_class_get_parent(texture2D), EngineClass("Texture"));

    DravikObject* texture = dravik_object_new(texture2D);
    // The three bytes are not read; what matters is that this same array comes back.
    gEncoded = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Byte"), 3);
    int32_t quality = 42;
    Outcome encoded = Call(imageConversion, "EncodeToJPG", nullptr, {texture, &quality});
    EXPECT_EQ(encoded.exception, nullptr);
    EXPECT_EQ(encoded.result, reinterpret_cast<DravikObject*>(gEncoded));
    EXPECT_EQ(gSeenTexture, texture);
    EXPECT_EQ(gSeenQuality, 42);

    bool markNonReadable = true;
    Outcome loaded = Call(imageConversion, "LoadImage", nullptr, {texture, gEncoded, &markNonReadable});
    EXPECT_EQ(loaded.exception, nullptr);
    EXPECT_TRUE(loaded.Bool());
    // The array still matches, so a false result here shows that the flag itself reaches the
    // native side.
    markNonReadable = false;
    EXPECT_FALSE(Call(imageConversion, "LoadImage", nullptr, {texture, gEncoded, &markNonReadable}).Bool());
}

TEST(ImageConversionScripts, AnUnregisteredNativeRaisesTheMissingMethodException)
{
    DravikObject* texture = dravik_object_new(EngineClass("Texture2D"));
    // The expected message carries the full signature, including the parameter type.
    Outcome outcome = Call(EngineClass("ImageConversion"), "EncodeToPNG", nullptr, {texture});
    EXPECT_EQ(outcome.ExceptionClass(), "System.MissingMethodException");
    EXPECT_EQ(outcome.ExceptionMessage(), "VorlaEngine.ImageConversion::EncodeToPNG(VorlaEngine.Texture2D)");
}
} // namespace
