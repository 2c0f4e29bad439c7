/*
 * Decides on which frames a screenshot is due, reads the pixels and writes them out as an opaque
 * PNG. ConfigureScreenshotOptions checks the command-line values, then creates the one capture
 * object and registers it as the engine's ICaptureScreenshot. A failed capture does not stop the
 * run: the object keeps the first message and a count, and ScreenshotRunStatus turns them into the
 * exit status at the end.
 */
#include "Classes/UI/ScreenshotCapture.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owns the registered capture. The registration receives a bare pointer, so the object has to stay
// here for as long as it is registered.
std::unique_ptr<ScreenshotCapture>& ConfiguredCapture()
{
    static std::unique_ptr<ScreenshotCapture> capture;
    return capture;
}
} // namespace

ScreenshotCapture::ScreenshotCapture(std::string folder, int every, uint64_t (*frame)(),
                                     bool (*pixels)(std::vector<uint8_t>&, int&, int&))
    : m_Folder(std::move(folder)), m_Every(every), m_Frame(frame), m_Pixels(pixels)
{
}

bool ScreenshotCapture::IsCaptureScreenshotRequested()
{
    // With an interval of 30, frames 30, 60 and 90 qualify. Frame 0 would pass the remainder test
    // too, hence the lower bound. The interval must not be 0, which ParseScreenshotInterval
    // ensures for the configured capture.
    const uint64_t frame = m_Frame();
    // A frame the delegate draws after a captured one still reads that
    // frame's number: one capture per frame.
    return frame >= 1 && frame % static_cast<uint64_t>(m_Every) == 0 && frame != m_LastCaptured;
}

void ScreenshotCapture::CaptureScreenshot()
{
    if (!IsCaptureScreenshotRequested())
        return;
    const uint64_t frame = m_Frame();
    // Marked before the pixels are read, so a capture that fails is not tried again on the same
    // frame and counts as one failure.
    m_LastCaptured = frame;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!m_Pixels(rgba, width, height))
        error = "no frame to read";
    else
    {
        // Five digits are a minimum: frame 42 gives "/frame-00042.png" and frame 123456 keeps its
        // six. The longest 64-bit number has 20 digits, which with the 11 other characters and the
        // terminator fills the 32 bytes exactly.
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05llu.png", static_cast<unsigned long long>(frame));
        if (WriteScreenshotPNG(m_Folder + name, rgba.data(), width, height, error))
            return;
    }
    char line[64];
    std::snprintf(line, sizeof(line), "Screenshot of frame %llu: ", static_cast<unsigned long long>(frame));
    std::fprintf(stderr, "%s%s\n", line, error.c_str());
    // Only the first failure keeps its text; later ones just raise the count.
    if (m_Failures++ == 0)
        m_FirstFailure = line + error;
}

std::string ScreenshotCapture::FailureReport() const
{
    if (m_Failures == 0)
        return std::string();
    if (m_Failures == 1)
        return m_FirstFailure;
    // Three failures read as the first message followed by " (and 2 later captures)".
    return m_FirstFailure + " (and " + std::to_string(m_Failures - 1) + " later captures)";
}

namespace
{
// Frees libpng's structures on every return from EncodePNG, including the early ones where one or
// both pointers are still null.
struct PngWrite
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

void AppendToFile(png_structp png, png_bytep bytes, size_t length)
{
    std::vector<uint8_t>* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    file->insert(file->end(), bytes, bytes + length);
}

// The vector needs no flushing, but libpng's default flush would treat the I/O pointer as a FILE,
// so an empty function is passed instead.
void FlushNothing(png_structp) {}

// The whole file in memory, so that it reaches the disk in one write that
// either replaces the frame's file or leaves nothing.
bool EncodePNG(const std::vector<png_bytep>& rows, int width, int height, std::vector<uint8_t>& file)
{
    PngWrite write;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.info = write.png != nullptr ? png_create_info_struct(write.png) : nullptr;
    if (write.info == nullptr)
        return false;
    // libpng reports an error by jumping back here with a non-zero value. The structures were
    // created before this point and do not change after it, so the destructor can still free them.
    if (setjmp(png_jmpbuf(write.png)))
        return false;
    png_set_write_fn(write.png, &file, &AppendToFile, &FlushNothing);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    png_write_rows(write.png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(write.png, nullptr);
    return true;
}
} // namespace

bool WriteScreenshotPNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error)
{
    // Also keeps a negative size from turning into a huge one in the casts below.
    if (width <= 0 || height <= 0)
    {
        error = "empty frame";
        return false;
    }
    // The device's screen shows the frame opaque whatever alpha the
    // framebuffer kept, so the capture does too.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> opaque(rgba, rgba + stride * static_cast<size_t>(height));
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    // PNG stores the top row first, so the row pointers run backwards through the pixels: with a
    // height of 3, row 0 points at source row 2.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = opaque.data() + static_cast<size_t>(height - 1 - y) * stride;
    std::vector<uint8_t> file;
    if (!EncodePNG(rows, width, height, file))
    {
        error = path + ": cannot be encoded";
        return false;
    }
    return foundation::WriteFileAtomically(path, file.data(), file.size(), &error);
}

bool ParseScreenshotInterval(const char* every, int& interval, std::string& error)
{
    interval = 1;
    if (every == nullptr)
        return true;
    char* end = nullptr;
    const long value = std::strtol(every, &end, 10);
    // Rejects text without digits, trailing characters as in "10x", and numbers out of range.
    // strtol clamps an overflowing number to the limits of long, so that fails the range test as
    // well.
    if (end == every || *end != 0 || value < 1 || value > 1000000)
    {
        error = std::string("--screenshot-every ") + every + ": the interval must be a whole number of frames, 1 or more";
        return false;
    }
    interval = static_cast<int>(value);
    return true;
}

bool ConfigureScreenshotOptions(const char* folder, const char* every, uint64_t (*frame)(),
                                bool (*pixels)(std::vector<uint8_t>&, int&, int&), std::string& error)
{
    // Without a folder the interval is not even parsed, so a bad one goes unreported.
    if (folder == nullptr)
        return true;
    int interval = 1;
    if (!ParseScreenshotInterval(every, interval, error))
        return false;
    struct stat info;
    // A folder left from an earlier run is fine. EEXIST is also the answer for a plain file of
    // that name, which the stat check below turns away.
    if (mkdir(folder, 0777) != 0 && errno != EEXIST)
    {
        error = std::string("--screenshot ") + folder + ": " + std::strerror(errno);
        return false;
    }
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || access(folder, W_OK | X_OK) != 0)
    {
        error = std::string("--screenshot ") + folder + ": not a writable folder";
        return false;
    }
    ConfiguredCapture() = std::make_unique<ScreenshotCapture>(folder, interval, frame, pixels);
    SetICaptureScreenshot(ConfiguredCapture().get());
    return true;
}

std::string ScreenshotFailureReport()
{
    return ConfiguredCapture() ? ConfiguredCapture()->FailureReport() : std::string();
}

int ScreenshotRunStatus(int status)
{
    const std::string failure = ScreenshotFailureReport();
    // A failed capture replaces even a non-zero status: 3 becomes 1. With no capture configured
    // the report is empty and the status passes through.
    if (failure.empty())
        return status;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
}
