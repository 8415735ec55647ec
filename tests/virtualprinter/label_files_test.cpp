// The virtual printer's label pictures: every printed label a PNG in the folder it was given,
// named in print order, with the dots the job names; nothing lost when the program is stopped
// right after the job.
#include "virtual_printer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace virtualprinter {
namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;  // one byte a dot, 0 = black
    bool black(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)] < 128; }
};

Picture ReadPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_GRAY;
    picture.grey.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.grey.data(), 0, nullptr)) return {};
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

std::vector<fs::path> PngFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

fs::path ScratchFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("vp-labels-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A bar of 30 x 4 dots at 10,20, printed twice; then a box of 40 x 30 dots at 5,5, 3 dots thick.
const std::string kBarJob = "SIZE 160 dot,80 dot\r\nCLS\r\nBAR 10,20,30,4\r\nPRINT 1,2\r\n";
const std::string kBoxJob = "SIZE 160 dot,80 dot\r\nCLS\r\nBOX 5,5,45,35,3\r\nPRINT 1\r\n";

void ExpectBar(const Picture& label)
{
    ASSERT_EQ(label.width, 160);
    ASSERT_EQ(label.height, 80);
    for (auto [x, y] : {std::pair{10, 20}, {39, 20}, {10, 23}, {39, 23}, {25, 21}}) EXPECT_TRUE(label.black(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 20}, {40, 20}, {10, 19}, {10, 24}, {100, 60}}) EXPECT_FALSE(label.black(x, y)) << x << "," << y;
}

void ExpectBox(const Picture& label)
{
    ASSERT_EQ(label.width, 160);
    for (auto [x, y] : {std::pair{5, 5}, {44, 5}, {5, 34}, {44, 34}, {7, 20}}) EXPECT_TRUE(label.black(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{4, 5}, {20, 20}, {46, 20}, {10, 19}}) EXPECT_FALSE(label.black(x, y)) << x << "," << y;
}

// The program with --labels, a job sent over TCP, SIGTERM at once: every label is on disk,
// in print order, named after the profile.
TEST(LabelFiles, ProgramSavesEveryLabelOfJobsTakenBeforeItStops)
{
    const fs::path folder = ScratchFolder("program");
    const fs::path profile = folder / "shop.profile";
    std::ofstream(profile) << "language=TSPL\ndpi=203\n";
    const fs::path labels = folder / "labels";

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string profileText = profile.string(), labelsText = labels.string();
    const char* argv[] = {VP_PROGRAM, "--listen", "127.0.0.1:0", "--profile", profileText.c_str(), "--labels", labelsText.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VP_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    ASSERT_TRUE(line.starts_with("NET,127.0.0.1:")) << line;

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::stoi(line.substr(14))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string jobs = kBarJob + kBoxJob;
    ASSERT_EQ(::write(fd, jobs.data(), jobs.size()), ssize_t(jobs.size()));
    ::close(fd);
    ::usleep(100 * 1000);  // the printer takes the bytes; the pictures may still be queued
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::vector<fs::path> files = PngFiles(labels);
    ASSERT_EQ(files.size(), 3u);
    const std::string endings[] = {"-shop-job0001-001.png", "-shop-job0001-002.png", "-shop-job0002-001.png"};
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i].filename().string().ends_with(endings[i])) << files[i];
    ExpectBar(ReadPng(files[0]));
    ExpectBar(ReadPng(files[1]));
    ExpectBox(ReadPng(files[2]));
    fs::remove_all(folder);
}

// In process: the profile key (relative to the profile's folder), what cannot be drawn said,
// and a folder that cannot be made named with the cause.
TEST(LabelFiles, ProfileFolderProblemsAndUnmakeableFolder)
{
    const fs::path folder = ScratchFolder("inprocess");
    std::ofstream(folder / "p.profile") << "language=TSPL\nlabels=out\n";
    Profile profile;
    std::string error;
    ASSERT_TRUE(LoadProfile((folder / "p.profile").string(), profile, error)) << error;
    EXPECT_EQ(fs::path(profile.labelsFolder), folder / "out");

    VirtualPrinter printer(profile);
    ASSERT_TRUE(printer.saveLabels(profile.labelsFolder, "p", &error)) << error;
    printer.receive(reinterpret_cast<const uint8_t*>(kBarJob.data()), kBarJob.size());
    const std::string odd = "SIZE 160 dot,80 dot\r\nCLS\r\nFROBNICATE 1,2\r\nPRINT 1\r\n";
    printer.receive(reinterpret_cast<const uint8_t*>(odd.data()), odd.size());
    printer.waitForLabels();
    const std::vector<std::string> files = printer.labelFiles();
    ASSERT_EQ(files.size(), 3u);
    ExpectBar(ReadPng(files[0]));
    const std::vector<std::string> problems = printer.labelProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("-p-job0002: not drawn: FROBNICATE"), std::string::npos) << problems[0];

    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(printer.saveLabels((folder / "file" / "labels").string(), "p", &error));
    EXPECT_NE(error.find((folder / "file" / "labels").string()), std::string::npos) << error;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace virtualprinter
