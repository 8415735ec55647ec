// Shared fixture of the download tests: a virtual printer behind a MEM port, the TSPL binding
// pointed at it, recorded message boxes, and helpers to run the event loop until something
// posted to the window thread has happened.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "MemPrinter.h"
#include "PrinterCMD.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "WaitFor.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace downloads {

// Bytes that differ from their neighbours and hold 0x00 and 0xFF too, so a byte lost, moved
// or mistaken for padding shows.
inline QByteArray PatternBytes(int size)
{
    QByteArray bytes(size, '\0');
    uint32_t state = 0x2545F491u;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// size bytes (at least 28) that begin as a TrueType font does: the sfnt version 00 01 00 00 and
// one table record, then the pattern.
inline QByteArray FontBytes(int size)
{
    QByteArray font = PatternBytes(size);
    const char head[12] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00};
    font.replace(0, sizeof head, QByteArray(head, sizeof head));
    return font;
}

inline std::vector<uint8_t> ToVector(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

// A picture whose rows all differ: on white, a black dot every seven, shifted by three dots
// from one row to the next, and a black run as long as the row's number. A flipped, shifted or
// repeated row shows in every check of the printer's image file.
inline QImage DistinctRowsPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 3 * y) % 7 == 0 || x < y % width) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// The printer's image file of a picture, worked out from its pixels alone: bytes per row and
// bands of eight rows (16 bits each, little-endian), then the rows from the top, 1 = black (any
// colour but pure white), the leftmost dot in the top bit, rows below the picture empty.
inline QByteArray ExpectedImageFile(const QImage& picture)
{
    const int rowBytes = (picture.width() + 7) / 8;
    const int bands = (picture.height() + 7) / 8;
    QByteArray file(4 + rowBytes * 8 * bands, '\0');
    file[0] = static_cast<char>(rowBytes & 0xFF);
    file[1] = static_cast<char>(rowBytes >> 8);
    file[2] = static_cast<char>(bands & 0xFF);
    file[3] = static_cast<char>(bands >> 8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) file[4 + y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    return file;
}

// The real library behind the TSPL binding, with its open and close watched, so a test sees
// whether a window left the port open.
struct PortWatch {
    static PrinterLibraryApi& Real()
    {
        static PrinterLibraryApi api;
        return api;
    }
    static std::atomic<bool>& IsOpen()
    {
        static std::atomic<bool> open{false};
        return open;
    }
    // Called before every open: a test unplugs the printer here.
    static std::function<void()>& BeforeOpen()
    {
        static std::function<void()> hook;
        return hook;
    }
    static int32_t Open(void* printer, const char16_t* port)
    {
        if (BeforeOpen()) BeforeOpen()();
        const int32_t result = Real().open(printer, port);
        if (result == 0) IsOpen() = true;
        return result;
    }
    // Every write fails while set (a cable pulled after the open).
    static std::atomic<bool>& FailWrites()
    {
        static std::atomic<bool> fail{false};
        return fail;
    }
    static int32_t Write(void* printer, const void* data, int32_t count)
    {
        return FailWrites() ? -1 : Real().write(printer, data, count);
    }
    static int32_t Close(void* printer)
    {
        IsOpen() = false;
        return Real().close(printer);
    }
    static PrinterLibraryApi Api()
    {
        Real() = TarvekApi();
        IsOpen() = false;
        BeforeOpen() = nullptr;
        FailWrites() = false;
        PrinterLibraryApi api = Real();
        api.open = &Open;
        api.write = &Write;
        api.close = &Close;
        return api;
    }
};

class PrinterTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        folder.Install();
        CurProtocol = ProtocolTspl;
        SetUiServices(&ui);
    }

    void TearDown() override
    {
        PortWatch::BeforeOpen() = nullptr;
        ResetTestState();
        StopMemPrinter();
    }

    void StartPrinter(virtualprinter::Profile profile = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "downloads"));
        TsplBinding().SetApi(PortWatch::Api());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void InjectDownloadFault(virtualprinter::DownloadFault fault, uint32_t block)
    {
        virtualprinter::Faults faults = printer->faults();
        faults.download = fault;
        faults.downloadBlock = block;
        printer->setFaults(faults);
    }

    std::vector<std::string> Kinds() const { return ReceivedKinds(); }
    int Count(const std::string& kind) const
    {
        int count = 0;
        for (const std::string& seen : Kinds()) count += seen == kind;
        return count;
    }
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& message : ui.messages) texts.push_back(message.text);
        return texts;
    }

    ScratchProgramFolder folder;
    RecordingUiServices ui;
};

}  // namespace downloads
