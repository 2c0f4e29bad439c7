// Property sheets crossing the threaded device's command stream: copied
// sheets travel serialized, shared sheets by reference with one reference
// held until the render thread used them, empty sheets not at all.
#include "Tests/Runtime/GfxDevice/GfxDeviceClientTestSupport.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Stands in for the real device behind the client and notes what reaches it. A gloss of -1 means a
// copied sheet arrived without _Gloss, while 0 means no copied sheet arrived.
class SheetReadingDevice : public GfxDeviceRecording
{
public:
    SheetReadingDevice() : GfxDeviceRecording(kGfxRendererMetal, 64, 32) {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // The base call puts the entry in the record that RecordOf counts later.
        GfxDeviceRecording::SetShaderPropertiesCopied(sheet);
        const int index = sheet.FindFloatPropertyIndex(Lumaq::FastPropertyName("_Gloss"));
        gloss = index >= 0 ? sheet.GetFloatValueInsRGBSpace(index) : -1.0f;
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        ++shared;
        // The count has to be read during the call, since the stream's reference is gone once the
        // sheet has been used.
        referencesSeen = sheet.GetRefCount();
    }
    float gloss = 0.0f;
    int shared = 0;
    int referencesSeen = 0;
};
} // namespace

TEST(ShaderSheetsThroughClient, CopiedSheetsArriveSerializedAndEmptyOnesStayBehind)
{
    SheetReadingDevice* real = VORLA_NEW(SheetReadingDevice, kMemGfxDevice)();
    ClientHarness harness(kGfxThreadingModeThreaded, 0, real);
    GfxDeviceClient& client = harness.Client();
    {
        ShaderPropertySheet empty(kMemTempAlloc);
        client.SetShaderPropertiesCopied(empty);
        client.SetShaderPropertiesShared(empty);
        EXPECT_EQ(1, empty.GetRefCount()) << "an empty shared sheet takes no reference";
    }
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetFloat(Lumaq::FastPropertyName("_Gloss"), 0.75f);
        client.SetShaderPropertiesCopied(sheet);
        // Changed after the call and destroyed before Sync: a stream that kept only a pointer
        // would not deliver 0.75.
        sheet.SetFloat(Lumaq::FastPropertyName("_Gloss"), 0.25f);
    }
    harness.Sync();
    // Two copied calls were made and one is recorded, so the empty sheet was dropped on the client
    // side.
    EXPECT_EQ(1u, real->RecordOf("SetShaderPropertiesCopied").size());
    EXPECT_EQ(0.75f, real->gloss) << "the copy is the sheet as it was at the call";
    EXPECT_EQ(0, real->shared);
}

TEST(ShaderSheetsThroughClient, SharedSheetsHoldAReferenceUntilTheRenderThreadUsedThem)
{
    SheetReadingDevice* real = VORLA_NEW(SheetReadingDevice, kMemGfxDevice)();
    ClientHarness harness(kGfxThreadingModeThreaded, 0, real);
    ShaderPropertySheet* sheet = VORLA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
    sheet->SetFloat(Lumaq::FastPropertyName("_Gloss"), 0.5f);
    harness.Client().SetShaderPropertiesShared(*sheet);
    harness.Sync();
    EXPECT_EQ(1, real->shared);
    // Two references: the creator's own and the one the command stream holds during the call.
    // After Sync only the creator's is left, which Release gives up.
    EXPECT_EQ(2, real->referencesSeen);
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release();
}
