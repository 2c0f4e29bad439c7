#include "Classes/UI/ScreenshotCapture.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

ScreenshotCapture::ScreenshotCapture(std::string folder, int every, uint64_t (*frame)(),
                                     bool (*pixels)(std::vector<uint8_t>&, int&, int&))
    : m_Folder(std::move(folder)), m_Every(every), m_Frame(frame), m_Pixels(pixels)
{
}

bool ScreenshotCapture::IsCaptureScreenshotRequested()
{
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
    m_LastCaptured = frame;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!m_Pixels(rgba, width, height))
    {
        std::fprintf(stderr, "Screenshot of frame %llu: no frame to read\n", static_cast<unsigned long long>(frame));
        return;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05llu.png", static_cast<unsigned long long>(frame));
    std::string error;
    if (!WriteScreenshotPNG(m_Folder + name, rgba.data(), width, height, error))
        std::fprintf(stderr, "Screenshot of frame %llu: %s\n", static_cast<unsigned long long>(frame), error.c_str());
}

namespace
{
struct PngWrite
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

void CloseFile(FILE* file)
{
    if (file != nullptr)
        std::fclose(file);
}
} // namespace

bool WriteScreenshotPNG(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "empty frame";
        return false;
    }
    std::unique_ptr<FILE, void (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &CloseFile);
    if (!file)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    PngWrite write;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.info = write.png != nullptr ? png_create_info_struct(write.png) : nullptr;
    if (write.info == nullptr)
    {
        error = "out of memory";
        return false;
    }
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = rgba + static_cast<size_t>(height - 1 - y) * stride;
    if (setjmp(png_jmpbuf(write.png)))
    {
        error = path + ": cannot be written";
        return false;
    }
    png_init_io(write.png, file.get());
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    png_write_rows(write.png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(write.png, nullptr);
    if (std::fflush(file.get()) != 0)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ParseScreenshotInterval(const char* every, int& interval, std::string& error)
{
    interval = 1;
    if (every == nullptr)
        return true;
    char* end = nullptr;
    const long value = std::strtol(every, &end, 10);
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
    if (folder == nullptr)
        return true;
    int interval = 1;
    if (!ParseScreenshotInterval(every, interval, error))
        return false;
    struct stat info;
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
    static std::unique_ptr<ScreenshotCapture> s_Capture;
    s_Capture = std::make_unique<ScreenshotCapture>(folder, interval, frame, pixels);
    SetICaptureScreenshot(s_Capture.get());
    return true;
}
