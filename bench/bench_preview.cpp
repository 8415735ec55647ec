// Times the label renderer on a 4 x 6 inch TSPL label at 203 dpi: 10 text lines, a Code 128, a
// QR code, boxes and a 400 x 400 dot graphic. Goal: at most 20 ms a label.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "labelrender.h"

int main()
{
    std::string job = "SIZE 4,6\r\nGAP 0.12,0\r\nCLS\r\n";
    for (int k = 0; k < 10; ++k)
        job += "TEXT 20," + std::to_string(20 + 40 * k) + ",\"3\",0,1,1,\"Line " + std::to_string(k + 1) + ": 12345 ABCDE fghij\"\r\n";
    job += "BOX 10,10,801,1207,4\r\nBOX 10,430,801,700,2\r\nBAR 10,720,792,3\r\n";
    job += "BARCODE 40,450,\"128\",120,2,0,3,6,\"SHIP-2026-12345\"\r\n";
    job += "QRCODE 560,450,M,6,A,0,\"https://example.invalid/track/2026/12345\"\r\n";
    // A 400 x 400 dot graphic: 50 bytes a row, a checkerboard of 8-dot squares.
    job += "BITMAP 200,760,50,400,0,";
    for (int row = 0; row < 400; ++row)
        for (int column = 0; column < 50; ++column) job += char(((row / 8 + column) % 2) ? 0x00 : 0xFF);
    job += "\r\nPRINT 1\r\n";

    labelrender::Request request;
    request.language = labelrender::Language::Tspl;
    request.dpi = 203;
    const std::span data(reinterpret_cast<const uint8_t*>(job.data()), job.size());
    // The first run loads the fonts; it is timed apart.
    auto once = [&] {
        const auto start = std::chrono::steady_clock::now();
        const labelrender::Result result = labelrender::Render(data, request);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result.error || result.labels.size() != 1 || !result.notDrawn.empty()) {
            std::fprintf(stderr, "the label did not render cleanly: %s\n", result.error ? result.error->message.c_str() : "labels or not-drawn list");
            std::exit(1);
        }
        return ms;
    };
    const double first = once();
    std::vector<double> times;
    for (int round = 0; round < 50; ++round) times.push_back(once());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], worst = times.back();
    constexpr double goal = 20.0;
    std::printf("preview of a 4 x 6 inch label at 203 dpi, %zu rounds: median %.2f ms, worst %.2f ms, first (fonts loading) %.2f ms, goal %.0f ms, ratio %.3f\n",
                times.size(), median, worst, first, goal, median / goal);
    return 0;
}
