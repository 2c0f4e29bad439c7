// The settings screens' shared pacing and write forming; the bytes of every
// write are checked against Python's struct packing of the parameter block.
#include "Scripts/App/ParameterCommands.h"

#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using App::PacingStep;

// Frames of one screen: each character is what went out ('.' nothing, 'R' a
// read request, a digit the change of that index), with '+' / '-' after it
// when the wait panel is shown / hidden.
struct Frame
{
    bool answering = true;
    int press = -1;   // a change pressed before this frame
};

std::string Paced(const std::vector<Frame>& frames, float frameTime, size_t changes = 2)
{
    float tickTimer = 0.0f;
    std::vector<char> flags(changes, 0);
    std::string out;
    for (const Frame& frame : frames)
    {
        if (frame.press >= 0)
            flags[size_t(frame.press)] = 1;
        bool pending[8] = {};
        for (size_t i = 0; i < changes; ++i)
            pending[i] = flags[i] != 0;
        const PacingStep step = App::PaceCommands(tickTimer, frame.answering, frameTime, std::span<bool>(pending, changes));
        for (size_t i = 0; i < changes; ++i)
            flags[i] = pending[i];
        out += step.send == PacingStep::kNothing ? '.' : step.send == PacingStep::kReadRequest ? 'R' : char('0' + step.change);
        if (step.panel != PacingStep::kPanelUnchanged)
            out += step.panel == PacingStep::kPanelShow ? '+' : '-';
    }
    return out;
}

std::vector<Frame> Answering(size_t count, std::vector<std::pair<size_t, int>> presses = {})
{
    std::vector<Frame> frames(count);
    for (auto [at, change] : presses)
        frames[at].press = change;
    return frames;
}

std::string Plain(const std::string& run)
{
    std::string out;
    for (char c : run)
        if (c != '-')
            out += c;
    return out;
}

TEST(ParameterPacing, OneCommandPerTickWritesFirstInTheScreensOrder)
{
    // 0.5 s frames: the timer reaches 2.0 after four frames, the fifth ticks.
    EXPECT_EQ(Plain(Paced(Answering(15), 0.5f)), "....R....R....R");
    // 0.7 s frames: 0.7, 1.4, 2.1, then a tick.
    EXPECT_EQ(Plain(Paced(Answering(8), 0.7f)), "...R...R");
    // Pressed within one 2 s, in reverse: sent on successive ticks, change 0 first.
    EXPECT_EQ(Plain(Paced(Answering(15, {{1, 1}, {2, 0}}), 0.5f)), "....0....1....R");
    // A change pressed again before its tick goes out once.
    EXPECT_EQ(Plain(Paced(Answering(10, {{1, 0}, {3, 0}}), 0.5f)), "....0....R");
    // Every answering frame hides the wait panel.
    EXPECT_EQ(Paced(Answering(5), 0.5f), ".-.-.-.-R-");
}

TEST(ParameterPacing, ASilentMeterIsOnlyPolledWithTheWaitPanel)
{
    std::vector<Frame> frames(20, Frame{false});
    frames[1].press = 0;
    for (size_t i = 12; i < frames.size(); ++i)
        frames[i].answering = true;
    // Polls at frames 5 and 10 show the panel; the change waits for the first
    // tick after answers come (frame 15), then polling resumes.
    EXPECT_EQ(Paced(frames, 0.5f, 1), "....R+....R+...-.-0-.-.-.-.-R-");
}

TEST(ParameterPacing, WritesNeedTenTokens)
{
    EXPECT_FALSE(App::ParameterTokens(nullptr));
    EXPECT_FALSE(App::ParameterTokens(""));
    EXPECT_FALSE(App::ParameterTokens("A1,00,00,01,84,D2,FF,FB,03"));
    ASSERT_TRUE(App::ParameterTokens("A1,00,00,01,84,D2,FF,FB,03,F5"));
    const auto longer = App::ParameterTokens("A2,00,00,01,84,D2,FF,FB,03,F5,77,");
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->size(), 12u);
    EXPECT_EQ(App::AreaWriteCommand(*longer, 1), "B1,00,00,00,00,01,FF,FB,03,F5");
}

// Python packs the whole block (code, unit, signed area, signed offset,
// unsigned pressure) of each write; ours forms it from the last answer's
// tokens with one value replaced.
TEST(ParameterPacing, WritesCopyTheOtherBytesOfTheLastAnswer)
{
    struct Block
    {
        int unit;
        int32_t area;
        int offset;
        int pressure;
    };
    const Block last = {1, 123456, 5, 1013};
    const auto tokens = App::ParameterTokens("A1,01,00,01,E2,40,00,05,03,F5");
    ASSERT_TRUE(tokens);
    struct Case
    {
        Block block;
        std::string ours;
    };
    const Case cases[] = {
        {{1, 99538, 5, 1013}, App::AreaWriteCommand(*tokens, 99538)},
        {{1, -1, 5, 1013}, App::AreaWriteCommand(*tokens, -1)},
        {{1, 2147483647, 5, 1013}, App::AreaWriteCommand(*tokens, 2147483647)},
        {{0, 123456, 5, 1013}, App::UnitWriteCommand(*tokens, 0)},
        {{1, 123456, 5, 1013}, App::UnitWriteCommand(*tokens, 1)},
        {{1, 123456, -5, 1013}, App::OffsetWriteCommand(*tokens, -5)},
        {{1, 123456, 5, 1013}, App::OffsetWriteCommand(*tokens, 5)},
        {{1, 123456, -120, 1013}, App::OffsetWriteCommand(*tokens, -120)},
        {{1, 123456, 120, 1013}, App::OffsetWriteCommand(*tokens, 120)},
        {{1, 123456, 0, 1013}, App::OffsetWriteCommand(*tokens, 0)},
        {{1, 123456, 5, 700}, App::PressureWriteCommand(*tokens, 700)},
        {{1, 123456, 5, 1990}, App::PressureWriteCommand(*tokens, 1990)},
        {{last.unit, last.area, last.offset, last.pressure}, App::PressureWriteCommand(*tokens, 1013)},
    };
    std::string blocks;
    for (const Case& c : cases)
        blocks += " " + std::to_string(c.block.unit) + ":" + std::to_string(c.block.area) + ":" + std::to_string(c.block.offset) + ":" +
                  std::to_string(c.block.pressure);
    const std::string script = "import struct,sys\n"
                               "for a in sys.argv[1:]:\n"
                               "  u,ar,o,p=map(int,a.split(':'))\n"
                               "  print(','.join('%02X'%b for b in struct.pack('>BBihH',0xB1,u,ar,o,p)))\n";
    std::istringstream expected(RunCommand("python3 -c \"" + script + "\"" + blocks));
    for (const Case& c : cases)
    {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line));
        EXPECT_EQ(c.ours, line);
    }
    // The figures the screens show: -0.5 % and +0.5 %, 1013 hPa.
    EXPECT_EQ(App::OffsetWriteCommand(*tokens, -5).substr(18, 5), "FF,FB");
    EXPECT_EQ(App::OffsetWriteCommand(*tokens, 5).substr(18, 5), "00,05");
    EXPECT_EQ(App::AreaWriteCommand(*tokens, 99538).substr(6, 11), "00,01,84,D2");
    EXPECT_EQ(App::NameWriteCommand("AB<b> "), "B2,41,42,3C,62,3E,20");
}
} // namespace
