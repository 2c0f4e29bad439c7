// The built product run headless in this process on its frame clock, with
// simulated meters: the home cards' titles and readings are canvas rich texts
// (ScrivaneUGUI) whose texts the run reads off the objects and whose drawing
// tesseract reads off a capture; a meter's name from outside is shown as its
// plain characters, markup and all.
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace playerscene;

namespace
{
// The game object at the path of names from a root.
GameObject* AtPath(const std::string& path)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* object : all)
    {
        auto* go = static_cast<GameObject*>(object);
        std::string full = go->GetName();
        for (Transform* t = go->QueryComponent<Transform>()->GetParent(); t != nullptr; t = t->GetParent())
            full = std::string(t->GetGameObject().GetName()) + "/" + full;
        if (full == path)
            return go;
    }
    return nullptr;
}

std::string OneLine(std::string text)
{
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\\n");
    return text;
}

// The script component of the object whose class is ScrivaneUGUI.
Scrivo::ScrivaneUGUIScript* RichTextOn(GameObject* go)
{
    for (int i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(go->GetComponentPtrAtIndex(i)))
        {
            auto* instance = reinterpret_cast<DravikObject*>(behaviour->GetInstance());
            if (instance != nullptr && dravik_class_get_full_name(dravik_object_get_class(instance)) == "Scrivo.ScrivaneUGUI")
                return reinterpret_cast<Scrivo::ScrivaneUGUIScript*>(instance);
        }
    return nullptr;
}

// At the frame, one line per text of the paths: "PATH|TEXT|CHARACTERS|LAID OUT"
// (the text's UTF-16 length, and the codes of its laid-out records, ASCII
// ones as themselves; line breaks written \n), or "PATH|none" without a rich
// text there.
class CardsController : public VorlaAppController
{
public:
    CardsController(uint64_t at, std::vector<std::string> paths, std::string report)
        : m_At(at), m_Paths(std::move(paths)), m_Report(std::move(report))
    {
    }
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (ClockFrame() != m_At)
            return;
        std::ofstream out(m_Report);
        for (const std::string& path : m_Paths)
        {
            Scrivo::ScrivaneUGUIScript* text = RichTextOn(AtPath(path));
            if (text == nullptr)
            {
                out << path << "|none\n";
                continue;
            }
            const int32_t length = text->base.m_text != nullptr ? dravik_string_length(text->base.m_text) : 0;
            const Scrivo::SCV_TextInfo& info = Scrivo::TextStateOf(&text->base)->textInfo;
            std::string laid;
            for (int32_t i = 0; i < info.characterCount; ++i)
            {
                const char16_t code = info.characterInfo[i].character;
                laid += code == u'\n' ? std::string("\\n") : code < 128 ? std::string(1, static_cast<char>(code)) : std::string("?");
            }
            out << path << "|" << OneLine(text->base.m_text != nullptr ? dravik_string_to_utf8(text->base.m_text) : "") << "|" << length << "|"
                << laid << "\n";
        }
    }

private:
    uint64_t m_At;
    std::vector<std::string> m_Paths;
    std::string m_Report;
};

[[noreturn]] void RunProduct(const std::string& meters, uint64_t at, std::vector<std::string> paths, const std::string& report,
                             const std::string& frames)
{
    setenv("HOME", MakeTestFolder("app-richtexts-home").c_str(), 1);
    corebluetooth::MetersConfig config;
    std::string error;
    if (!corebluetooth::LoadMetersFile(meters, config, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    // One display-link frame is 1/60 s for the engine, the timers and the meters.
    UseHeadlessClock(true);
    SetTimeSinceStartupFunction(&ClockSeconds);
    corebluetooth::SimulatedMeters::Install(config);
    HereOptions options;
    options.frames = frames;
    options.every = static_cast<int>(at);
    options.frame = &ClockFrame;
    std::exit(RunPlayerHere("app-richtexts", shellprocesstest::ProductBundle(), *new CardsController(at, std::move(paths), report),
                            static_cast<int64_t>(at), options));
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(PlayerAppRichTextsDeathTest, BothMetersCardsAreRichTextsWhoseNumbersAndVelocitiesTesseractReads)
{
    const std::string folder = MakeTestFolder("app-richtexts-cards");
    const std::string report = folder + "/texts.txt";
    EXPECT_EXIT(RunProduct(VORLA_SOURCE_DIR "/Data/Meters/two-meters.txt", 420,
                           {"Home/Card0/Title", "Home/Card0/Readings", "Home/Card1/Title", "Home/Card1/Readings"}, report, folder),
                ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(lines.size(), 4u);
    // The meters arrive in either order; each card's title names one of them.
    const bool first = lines[0].find("No.54321 AN-200|") != std::string::npos;
    EXPECT_TRUE(first || lines[0].find("No.123456 AN-300|") != std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find(first ? "No.123456 AN-300|" : "No.54321 AN-200|"), std::string::npos) << lines[2];
    EXPECT_NE(lines[first ? 1 : 3].find("|5.25 m/s"), std::string::npos) << lines[1];
    EXPECT_NE(lines[first ? 3 : 1].find("|3.40 ft/min"), std::string::npos) << lines[3];
    // Every character of each text has its laid-out record.
    for (const std::string& line : lines)
    {
        EXPECT_EQ(line.find("|none"), std::string::npos) << line;
        const size_t laid = line.rfind('|'), length = line.rfind('|', laid - 1);
        std::string records = line.substr(laid + 1);
        for (size_t at = 0; (at = records.find("\\n", at)) != std::string::npos;)
            records.replace(at, 2, "\n");
        EXPECT_EQ(std::to_string(records.size()), line.substr(length + 1, laid - length - 1)) << line;
    }
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/app_screens_reference.py' cards '" +
                                           Capture(folder, 420) + "' 54321:5.25 123456:3.40 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
}

TEST(PlayerAppRichTextsDeathTest, AMeterNamedWithACommaAndMarkupIsTitledInItsSixPlainCharacters)
{
    const std::string folder = MakeTestFolder("app-richtexts-markup");
    const std::string meters = folder + "/meters.txt";
    std::ofstream(meters) << "meter anemometer\n  number 0000D431\n  label A,<b>B\n  model 3\n  flags 00\n"
                             "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n";
    const std::string report = folder + "/texts.txt";
    EXPECT_EXIT(RunProduct(meters, 420, {"Home/Card0/Title"}, report, folder), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(lines.size(), 1u);
    // The comma is the reading line's separator, so the name carries '?';
    // every one of the title's 15 characters is laid out, "<b>" among them.
    EXPECT_EQ(lines[0], "Home/Card0/Title|No.54321 A?<b>B|15|No.54321 A?<b>B");
}
