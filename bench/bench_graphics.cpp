// Converts a large colour label picture to CPCL compressed graphics with Rendek and, in the
// same run, to a Floyd-Steinberg monochrome picture with ImageMagick:
//   convert IN -dither FloydSteinberg -monochrome OUT
// Both read the same PNG file; the library's time covers decoding, conversion and handing the
// command to an in-process port. Prints both median times and their ratio.
//
//   bench_graphics [picture.png] [repetitions]
// Without a picture, a 1600 x 2400 colour PNG is generated. IMAGEMAGICK_CONVERT names the
// convert program (default: convert on the PATH).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include "rendek.h"
#include "zemoio.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A label-like colour picture: gradients, bands of text-like noise and solid blocks.
bool WritePicture(const std::string& path, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callbacks were given, so libpng reports a failure by jumping back to this point. It
    // has to be set before the first call that can write, and this branch must free the structs
    // and close the file itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    // The fixed seed and the unsigned arithmetic, which wraps at 32 bits, give the same noise on
    // every run.
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &row[size_t(x) * 3];
            // One 120-row stripe in three is noise: rows 120 to 239, then 480 to 599, and so on.
            const bool band = (y / 120) % 3 == 1;
            // In a band the top bit of the noise picks dark 20 or light 235, as the low bits of
            // such a generator repeat quickly. Elsewhere the sine stays within 1 to 255 and fits a
            // byte. Green and blue copy this value in a band, so it must be set first.
            p[0] = uint8_t(band ? ((noise >> 24) & 0x80 ? 20 : 235) : 128 + 127 * std::sin(x * 0.01));
            p[1] = uint8_t(band ? p[0] : (y * 255) / height);
            p[2] = uint8_t(band ? p[0] : ((x ^ y) & 0xFF));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle value: of
// 4 times, the third smallest. The list must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Set to zero before each conversion, so the size printed at the end does not grow with the
// repetitions.
size_t receivedBytes = 0;
void Received(void*, const uint8_t*, int32_t count) { receivedBytes += size_t(count); }

// Waits for the program to end, so timing this call includes starting the process and writing the
// output file. Only exit status 0 counts as success; death by a signal does not.
bool RunConvert(const std::string& program, const std::string& in, const std::string& out)
{
    std::vector<std::string> arguments = {program, in, "-dither", "FloydSteinberg", "-monochrome", out};
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string picture = argc > 1 ? argv[1] : "";
    // Text that is no number becomes 0 and is raised to 1, so the median has at least one time.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string folder = "/tmp/bench_graphics_" + std::to_string(getpid());
    std::system(("mkdir -p " + folder).c_str());
    if (picture.empty()) {
        picture = folder + "/label_1600x2400.png";
        if (!WritePicture(picture, 1600, 2400)) {
            std::fprintf(stderr, "cannot write %s\n", picture.c_str());
            return 1;
        }
    }

    zemo_io_mem_peer peer{};
    peer.received = Received;
    // The port string "MEM,bench" below refers to this name, so the peer is registered before the
    // port is opened.
    zemo_io_mem_register("bench", &peer);
    void* printer = nullptr;
    if (PrtPrinterCreatorA(&printer, "unknown") != 0 || PrtPortOpenA(printer, "MEM,bench") != 0) {
        std::fprintf(stderr, "cannot open the in-process printer\n");
        return 1;
    }
    std::vector<double> ours;
    for (int i = 0; i < repetitions; ++i) {
        receivedBytes = 0;
        const auto start = Clock::now();
        const int32_t result = CPCL_AddImageA(printer, 0, 0, 0, picture.c_str());
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (result != 0) {
            std::fprintf(stderr, "CPCL_AddImageA failed: %d\n", result);
            return 1;
        }
    }
    PrtPortClose(printer);
    PrtPrinterDestroy(printer);

    const char* configured = std::getenv("IMAGEMAGICK_CONVERT");
    const std::string convert = configured != nullptr && configured[0] != '\0' ? configured : "convert";
    std::vector<double> theirs;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        if (!RunConvert(convert, picture, folder + "/out.pbm")) {
            std::fprintf(stderr, "%s failed; set IMAGEMAGICK_CONVERT or install imagemagick\n", convert.c_str());
            // One failed run drops the times already taken; the empty list then tells the report
            // that there is nothing to compare.
            theirs.clear();
            break;
        }
        theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Both loops read the generated picture from this folder, so it goes only after them.
    std::system(("rm -rf " + folder).c_str());

    std::printf("picture: %s, %d repetitions, %zu bytes of graphics command\n", picture.c_str(), repetitions,
                receivedBytes);
    std::printf("rendek CPCL_AddImageA:  %9.2f ms (median)\n", Median(ours));
    // The library's own median is already printed by now, so it is shown even when ImageMagick
    // could not run.
    if (theirs.empty()) return 1;
    std::printf("ImageMagick convert:    %9.2f ms (median)\n", Median(theirs));
    std::printf("ratio ImageMagick / rendek: %.2f (above 1: rendek is faster)\n", Median(theirs) / Median(ours));
    return 0;
}
