/*
 * Declares the programming interface of a sound mixer: plain result codes, flag words and callback
 * types first, then the handle classes a caller works with. A caller creates a System, sets
 * output, format and buffer size, calls init, then creates sounds, plays them to get channels and
 * keeps calling update. Channels sit in channel groups that can nest, and DSP units joined by
 * DSPConnection objects carry the signal. System, ChannelGroup, Channel, DSP and Sound are thin
 * handles whose state pointer leads to a kit type named here without its layout. Callbacks for
 * effects and for the mix observer run on the mixer thread, so data they share with the caller
 * needs its own synchronisation.
 */
#pragma once
// The audio kit: our own mixer (effects on the mixer thread, a 64-bit sample
// clock, starts at a tick) with output through OpenAL Soft or a virtual driver
// that renders by a clock the caller gives. Every call returns a result code.

#include <atomic>
#include <cstdint>

// An int, not a C++ bool: the class methods below take and fill real bools, so a pointer to this
// type cannot stand in for a bool pointer.
typedef int FMOD_BOOL;

// Fixed to int: results beyond the named ones (a newer kit's, a caller's)
// are values of the type, answered as unknown errors.
enum FMOD_RESULT : int
{
    // Success is zero, so a result used directly as a condition is true on failure.
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_VERSION = 26,
    FMOD_ERR_INITIALIZATION = 31,
    FMOD_ERR_INITIALIZED = 32,
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_UNINITIALIZED = 79,
    FMOD_ERR_UNSUPPORTED = 80,
    // Lies above the highest named error, 80, and the named codes have gaps, so a number such as
    // 70 is in range without having a name. A table of texts indexed by result would have to cope
    // with those holes.
    FMOD_RESULT_LAST = 95
};

// Our text for a result; "Unknown error." beyond the list.
const char* FMOD_ErrorString(FMOD_RESULT result);

// Modes are a plain integer rather than an enum type so that flags combine without a cast:
// FMOD_LOOP_NORMAL | FMOD_3D | FMOD_CREATESTREAM is 0x2 + 0x10 + 0x80 = 0x92.
typedef unsigned int FMOD_MODE;
enum : unsigned int
{
    // Has no bit of its own, so testing a mode with & against it always gives zero; compare for
    // equality instead.
    FMOD_DEFAULT = 0x0,
    // The loop settings are three separate bits, not a small number, so the type itself does not
    // stop two of them from being set together. Clear the old loop bit before setting another.
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_LOOP_BIDI = 0x4,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_NONBLOCKING = 0x10000,
};

// The values 1 to 4 happen to equal the bytes per sample of the integer formats, but the float
// format is 5 with samples of 4 bytes. Sizes therefore have to come from a switch, not from the
// value. NONE is zero, so a zeroed creation record names no format.
enum FMOD_SOUND_FORMAT
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

// Kept below FMOD_OUTPUTTYPE_PLUGIN for built-in outputs: a new built-in type has to stay under
// 64, or it would be taken for a registered plug-in.
enum FMOD_OUTPUTTYPE
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_UNKNOWN = 1,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
    FMOD_OUTPUTTYPE_OPENAL = 3,
    // Types from this value on are registered output plug-ins.
    FMOD_OUTPUTTYPE_PLUGIN = 64,
};

// Output channel counts by mode: raw 2, mono 1, stereo 2, quad 4, surround 5,
// 5.1 6, 7.1 8, matrix stereo 2.
enum FMOD_SPEAKERMODE
{
    // The value is not the channel count: quad is 3 but has 4 channels, and 7.1 is 6 but has 8.
    // Buffer sizes need the counts listed above, never the enumerator.
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_PROLOGIC = 7,
    // Follows the last mode and so equals 8, the number of modes. A new mode goes before it, and
    // tables indexed by mode have to grow with it.
    FMOD_SPEAKERMODE_MAX
};

enum FMOD_DSP_RESAMPLER
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
};

// Units are distinct bits, though the methods below take one unit for a value. For a 16-bit stereo
// sound at 44100 Hz, one second is 1000 in MS, 44100 in PCM and 176400 in PCMBYTES (44100 x 2
// channels x 2 bytes).
enum FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_MS = 1,
    FMOD_TIMEUNIT_PCM = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8,
};

// Selects what the two words of Channel::setDelay mean. The DSPCLOCK kinds are points on the
// 64-bit sample clock, high word first, while END_MS is a length in milliseconds.
enum FMOD_DELAYTYPE
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
    FMOD_DELAYTYPE_MAX
};

// Negative, so that these requests cannot collide with a real channel index, which counts up from
// zero.
enum FMOD_CHANNELINDEX
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2,
};

enum FMOD_CHANNEL_CALLBACKTYPE
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
};

// The values are not consecutive, so a handler should switch on the names and ignore types it does
// not know.
enum FMOD_SYSTEM_CALLBACKTYPE
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
    FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE = 7,
};

enum FMOD_DSP_TYPE
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_OSCILLATOR = 2,
    FMOD_DSP_TYPE_LOWPASS = 3,
};

// A sound opened without blocking is connecting while its open waits for the
// kit's loader, loading while the loader reads it, and turns ready (or error)
// in the `System::update` after the loader finished.
enum FMOD_OPENSTATE
{
    // The numbers do not follow the order of loading: a sound opened without blocking goes from
    // CONNECTING (3) to LOADING (1) to READY (0). Compare for equality, never with less or
    // greater.
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
    FMOD_OPENSTATE_CONNECTING = 3,
    FMOD_OPENSTATE_BUFFERING = 4,
    FMOD_OPENSTATE_SEEKING = 5,
    FMOD_OPENSTATE_PLAYING = 6,
    FMOD_OPENSTATE_SETPOSITION = 7,
};

// Sound file types, for `FMOD_CREATESOUNDEXINFO::suggestedsoundtype`: with a
// type given only that type is tried (any other content gives
// FMOD_ERR_FORMAT); without one the content decides. MPEG is known but not
// decoded.
enum FMOD_SOUND_TYPE
{
    // Zero, so a zeroed creation record asks for detection by content.
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_FSB = 8, // the kit's own sound bank
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
};

typedef unsigned int FMOD_MEMORY_TYPE;
// The fixed unsigned type matters for FMOD_MEMORY_ALL, whose value has all 32 bits set and does
// not fit a signed int.
enum : unsigned int
{
    FMOD_MEMORY_NORMAL = 0x0,
    // Memory types are bits, so a set of them can be passed as memtypeflags to
    // FMOD_Memory_Initialize, while a hook receives the type of the block in question.
    FMOD_MEMORY_STREAM_FILE = 0x1,
    FMOD_MEMORY_STREAM_DECODE = 0x2,
    FMOD_MEMORY_SAMPLEDATA = 0x4,
    FMOD_MEMORY_DSP_OUTPUTBUFFER = 0x8,
    FMOD_MEMORY_ALL = 0xFFFFFFFF,
};

typedef unsigned int FMOD_CAPS;
enum : unsigned int
{
    FMOD_CAPS_NONE = 0x0,
    FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x40,
};

typedef unsigned int FMOD_INITFLAGS;
enum : unsigned int
{
    FMOD_INIT_NORMAL = 0x0,
};

struct FMOD_VECTOR
{
    float x, y, z;
};

// The usual 16-byte GUID layout, 4 + 2 + 2 + 8 bytes without padding. Reordering or widening a
// field would break comparing or copying it as raw bytes.
struct FMOD_GUID
{
    unsigned int Data1;
    unsigned short Data2;
    unsigned short Data3;
    unsigned char Data4[8];
};

struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    void* ConnectionPoint;
};

struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};

namespace FMOD
{
// Declared ahead because the callback types below take pointers to these classes before the
// classes are defined.
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
}

// Memory hooks: every allocation of the kit goes through them once set.
typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
// Must accept blocks that came from the matching alloc hook, so the three hooks have to be written
// against the same heap.
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type, const char* sourcestr);

// File hooks, for sounds read from files.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
// The handle and userdata that the open hook stored come back here and in the read and seek hooks;
// the open hook is the place to set up anything they need.
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
// The count goes out through bytesread apart from the result, so a read that meets the end of the
// file can still report the bytes it did get. Sizes and positions are 32-bit, which limits a file
// to just under 4 GiB.
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);

// What commanddata1 and commanddata2 point to depends on the type, so look at the type before
// casting them.
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
// Unlike the other hooks this returns a value, the gain for the distance, and so has no way to
// report an error.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD::Channel* channel, float distance);

// Sound reader callbacks of user sounds.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD::Sound* sound, void* data, unsigned int datalen);
// The position is in the unit given by postype, so a reader that works in bytes has to convert
// before it moves.
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD::Sound* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

// Describes a sound beyond its name and mode: the PCM layout of raw and user sounds, the reader
// callbacks of user sounds and file hooks for this one sound. Fields left at zero count as not
// given, which is why the record must be zeroed before it is filled in.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;      // bytes of PCM data for user and raw sounds
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize;
    int initialsubsound;
    int numsubsounds;
    // An array of inclusionlistnum ints; it carries no end mark, so the two fields have to be set
    // together.
    int* inclusionlist;
    int inclusionlistnum;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    void* nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata;
    // A plain int holding an FMOD_SOUND_TYPE value, so the enumerators assign to it directly, but
    // reading it back as the enum needs a cast.
    int suggestedsoundtype;
    // The same four hook types that System::setFileSystem takes, given here along with a single
    // sound.
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    // Room for fields the kit does not read: callers zero the record and
    // give its size, 216 bytes.
    unsigned char reserved[64];
};
// With 8-byte pointers the named fields end at byte 152, including four 4-byte gaps before
// pointers, and 152 + 64 reserved bytes make 216. A new field has to be paid for out of the
// reserved bytes: an added pointer leaves 56. With 4-byte pointers the sum would be 156 and the
// build stops here.
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "the creation record is 216 bytes");

// Effects. Custom units process blocks of equal input and output channel
// counts; their callbacks run on the mixer thread.
struct FMOD_DSP_STATE
{
    FMOD::DSP* instance;
    // The unit's own storage: the create callback can put a pointer here and the later callbacks
    // find it again through the state they are given. What create allocates, release has to free.
    void* plugindata;
    unsigned short speakermask;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// Buffers hold interleaved floats and length counts frames, so with equal channel counts a
// pass-through copies length x inchannels floats, for example 1024 x 2 = 2048. A lock, an
// allocation or file access here can delay the whole mix.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int pos);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);

// The name and label are stored inline and have room for 15 characters and the terminator; the
// description is a pointer, so its text has to stay alive as long as the record is used.
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// Ties the callbacks of a custom unit to its parameters. paramdesc points to numparameters
// consecutive entries, and the index passed to setparameter and getparameter counts through them
// from 0 to numparameters - 1.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels;
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* config;
    int configwidth;
    int configheight;
    void* userdata;
};

// Output plug-ins: the kit calls init once and the plug-in pulls the mix
// through the state's readfrommixer.
struct FMOD_OUTPUT_STATE;
// Takes the state it was found in as its first argument, which is why the state type is declared
// before it and defined after it.
typedef FMOD_RESULT (*FMOD_OUTPUT_READFROMMIXER)(FMOD_OUTPUT_STATE* state, void* buffer, unsigned int length);
struct FMOD_OUTPUT_STATE
{
    void* plugindata;
    FMOD_OUTPUT_READFROMMIXER readfrommixer;
};
typedef FMOD_RESULT (*FMOD_OUTPUT_GETNUMDRIVERSCALLBACK)(FMOD_OUTPUT_STATE* state, int* numdrivers);
typedef FMOD_RESULT (*FMOD_OUTPUT_GETDRIVERNAMECALLBACK)(FMOD_OUTPUT_STATE* state, int id, char* name, int namelen);
typedef FMOD_RESULT (*FMOD_OUTPUT_GETDRIVERCAPSCALLBACK)(FMOD_OUTPUT_STATE* state, int id, FMOD_CAPS* caps);
// The rate and format come in by pointer, so the plug-in can write back what its device really
// uses, while the channel count and the buffer sizes are passed by value and are fixed for it.
typedef FMOD_RESULT (*FMOD_OUTPUT_INITCALLBACK)(FMOD_OUTPUT_STATE* state, int selecteddriver, FMOD_INITFLAGS flags, int* outputrate, int outputchannels, FMOD_SOUND_FORMAT* outputformat, int dspbufferlength, int dspnumbuffers, void* extradriverdata);
typedef FMOD_RESULT (*FMOD_OUTPUT_CLOSECALLBACK)(FMOD_OUTPUT_STATE* state);
typedef FMOD_RESULT (*FMOD_OUTPUT_UPDATECALLBACK)(FMOD_OUTPUT_STATE* state);

// The callbacks of an output plug-in as handed to System::registerOutput. Unlike the effect
// description, the name is a pointer and not an inline array.
struct FMOD_OUTPUT_DESCRIPTION
{
    const char* name;
    unsigned int version;
    int polling;
    FMOD_OUTPUT_GETNUMDRIVERSCALLBACK getnumdrivers;
    FMOD_OUTPUT_GETDRIVERNAMECALLBACK getdrivername;
    FMOD_OUTPUT_GETDRIVERCAPSCALLBACK getdrivercaps;
    FMOD_OUTPUT_INITCALLBACK init;
    FMOD_OUTPUT_CLOSECALLBACK close;
    FMOD_OUTPUT_UPDATECALLBACK update;
    void* gethandle;
    void* getposition;
    void* lock;
    void* unlock;
};

// The virtual driver's clock: seconds since the caller's start.
typedef double (*FMOD_CLOCK_CALLBACK)(void* userdata);
// Gets frames x channels floats, read-only. It cannot return an error, and time spent in it is
// taken from the mixer thread.
typedef void (*FMOD_MIX_OBSERVER)(const float* samples, unsigned int frames, int channels, void* userdata);

// Call it before FMOD_System_Create: a block allocated before the hooks were set would otherwise
// end up in a userfree that did not hand it out.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
    FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags);
// The new system comes back through the pointer; it needs init before it can play, and
// System::release ends it.
FMOD_RESULT FMOD_System_Create(FMOD::System** system);
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level);
FMOD_RESULT FMOD_Debug_GetLevel(unsigned int* level);

// The kit's version word.
constexpr unsigned int FMOD_VERSION = 0x00044400;

namespace FMOD
{
namespace kit
{
// Declared without a body, so that the layout of the mixer's data can change without touching the
// code that includes this header.
struct SystemState;
struct ChannelState;
struct GroupState;
struct DSPState;
struct SoundState;
}

// The root object. Output, speaker mode, software format and DSP buffer size belong before init,
// since the mixer is built from them; sounds, groups and units are created after it.
class System
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
        FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, int blockalign);
    // Fills in the version of the running kit, which the caller can compare with FMOD_VERSION, the
    // version it was compiled against.
    FMOD_RESULT getVersion(unsigned int* version);
    // First of two steps: the handle stored here goes to createOutput, which turns it into an
    // output type.
    FMOD_RESULT registerOutput(FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle);
    // An output of a registered plug-in: its handle becomes the output type.
    FMOD_RESULT createOutput(unsigned int handle, FMOD_OUTPUTTYPE* type);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    // The id counts from 0 to one less than getNumDrivers gives; namelen bounds what is written to
    // name.
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    // The two values multiply to the buffered length: 4 buffers of 1024 frames at 48000 Hz hold
    // 4096 / 48000, about 85 ms. Smaller values cut the delay but leave the mixer less time per
    // block.
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();
    // Has to be called regularly. Sounds opened without blocking turn ready here, and with the
    // virtual driver this is where blocks are rendered, so a caller waiting in a loop without
    // update would wait forever.
    FMOD_RESULT update();
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // The first argument is a file name, or with FMOD_OPENMEMORY the address of the data itself;
    // as a bare address carries no size, exinfo then has to give the length.
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createReverb(Reverb** reverb);
    // Start with paused true when volume, pan or a start delay must be in place before the first
    // sample is heard, then call setPaused(false) on the channel.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    // The clock is hi x 2^32 + lo, in samples. To get a start half a second ahead at 48000 Hz,
    // join the words, add 24000 and split again: with lo at 4294960000 the sum passes 2^32,
    // leaving lo at 16704 and hi one greater. Adding to lo alone would lose that carry.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getChannelsPlaying(int* channels);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    // Of our virtual driver (no-sound output): the clock by which `update`
    // renders every block the clock has passed the start of, so the sample
    // clock is at most a block ahead of it; without one `update` renders
    // nothing.
    FMOD_RESULT setVirtualClock(FMOD_CLOCK_CALLBACK clock, void* userdata);
    // Renders blocks straight into the buffer (frames × output channels),
    // for loopback use and measurement; the clock moves on.
    FMOD_RESULT mixInto(float* buffer, unsigned int frames);
    // Called with every rendered block of the final mix, on the mixer thread.
    FMOD_RESULT setMixObserver(FMOD_MIX_OBSERVER observer, void* userdata);

    // The link to the mixer's data; null until the kit attaches it.
    kit::SystemState* state = nullptr;
};

// Handles a set of channels and child groups together, so one volume, pitch, mute or pause applies
// to the set. Groups form a tree below the system's master group.
class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getNumChannels(int* numchannels);
    // Indexes run from 0 to the getNumChannels count less one. Channels can end between the two
    // calls, so check the result of each lookup.
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT setAudibilityFactor(float factor);
    FMOD_RESULT stop();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    kit::GroupState* state = nullptr;
};

// One playing voice of a sound or DSP unit. The object can outlast the playing itself, so its
// fields are split: what belongs to the live voice is behind state, and what is still needed after
// the end is held directly in the object.
class Channel
{
public:
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    // For the clock kinds, pass the high word first: tick 4294967396 is delayhi 1 and delaylo 100.
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setLoopCount(int loopcount);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT isPlaying(bool* isplaying);
    // Goes by the atomic voice value and does not take the kit's lock, so polling it does not hold
    // up the mixer.
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getAudibility(float* audibility);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getIndex(int* index);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    // Null once the channel ended; user data outlives it until the end callback ran.
    kit::ChannelState* state = nullptr;
    // Whether the channel is live and mixed, written under the kit's lock with
    // every change of either, so that isVirtual reads it without the lock.
    enum Voice : uint8_t
    {
        // Zero and the starting value, so a channel that has not played yet looks the same as one
        // that has ended.
        kVoiceEnded,
        kVoiceReal,
        kVoiceVirtual,
    };
    // Must be stored together with any change to whether the channel is live or mixed, while the
    // kit's lock is held; a missed store would leave isVirtual giving an old answer.
    std::atomic<uint8_t> voice{kVoiceEnded};
    // Held beside state and not inside it, so the system can still be found when state is already
    // null.
    kit::SystemState* owner = nullptr;
    void* userData = nullptr;
    // Kept outside state because the end callback is still to run after state has become null.
    FMOD_CHANNEL_CALLBACK pendingCallback = nullptr;
};

// One edge between two units of the signal graph, with its own gain. The input unit feeds the
// output unit, so a unit with several outputs can be mixed at a different level into each.
class DSPConnection
{
public:
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);

    DSP* input = nullptr;
    DSP* output = nullptr;
    // Unity gain, so a new connection passes its signal on unchanged.
    float mix = 1.0f;
};

// A node of the signal graph, either a built-in type or a custom unit made from an
// FMOD_DSP_DESCRIPTION.
class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    // Makes target an input of this unit, so the signal flows from target to this one and not the
    // other way round.
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    // Cuts the link without bridging the gap; to take a unit out of the middle of a chain and keep
    // the sound flowing, use remove.
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain, joining its inputs to its outputs.
    FMOD_RESULT remove();
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    // Gives the value as a number and as text; valuestrlen is the size of the caller's text
    // buffer.
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT reset();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    kit::DSPState* state = nullptr;
};

// Sample data that channels play; several channels can play the same sound at once. After opening
// with FMOD_NONBLOCKING, poll getOpenState until it is READY before relying on length or format.
class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    // Start and end have their own units, so a start of 500 in MS can be paired with an end of
    // 88200 in PCM.
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    // The file type the sound was read from (user and raw sounds: user, raw).
    FMOD_RESULT getSoundType(FMOD_SOUND_TYPE* type);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    kit::SoundState* state = nullptr;
};

// Differs from the other handles in having no state pointer: position, distances, properties and
// the active flag are stored in the object itself.
class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    System* system = nullptr;
    FMOD_VECTOR position = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 100.0f;
    // Starts with every field zero, which is not a usable room preset; call setProperties before
    // turning the reverb on.
    FMOD_REVERB_PROPERTIES properties = {};
    // Off at first, so position and properties can be set before the reverb is heard.
    bool active = false;
    void* userData = nullptr;
};
}
