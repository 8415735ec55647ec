// Feeds arbitrary text to the port string parser. Only creation and destruction run: opening
// would reach out to networks and devices.
#include "zemoio.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    void* port = nullptr;
    const int32_t result = zemo_io_port_creator(&port, text.c_str());
    if (result == ZEMO_IO_OK) {
        if (port == nullptr) {
            __builtin_trap();  // success must hand back a port
        }
        zemo_io_set_read_timeout(port, 0);
        zemo_io_port_destroy(port);
    } else if (port != nullptr) {
        __builtin_trap();  // failure must leave no port behind
    }
    return 0;
}
