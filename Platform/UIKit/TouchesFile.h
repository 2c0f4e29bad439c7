#pragma once
// The touches file: scripted touches and keyboard records, each due at a
// display-link frame. One record a line; '#' starts a comment line.
//   FRAME FINGER PHASE X Y [TAPS]   a touch event, X Y in points
//   FRAME FINGER lost               the finger vanishes without an end
//   FRAME text TEXT                 typed text: the rest of the line
//   FRAME done | FRAME cancel       the keyboard's return and cancel
// PHASE is began, moved, stationary, ended or cancelled.

#include <cstdint>
#include <string>
#include <vector>

namespace uikit
{
struct TouchesFileRecord
{
    enum Kind
    {
        kTouch,
        kLost,
        kText,
        kDone,
        kCancel,
    };
    uint64_t frame = 0;
    Kind kind = kTouch;
    int finger = 0;
    // A UITouchPhase for touch records.
    int phase = 0;
    double x = 0.0;
    double y = 0.0;
    // 0: counted by the tap rule.
    int tapCount = 0;
    std::string text;
    int line = 0;
};

// Records in frame order (records of one frame keep their file order).
// False with "line N: reason" in error at the first bad line.
bool ParseTouchesFile(const std::string& contents, std::vector<TouchesFileRecord>& records, std::string& error);
// As above, from a file; error names the file.
bool LoadTouchesFile(const std::string& path, std::vector<TouchesFileRecord>& records, std::string& error);
} // namespace uikit
