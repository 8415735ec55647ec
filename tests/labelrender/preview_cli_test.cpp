// tagsmith-cli preview run as a program: files written per label, the language told from the
// content, the not-drawn list in JSON with exit status 3, usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs the command-line program through a shell and judges it by exit status, standard output and
// the PNG files it leaves. Cli returns the status and output as a CliResult, while the PreviewCli
// fixture gives a test a scratch directory for its job and images. Image sizes come from the PNG
// header alone, so the drawn content is not checked here.
struct CliResult {
    int status = -1;
    std::string out;
};

// Arguments reach the shell as they are, so callers must quote paths themselves. Standard error is
// dropped, and status stays -1 if the pipe cannot be opened.
CliResult Cli(const std::string& arguments)
{
    CliResult run;
    FILE* pipe = popen((std::string("'") + TAGSMITH_CLI + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code; a program ended by a signal gives -1, which
    // matches no expected status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Zero-filled, so a file that cannot be opened gives a size of 0 x 0 instead of stray values.
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // PNG stores numbers with the highest byte first; the width is at byte 16 and the height at
    // byte 20.
    auto be = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    return {be(16), be(20)};
}

class PreviewCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("preview-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Write(const std::string& name, const std::string& content)
    {
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the program is started.
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(PreviewCli, EachLabelBecomesAFileAtTheResolutionAsked)
{
    const fs::path job = Write("two.prn", "SIZE 50 mm,25 mm\r\nCLS\r\nBOX 0,0,100,100,2\r\nPRINT 2\r\n");
    const CliResult run = Cli("preview '" + job.string() + "' --dpi 300 -o '" + (dir / "out.png").string() + "' --json");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* name : {"out-1.png", "out-2.png"}) {
        ASSERT_TRUE(fs::exists(dir / name)) << name;
        // 50 / 25.4 * 300 is 590.55, rounded to 591, and 25 mm gives 295.28, rounded to 295.
        EXPECT_EQ(PngSize(dir / name), (std::pair{591, 295})) << name;  // 50 x 25 mm at 300 dpi
    }
    EXPECT_NE(run.out.find("\"language\":\"tspl\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"notDrawn\":[]"), std::string::npos) << run.out;

    // One label keeps the name given; the width given applies to a CPCL job, which sets none.
    const fs::path zpl = Write("one.cpcl", "! 0 200 200 160 1\r\nBOX 0 0 50 50 2\r\nPRINT\r\n");
    const CliResult single = Cli("preview '" + zpl.string() + "' --width 40 --height 20 -o '" + (dir / "single.png").string() + "'");
    EXPECT_EQ(single.status, 0);
    // Without --dpi, 40 mm comes to 320 dots, or 8 a millimetre; the 20 mm height agrees with the
    // header's 160.
    EXPECT_EQ(PngSize(dir / "single.png"), (std::pair{320, 160}));
}

TEST_F(PreviewCli, WhatIsNotDrawnIsListedWithStatus3)
{
    const fs::path job = Write("odd.prn", "SIZE 30 mm,20 mm\r\nCLS\r\nFROBNICATE 1\r\nPRINT 1\r\n");
    const CliResult run = Cli("preview '" + job.string() + "' -o '" + (dir / "odd.png").string() + "' --json");
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(fs::exists(dir / "odd.png"));
    // The match stops after the line number, leaving the fields that follow it free to change.
    EXPECT_NE(run.out.find("{\"command\":\"FROBNICATE\",\"line\":3,"), std::string::npos) << run.out;
}

TEST_F(PreviewCli, UsageErrors)
{
    const fs::path job = Write("a.prn", "SIZE 30 mm,20 mm\r\nCLS\r\nPRINT 1\r\n");
    const std::string out = " -o '" + (dir / "x.png").string() + "'";
    // The job itself is valid, so status 2 must come from the arguments: no output, an unknown
    // language, a resolution of 250, a width without a height, or a file that does not exist.
    for (const std::string& arguments : {"preview '" + job.string() + "'",  // no -o
                                         "preview '" + job.string() + "' --language pcl" + out,
                                         "preview '" + job.string() + "' --dpi 250" + out,
                                         "preview '" + job.string() + "' --width 40" + out,
                                         "preview '" + (dir / "missing.prn").string() + "'" + out})
        EXPECT_EQ(Cli(arguments).status, 2) << arguments;
    // The cases with -o share this path, so one check at the end shows that none of them wrote an
    // image.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
