/*
 * Ties a printer object to an in-memory port so tests can read back what was sent. Register hands
 * the port library a peer whose context is this object, and written bytes then arrive in Received,
 * which appends them under the lock that received and clear also take. The peer has to be
 * registered before the port is opened by the same name.
 */
#include "mem_printer.h"

#include <gtest/gtest.h>

#include "rendek.h"
#include "zemoio.h"

MemPrinter::MemPrinter(const std::string& name, const char* model, bool open) : name_(name)
{
    Register();
    EXPECT_EQ(PrtPrinterCreatorA(&handle_, model), 0);
    if (open) {
        EXPECT_EQ(PrtPortOpenA(handle_, ("MEM," + name_).c_str()), 0);
    }
}

MemPrinter::~MemPrinter()
{
    if (handle_ != nullptr) PrtPrinterDestroy(handle_);
    zemo_io_mem_unregister(name_.c_str());
}

void MemPrinter::Register()
{
    zemo_io_mem_peer peer{};
    peer.context = this;
    peer.received = &MemPrinter::Received;
    ASSERT_EQ(zemo_io_mem_register(name_.c_str(), &peer), 0);
}

void MemPrinter::Received(void* context, const uint8_t* data, int32_t count)
{
    auto* self = static_cast<MemPrinter*>(context);
    std::lock_guard guard(self->lock_);
    self->bytes_.append(reinterpret_cast<const char*>(data), size_t(count));
}

std::string MemPrinter::received()
{
    std::lock_guard guard(lock_);
    return bytes_;
}

void MemPrinter::clear()
{
    std::lock_guard guard(lock_);
    bytes_.clear();
}

void MemPrinter::Disconnect() { zemo_io_mem_unregister(name_.c_str()); }

int32_t MemPrinter::Reconnect()
{
    Register();
    return PrtPortOpenA(handle_, ("MEM," + name_).c_str());
}
