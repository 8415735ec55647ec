// A Rendek printer on a MEM, port whose peer records every byte written.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class MemPrinter {
public:
    // Creates a printer of the given model and opens MEM,<name> on it (when open is true).
    explicit MemPrinter(const std::string& name, const char* model = "unknown", bool open = true);
    ~MemPrinter();
    MemPrinter(const MemPrinter&) = delete;
    MemPrinter& operator=(const MemPrinter&) = delete;

    void* handle() const { return handle_; }
    std::string received();  // everything written so far
    void clear();
    // Removes the peer, so that writes on the open port fail; Restore registers it again and
    // reopens the port on the same printer object.
    void Disconnect();
    int32_t Reconnect();

private:
    static void Received(void* context, const uint8_t* data, int32_t count);
    void Register();

    std::string name_;
    void* handle_ = nullptr;
    std::mutex lock_;
    std::string bytes_;
};
