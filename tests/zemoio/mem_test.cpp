// MEM ports: an in-process peer that records what it receives and answers through push.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Exercises the in-memory transport from both ends: a port writes and reads, while a peer
// registered under a name answers. Written bytes reach recording_peer through its callback table
// and pile up in received; bytes given to zemo_io_mem_push come out of the port's next reads. The
// fixture registers its peer before a test body and unregisters it afterwards, so a local port is
// destroyed while the peer object still exists. Later tests register their own peers to cover
// throwing callbacks, refused arguments and replacement.
struct recording_peer {
    std::mutex lock;
    std::string received;
    int opened = 0;
    int closed = 0;
    const char* echo_name = nullptr;  // when set, every write is pushed back on this name

    // The callbacks are captureless lambdas, so they find their object only through context, which
    // holds this. The recording_peer must therefore stay in place and alive for as long as the
    // table is registered.
    zemo_io_mem_peer table()
    {
        zemo_io_mem_peer peer{};
        peer.context = this;
        peer.opened = [](void* context) { ++static_cast<recording_peer*>(context)->opened; };
        peer.closed = [](void* context) { ++static_cast<recording_peer*>(context)->closed; };
        peer.received = [](void* context, const uint8_t* data, int32_t count) {
            auto* self = static_cast<recording_peer*>(context);
            {
                std::lock_guard guard(self->lock);
                self->received.append(reinterpret_cast<const char*>(data),
                                      static_cast<size_t>(count));
            }
            // The push runs after the guard's block has ended, so lock is not held while the
            // library is entered again from inside its own callback.
            if (self->echo_name != nullptr) {
                zemo_io_mem_push(self->echo_name, data, count);
            }
        };
        return peer;
    }
};

class MemPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        zemo_io_mem_peer table = peer.table();
        ASSERT_EQ(zemo_io_mem_register("printer", &table), ZEMO_IO_OK);
    }
    void TearDown() override { zemo_io_mem_unregister("printer"); }

    recording_peer peer;
};

TEST_F(MemPeer, WritesReachThePeerAndPushedBytesAreReadInOrder)
{
    test_port port("MEM,printer");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    EXPECT_EQ(peer.opened, 1);
    // The explicit length 5 keeps the zero byte and 0xff; built from the literal alone the string
    // would end after ZZZ. With the 10 letters of GETVERSION the peer holds 15 bytes, joined
    // without a separator.
    ASSERT_EQ(port.write(std::string("ZZZ\0\xff", 5)), ZEMO_IO_OK);
    ASSERT_EQ(port.write("GETVERSION"), ZEMO_IO_OK);
    EXPECT_EQ(peer.received, std::string("ZZZ\0\xffGETVERSION", 15));

    ASSERT_EQ(zemo_io_mem_push("printer", "V1.", 3), ZEMO_IO_OK);
    ASSERT_EQ(zemo_io_mem_push("printer", "23\r\n", 4), ZEMO_IO_OK);
    std::string received;
    // The two pushes queue 3 + 4 = 7 bytes. Reading 4 crosses the boundary between them, and the
    // read of 64 returns the 3 left over instead of waiting to fill the buffer.
    ASSERT_EQ(port.read(received, 4), ZEMO_IO_OK);
    EXPECT_EQ(received, "V1.2");
    ASSERT_EQ(port.read(received, 64), ZEMO_IO_OK);
    EXPECT_EQ(received, "3\r\n");

    // With nothing queued, a read that runs out of time is a success with zero bytes, not an
    // error.
    port.set_read_timeout(10);
    ASSERT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "");
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_EQ(peer.closed, 1);
}

TEST_F(MemPeer, ReadWaitsForBytesPushedLaterFromAnotherThread)
{
    test_port port("MEM,printer");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    port.set_read_timeout(10000);
    std::thread printer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zemo_io_mem_push("printer", "late", 4);
    });
    std::string received;
    // EXPECT, not ASSERT: an early return here would destroy a joinable std::thread, which ends
    // the process. The push comes after about 50 ms, well within the 10000 ms limit.
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    printer.join();
    EXPECT_EQ(received, "late");
}

TEST_F(MemPeer, PeerMayAnswerFromItsReceiveCallback)
{
    peer.echo_name = "printer";
    test_port port("MEM,printer");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    ASSERT_EQ(port.write("ping"), ZEMO_IO_OK);
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "ping");
}

TEST_F(MemPeer, DropFailsReadsUntilTheNextOpen)
{
    test_port port("MEM,printer");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    port.set_read_timeout(10000);
    std::thread printer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zemo_io_mem_drop("printer");
    });
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_READ_FAILED);  // wakes the waiting read
    printer.join();
    EXPECT_EQ(port.read(received), ZEMO_IO_READ_FAILED);

    // The failure lasts until the port is closed and opened again; close itself still succeeds on
    // a dropped port. The push follows the open so that the bytes belong to the new connection.
    ASSERT_EQ(port.close(), ZEMO_IO_OK);
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    zemo_io_mem_push("printer", "fresh", 5);
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "fresh");
}

TEST_F(MemPeer, UnregisterWhileOpenFailsTheOpenPortSafely)
{
    test_port port("MEM,printer");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    port.set_read_timeout(10000);
    std::thread remover([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zemo_io_mem_unregister("printer");
    });
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_READ_FAILED);
    remover.join();
    EXPECT_EQ(port.write("after"), ZEMO_IO_WRITE_FAILED);
    EXPECT_EQ(peer.received, "");
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_EQ(peer.closed, 0);  // the peer is never called after it left
    EXPECT_EQ(port.open(), ZEMO_IO_OPEN_FAILED);
}

TEST_F(MemPeer, DestroyClosesAnOpenPort)
{
    // A raw handle is used because the result of destroy is checked here; test_port would destroy
    // the same handle again in its destructor.
    void* raw = nullptr;
    ASSERT_EQ(zemo_io_port_creator(&raw, "MEM,printer"), ZEMO_IO_OK);
    auto* port = static_cast<zemo_io_port*>(raw);
    ASSERT_EQ(port->open(port), ZEMO_IO_OK);
    EXPECT_EQ(zemo_io_port_destroy(raw), ZEMO_IO_OK);
    EXPECT_EQ(peer.closed, 1);
}

// A peer whose callbacks throw, as a C++ peer that runs out of memory would: the exception
// must end in a result code, not unwind through the C interface.
TEST(MemThrowingPeer, ExceptionsOfThePeerBecomeResultCodes)
{
    // Static storage lets the lambdas read the flag without a capture, which they need to convert
    // to plain function pointers.
    static bool throwing = true;
    zemo_io_mem_peer table{};
    table.opened = [](void*) {
        if (throwing) throw std::bad_alloc();
    };
    table.received = [](void*, const uint8_t*, int32_t) {
        if (throwing) throw std::runtime_error("peer failed");
    };
    ASSERT_EQ(zemo_io_mem_register("throwing", &table), ZEMO_IO_OK);
    test_port port("MEM,throwing");
    EXPECT_EQ(port.open(), ZEMO_IO_OPEN_FAILED);
    // A throwing opened callback leaves the port closed, so there is nothing to close and the next
    // open can start afresh.
    EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);

    throwing = false;
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    throwing = true;
    int32_t transferred = -1;
    EXPECT_EQ(port.write("ABC", &transferred), ZEMO_IO_WRITE_FAILED);
    EXPECT_EQ(transferred, 0);
    // The port's lock was released: it goes on working.
    throwing = false;
    EXPECT_EQ(port.write("ABC"), ZEMO_IO_OK);
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    zemo_io_mem_unregister("throwing");
}

TEST(MemRegistry, BadArgumentsAndUnknownNamesAreRefused)
{
    recording_peer peer;
    zemo_io_mem_peer table = peer.table();
    EXPECT_EQ(zemo_io_mem_register(nullptr, &table), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_mem_register("x", nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_mem_register("", &table), ZEMO_IO_INVALID_SETTING);
    zemo_io_mem_peer without_receiver = table;
    without_receiver.received = nullptr;
    EXPECT_EQ(zemo_io_mem_register("x", &without_receiver), ZEMO_IO_INVALID_HANDLE);

    EXPECT_EQ(zemo_io_mem_push("nobody", "a", 1), ZEMO_IO_INVALID_SETTING);
    EXPECT_EQ(zemo_io_mem_push(nullptr, "a", 1), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_mem_drop("nobody"), ZEMO_IO_INVALID_SETTING);
    EXPECT_EQ(zemo_io_mem_unregister("nobody"), ZEMO_IO_INVALID_SETTING);

    test_port port("MEM,nobody");
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    EXPECT_EQ(port.open(), ZEMO_IO_OPEN_FAILED);

    // The name has to exist for the next two pushes, so that the null data and the negative count
    // are what gets refused, not an unknown name.
    ASSERT_EQ(zemo_io_mem_register("x", &table), ZEMO_IO_OK);
    EXPECT_EQ(zemo_io_mem_push("x", nullptr, 1), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_mem_push("x", "a", -1), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_mem_unregister("x"), ZEMO_IO_OK);
    EXPECT_EQ(zemo_io_mem_unregister("x"), ZEMO_IO_INVALID_SETTING);
}

// Replacing a peer keeps ports open on the name working, now with the new peer.
TEST(MemRegistry, ReplacedPeerTakesOverOpenPorts)
{
    recording_peer first;
    recording_peer second;
    zemo_io_mem_peer table = first.table();
    ASSERT_EQ(zemo_io_mem_register("swap", &table), ZEMO_IO_OK);
    test_port port("MEM,swap");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    ASSERT_EQ(port.write("one"), ZEMO_IO_OK);
    // The port stays open across the second registration, so both writes go through the same port
    // yet land in different peers. The peers are declared before the port and so outlive it.
    table = second.table();
    ASSERT_EQ(zemo_io_mem_register("swap", &table), ZEMO_IO_OK);
    ASSERT_EQ(port.write("two"), ZEMO_IO_OK);
    EXPECT_EQ(first.received, "one");
    EXPECT_EQ(second.received, "two");
    zemo_io_mem_unregister("swap");
}

}  // namespace
