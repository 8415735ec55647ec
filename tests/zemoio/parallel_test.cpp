// Parallel (write-only) ports on device paths: a FIFO and a regular file stand in for /dev/lp.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Writes through a port to a file system path and reads the bytes back by other means to compare
// them. The fixture gives a test its own folder, and a test puts its file or FIFO there under the
// name device. TearDown removes just that name before rmdir, which refuses a folder that still
// holds anything.
class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zemoio-parallel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::remove((folder + "/device").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
};

TEST_F(TemporaryFolder, WriteReachesARegularFileAndReadAnswersNothing)
{
    const std::string device = folder + "/device";
    std::ofstream(device).close();
    test_port port(device);
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    // The zero byte is appended as a char because a literal would end there; the job is 18 + 9 + 1
    // + 1 = 29 bytes.
    const std::string job = std::string("SIZE 40 mm,30 mm\r\nPRINT 1\r\n") + '\0' + "\x1b";
    int32_t written = 0;
    ASSERT_EQ(port.write(job, &written), ZEMO_IO_OK);
    EXPECT_EQ(written, static_cast<int32_t>(job.size()));
    std::string received = "stale";
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "");
    EXPECT_EQ(port.close(), ZEMO_IO_OK);

    std::stringstream content;
    content << std::ifstream(device, std::ios::binary).rdbuf();
    EXPECT_EQ(content.str(), job);
}

TEST_F(TemporaryFolder, WriteReachesTheReaderOfAFifo)
{
    const std::string device = folder + "/device";
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    // The reader comes first, since opening the port on a FIFO without one fails; O_NONBLOCK keeps
    // this open from waiting for a writer.
    const int reader = open(device.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    test_port port(device);
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    ASSERT_EQ(port.write("hello printer"), ZEMO_IO_OK);
    char buffer[64] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 13);
    EXPECT_EQ(std::string(buffer), "hello printer");
    close(reader);
}

TEST_F(TemporaryFolder, MissingDevicesFailToOpen)
{
    // The port is created before its FIFO exists, as creation does not need the path.
    test_port fifo_without_reader(folder + "/device");
    ASSERT_EQ(mkfifo((folder + "/device").c_str(), 0600), 0);
    EXPECT_EQ(fifo_without_reader.open(), ZEMO_IO_OPEN_FAILED);  // would block a plain open

    test_port missing(folder + "/absent");
    EXPECT_EQ(missing.open(), ZEMO_IO_OPEN_FAILED);
    test_port numbered("LPT77");  // /dev/lp76
    EXPECT_EQ(numbered.open(), ZEMO_IO_OPEN_FAILED);
}

}  // namespace
