/*
 * Turns a result code of the kit into a fixed English sentence by using the code as an index into
 * one constant table. The table is private to this source file and is reached through a single
 * lookup function, which checks the range before it reads. Nothing is written, allocated or locked
 * on the way, so a lookup needs no system object and no earlier call. A text belongs to its code
 * by position alone: the numbers beside the entries are comments that the compiler doesn't check,
 * so a text inserted or dropped in the middle shifts the meaning of every code after it.
 */
#include "Platform/Audio/AudioKit.h"

namespace
{
// Our texts, by result code.
const char* const kTexts[FMOD_RESULT_LAST + 1] = {
    "No errors.",                                                          // 0
    "The resource is already locked.",                                     // 1
    "The call is not allowed on this object.",                             // 2
    "The hardware audio service is not available.",                        // 3
    "A copy-protected disc was found.",                                    // 4
    "The hardware audio service could not be started.",                    // 5
    "The hardware audio service reported an error.",                       // 6
    "The disc drive could not be read.",                                   // 7
    "The disc could not be opened.",                                       // 8
    "The disc read failed.",                                               // 9
    "No channel could be allocated for playback.",                         // 10
    "Mixing or effect processing failed inside the mixer.",                // 11
    "The effect unit has the wrong format for this operation.",            // 12
    "The effect units would form a loop.",                                 // 13
    "The effect unit is missing.",                                         // 14
    "The effect unit does not accept this kind of connection.",            // 15
    "The effect is too large for the mixer.",                              // 16
    "The effect type is not known.",                                       // 17
    "The effect unit is already running.",                                 // 18
    "The file could not be opened, read or closed.",                       // 19
    "A seek in the file could not be made.",                               // 20
    "The file is held by another user.",                                   // 21
    "The end of the file was reached before the data asked for.",          // 22
    "The file was not found.",                                             // 23
    "The file could not be read whole.",                                   // 24
    "The sound data format is not supported.",                             // 25
    "The sound bank version does not match.",                              // 26
    "The network reply was not understood.",                               // 27
    "The network proxy refused the request.",                              // 28
    "The network proxy refused the credentials.",                          // 29
    "The network server could not be reached.",                            // 30
    "The kit could not set itself up.",                                    // 31
    "The kit is already set up; close it first.",                          // 32
    "An inner error of the kit.",                                          // 33
    "The effect unit was not set up.",                                     // 34
    "The object was used after it was released.",                          // 35
    "The handle is not valid.",                                            // 36
    "A parameter is out of range or not valid.",                           // 37
    "The position is beyond the data.",                                    // 38
    "The speaker layout does not allow this.",                             // 39
    "The call cannot be made from this thread.",                           // 40
    "The sound is still in use by a channel.",                             // 41
    "The memory hooks returned an unaligned block.",                       // 42
    "Not enough memory.",                                                  // 43
    "Not enough memory on the device.",                                    // 44
    "The memory pool could not be used.",                                  // 45
    "The reverb instance is not valid.",                                   // 46
    "The network socket could not be created.",                            // 47
    "The network connection was closed.",                                  // 48
    "The network send or receive failed.",                                 // 49
    "A network call would block.",                                         // 50
    "The address is not a network address.",                               // 51
    "A sound opened without blocking is not ready for this.",              // 52
    "The sound is a stream and cannot be used here.",                      // 53
    "The object is not ready yet; try again later.",                       // 54
    "The output device is held by another program.",                       // 55
    "The output device could not create its buffer.",                      // 56
    "The output device failed to start.",                                  // 57
    "The output device has no suitable format.",                           // 58
    "The output device does not support this format.",                     // 59
    "The output device could not be opened.",                              // 60
    "The output device could not take the mix format.",                    // 61
    "The output device could not be set up for this format.",              // 62
    "No output device was found.",                                         // 63
    "The output plug-in is not valid.",                                    // 64
    "The plug-in entry point is missing.",                                 // 65
    "The plug-in failed to load.",                                         // 66
    "The plug-in resource is missing.",                                    // 67
    "The plug-in version does not match.",                                 // 68
    "The recording device failed.",                                        // 69
    "The reverb setting cannot be used on this channel.",                  // 70
    "The sub-sound is in use elsewhere.",                                  // 71
    "The sub-sound is not valid here.",                                    // 72
    "The sub-sound index is out of range.",                                // 73
    "The tag was not found.",                                              // 74
    "Too many channels for the mixer.",                                    // 75
    "The event system is not available.",                                  // 76
    "The event was not found.",                                            // 77
    "The event data is not valid.",                                        // 78
    "The kit has not been set up; call init first.",                       // 79
    "The operation is not supported.",                                     // 80
    "The platform call failed.",                                           // 81
    "The kit version does not match.",                                     // 82
    "The event was released.",                                             // 83
    "The event is not complete.",                                          // 84
    "The event is out of voices.",                                         // 85
    "The event is already loaded.",                                        // 86
    "The event project is not valid.",                                     // 87
    "The event media is missing.",                                         // 88
    "The event parameter is not valid.",                                   // 89
    "The event music is not valid.",                                       // 90
    "The event music was not found.",                                      // 91
    "The event music cue is not valid.",                                   // 92
    "The event music item is missing.",                                    // 93
    "The event user is not valid.",                                        // 94
    "The event name was not found.",                                       // 95
};
}

// Gives a text for any value passed in, including numbers that are no result code. The pointer
// returned is to a string literal, which lives as long as the program: callers may keep it, must
// not free or change it, and a later call does not overwrite it. For example, 0 gives "No
// errors.", 23 gives "The file was not found." and -1 gives "Unknown error.". The texts carry no
// detail of the failed call, such as a file name, so a caller that wants this in a log must add
// it.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    // The cast to a signed int comes before the range check because an enum's underlying type may
    // be unsigned, and then a test for less than zero on the enum itself could never be true. As
    // an int, a stray value such as -1 keeps its sign and is caught below. It also lets the check
    // and the index work on the same plain number.
    const int code = static_cast<int>(result);
    // Both ends matter, since callers can cast any integer to the enum and an index outside the
    // table would read foreign memory. The upper test is `>` and not `>=` because FMOD_RESULT_LAST
    // is itself a valid index: the table is declared with one entry more than that value. If the
    // table's size is ever declared differently, this bound has to move with it.
    if (code < 0 || code > FMOD_RESULT_LAST)
        return "Unknown error.";
    // The check above proves the index is inside the array, but not that the entry has a text. The
    // array takes its size from the enum, so a surplus text fails to compile, while too few texts
    // compile and leave null pointers at the end. A comma lost between two texts does the same, as
    // adjacent literals join into one and the later entries move down by one. Whoever raises
    // FMOD_RESULT_LAST must therefore add the matching texts in the same change, in code order.
    return kTexts[code];
}
