// Small conveniences for driving a port object from tests.
#ifndef ZEMOIO_TESTS_PORT_HELPERS_H
#define ZEMOIO_TESTS_PORT_HELPERS_H

#include "zemoio.h"

#include <cstdint>
#include <string>
#include <string_view>

// Owns a port object and destroys it at the end of the test.
class test_port {
public:
    test_port() = default;
    explicit test_port(const std::string& port_string)
    {
        created = zemo_io_port_creator(&raw, port_string.c_str());
    }
    test_port(const test_port&) = delete;
    test_port& operator=(const test_port&) = delete;
    ~test_port()
    {
        if (raw != nullptr) {
            zemo_io_port_destroy(raw);
        }
    }

    zemo_io_port* port() const { return static_cast<zemo_io_port*>(raw); }
    int32_t open() { return port()->open(port()); }
    int32_t close() { return port()->close(port()); }
    int32_t write(std::string_view bytes, int32_t* transferred = nullptr)
    {
        int32_t count = 0;
        const int32_t result = port()->write(port(), bytes.data(), 0,
                                             static_cast<int32_t>(bytes.size()), &count);
        if (transferred != nullptr) {
            *transferred = count;
        }
        return result;
    }
    // Reads once into a buffer of size bytes; received gets what came.
    int32_t read(std::string& received, int32_t size = 256)
    {
        std::string buffer(static_cast<size_t>(size), '\0');
        int32_t count = -1;
        const int32_t result = port()->read(port(), buffer.data(), 0, size, &count);
        received = buffer.substr(0, static_cast<size_t>(count < 0 ? 0 : count));
        return result;
    }
    int32_t set_read_timeout(int32_t milliseconds)
    {
        return zemo_io_set_read_timeout(raw, milliseconds);
    }

    void* raw = nullptr;
    int32_t created = 1;
};

#endif
