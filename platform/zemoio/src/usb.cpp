// USB, USB,<vid>:<pid>, USB,<device path>: USB printers, through libusb (printer class 7,
// bulk endpoints) or through the kernel's usblp device file.
#include "port_internal.h"
#include "usb_transfer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libusb.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zemoio {
namespace {

// Reaches a USB printer by one of two routes, picked when the port opens: a usblp device file
// driven through fd, or a libusb handle with a claimed interface. create_usb_port only parses the
// selector into a usb_port; the device is looked up when usb_open runs from the usb_backend table.
// After that the write and read functions test which of the two routes is set. Once the device
// vanishes, unplugged sets gone and releases it, and operations answer no_device until usb_close
// clears the flag.
constexpr int32_t write_chunk = 16 * 1024;
// What every path answers once the printer was unplugged: libusb's "no device".
constexpr int32_t no_device = -1100 + LIBUSB_ERROR_NO_DEVICE;

// After a successful open exactly one of fd and handle is set; the members that follow handle
// matter only on the libusb route.
struct usb_port : port_base {
    using port_base::port_base;
    // Which device: a usblp path, or a vendor and product id, or (neither) the first printer.
    std::string device_path;
    bool by_id = false;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;

    int fd = -1;  // usblp
    libusb_device_handle* handle = nullptr;
    int interface_number = -1;
    // Set when claim had to detach a kernel driver, so that release_device gives the interface
    // back to it.
    bool reattach_kernel_driver = false;
    uint8_t endpoint_out = 0;
    uint8_t endpoint_in = 0;  // 0 when the printer cannot answer
    int32_t in_packet_size = 64;
    // The area of the bulk IN transfers and what of it did not fit the caller's buffer; both
    // made once, on the first read, and reused.
    std::vector<uint8_t> in_area;
    std::vector<uint8_t> pending;
    // The printer went away while open: the device is let go at once, and every operation up
    // to the close answers no_device.
    bool gone = false;
};

// The cast holds because usb_backend is handed only to ports that create_usb_port makes, and those
// are usb_port objects.
usb_port* as_usb(port_base* port)
{
    return static_cast<usb_port*>(port);
}

// LIBUSB_ERROR_IO (-1) to LIBUSB_ERROR_NOT_SUPPORTED (-12) become -1101 to -1112.
int32_t from_libusb(int error)
{
    if (error <= LIBUSB_ERROR_IO && error >= LIBUSB_ERROR_NOT_SUPPORTED) {
        return -1100 + error;
    }
    return -1199;
}

int32_t traced_libusb(const usb_port* port, const char* step, int error)
{
    if (trace_enabled()) {
        trace("%s: %s: %s", port->port_string.c_str(), step, libusb_error_name(error));
    }
    return from_libusb(error);
}

// The library context, created on first use. A failed start is tried again next time, as a
// bus may appear later; nothing here needs a USB bus to exist.
std::mutex context_lock;
// Shared by the USB ports of the process and never torn down once made; context_lock guards it.
libusb_context* context = nullptr;

int shared_context(libusb_context** out)
{
    // Held across both the test and libusb_init, so two ports opening at once cannot each create a
    // context.
    std::lock_guard guard(context_lock);
    if (context == nullptr) {
        const int result = libusb_init(&context);
        if (result != LIBUSB_SUCCESS) {
            context = nullptr;
            return result;
        }
    }
    *out = context;
    return LIBUSB_SUCCESS;
}

// What claim needs to know about an interface; it is copied into the port only after the claim
// succeeded, so a failed open leaves the port's fields alone.
struct interface_choice {
    int interface_number = -1;
    int alternate_setting = 0;
    uint8_t endpoint_out = 0;
    uint8_t endpoint_in = 0;
    int32_t in_packet_size = 64;
};

// Finds a printer-class interface with a bulk OUT endpoint; when any_class is set, an
// interface of another class with a bulk OUT endpoint serves too (printers named by id).
bool choose_interface(libusb_device* device, bool any_class, interface_choice* choice)
{
    libusb_config_descriptor* config = nullptr;
    // A device that is not configured has no active descriptor; its first configuration is then
    // examined instead.
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS) {
        return false;
    }
    bool found = false;
    // The first pass accepts printer-class interfaces only, the second any class, so a printer
    // interface wins even when it is listed after another one. Without an id there is one pass,
    // which keeps a storage stick with a bulk OUT endpoint from being taken for a printer.
    for (int pass = 0; pass < (any_class ? 2 : 1) && !found; ++pass) {
        for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
            const libusb_interface& interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting && !found; ++a) {
                const libusb_interface_descriptor& setting = interface.altsetting[a];
                if (pass == 0 && setting.bInterfaceClass != LIBUSB_CLASS_PRINTER) {
                    continue;
                }
                interface_choice candidate;
                candidate.interface_number = setting.bInterfaceNumber;
                candidate.alternate_setting = setting.bAlternateSetting;
                for (int e = 0; e < setting.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                    if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) !=
                        LIBUSB_TRANSFER_TYPE_BULK) {
                        continue;
                    }
                    if ((endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) ==
                        LIBUSB_ENDPOINT_IN) {
                        // The first bulk IN endpoint wins, and the packet size is stored with it
                        // because reads must be sized for that very endpoint.
                        if (candidate.endpoint_in == 0) {
                            candidate.endpoint_in = endpoint.bEndpointAddress;
                            // The low 11 bits hold the packet size, so 0x0200 gives 512; the lower
                            // bound of 1 keeps a zero from a faulty descriptor out of the length
                            // arithmetic.
                            candidate.in_packet_size =
                                std::max<int32_t>(endpoint.wMaxPacketSize & 0x7ff, 1);
                        }
                    } else if (candidate.endpoint_out == 0) {
                        candidate.endpoint_out = endpoint.bEndpointAddress;
                    }
                }
                // An OUT endpoint is required, an IN endpoint is not: endpoint_in stays 0 for a
                // write-only printer and usb_read checks for that.
                if (candidate.endpoint_out != 0) {
                    *choice = candidate;
                    found = true;
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

int32_t open_usblp(usb_port* port)
{
    // O_NONBLOCK keeps reads and writes on the descriptor from blocking, O_NOCTTY keeps the device
    // from becoming the controlling terminal, and O_CLOEXEC keeps child programs from inheriting
    // it.
    const int fd = open(port->device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since the calls below may change errno before the result is chosen.
        const int error = errno;
        port->open_cause = cause_of_errno(error);
        if (trace_enabled()) {
            trace("%s: open: errno %d", port->port_string.c_str(), error);
        }
        // These three mean that no device is there; others, such as EACCES, report a failed open,
        // with the reason in open_cause.
        return error == ENOENT || error == ENODEV || error == ENXIO ? ZEMO_IO_USB_NOT_FOUND
                                                                    : ZEMO_IO_OPEN_FAILED;
    }
    port->fd = fd;
    return ZEMO_IO_OK;
}

// Takes over the handle only on success. On failure it undoes its own steps and the caller still
// has to close the handle.
int32_t claim(usb_port* port, libusb_device_handle* handle, const interface_choice& choice)
{
    bool detached = false;
    // Only 1 means that a driver is bound; 0 and error codes, as on platforms without this query,
    // go straight to the claim.
    if (libusb_kernel_driver_active(handle, choice.interface_number) == 1) {
        const int result = libusb_detach_kernel_driver(handle, choice.interface_number);
        if (result != LIBUSB_SUCCESS) {
            return traced_libusb(port, "detach kernel driver", result);
        }
        detached = true;
    }
    int result = libusb_claim_interface(handle, choice.interface_number);
    if (result == LIBUSB_SUCCESS && choice.alternate_setting != 0) {
        result = libusb_set_interface_alt_setting(handle, choice.interface_number,
                                                  choice.alternate_setting);
        if (result != LIBUSB_SUCCESS) {
            // The steps are undone in reverse: the interface is released here, before the kernel
            // driver is attached again below.
            libusb_release_interface(handle, choice.interface_number);
        }
    }
    if (result != LIBUSB_SUCCESS) {
        if (detached) {
            libusb_attach_kernel_driver(handle, choice.interface_number);
        }
        return result == LIBUSB_ERROR_BUSY ? ZEMO_IO_USB_BUSY
                                           : traced_libusb(port, "claim interface", result);
    }
    port->handle = handle;
    port->interface_number = choice.interface_number;
    port->reattach_kernel_driver = detached;
    port->endpoint_out = choice.endpoint_out;
    port->endpoint_in = choice.endpoint_in;
    port->in_packet_size = choice.in_packet_size;
    // Bytes left from an earlier session must not show up as the first answer of this one.
    port->pending.clear();
    return ZEMO_IO_OK;
}

int32_t open_libusb(usb_port* port)
{
    libusb_context* usb = nullptr;
    const int started = shared_context(&usb);
    if (started != LIBUSB_SUCCESS) {
        return traced_libusb(port, "start", started);
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(usb, &devices);
    // A negative count is itself the libusb error code, and there is no list to free.
    if (count < 0) {
        return traced_libusb(port, "list devices", static_cast<int>(count));
    }
    int32_t result = ZEMO_IO_USB_NOT_FOUND;
    // The search goes on only while nothing suitable was found. A matching printer that is busy or
    // cannot be opened ends it with that error, so a job does not silently go to another printer.
    for (ssize_t i = 0; i < count && result == ZEMO_IO_USB_NOT_FOUND; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != LIBUSB_SUCCESS) {
            continue;
        }
        if (port->by_id &&
            (descriptor.idVendor != port->vendor_id || descriptor.idProduct != port->product_id)) {
            continue;
        }
        interface_choice choice;
        // Naming the device by id is what permits an interface outside the printer class.
        if (!choose_interface(devices[i], port->by_id, &choice)) {
            continue;
        }
        libusb_device_handle* handle = nullptr;
        const int opened = libusb_open(devices[i], &handle);
        if (opened != LIBUSB_SUCCESS) {
            result = traced_libusb(port, "open", opened);
            break;
        }
        result = claim(port, handle, choice);
        if (result != ZEMO_IO_OK) {
            libusb_close(handle);
        }
    }
    // The 1 also drops the list's references to the devices; an opened handle holds its own, so
    // the claimed device stays valid.
    libusb_free_device_list(devices, 1);
    return result;
}

// The open cause of a libusb code as from_libusb made it, and of the port library's own.
int32_t cause_of_usb_result(int32_t result)
{
    // The libusb cases are offset by -1100 just as from_libusb does it: LIBUSB_ERROR_ACCESS is -3
    // and arrives here as -1103.
    switch (result) {
        case -1100 + LIBUSB_ERROR_ACCESS:
            return ZEMO_IO_CAUSE_PERMISSION;
        case -1100 + LIBUSB_ERROR_NO_DEVICE:
        case -1100 + LIBUSB_ERROR_NOT_FOUND:
        case ZEMO_IO_USB_NOT_FOUND:
            return ZEMO_IO_CAUSE_NO_DEVICE;
        case -1100 + LIBUSB_ERROR_BUSY:
        case ZEMO_IO_USB_BUSY:
            return ZEMO_IO_CAUSE_BUSY;
        case -1100 + LIBUSB_ERROR_TIMEOUT:
            return ZEMO_IO_CAUSE_TIMED_OUT;
        default:
            return ZEMO_IO_CAUSE_UNKNOWN;
    }
}

int32_t usb_open(port_base* base)
{
    usb_port* port = as_usb(base);
    // A path takes precedence and open_usblp sets open_cause itself; on the libusb route the cause
    // is derived from the result below.
    if (!port->device_path.empty()) {
        return open_usblp(port);
    }
    const int32_t result = open_libusb(port);
    port->open_cause = cause_of_usb_result(result);
    return result;
}

// Used by both usb_close and unplugged. It resets fd and handle, so a close that follows an unplug
// finds nothing left to release.
void release_device(usb_port* port)
{
    if (port->fd >= 0) {
        close(port->fd);
        port->fd = -1;
    }
    if (port->handle != nullptr) {
        // A vanished device can no longer answer these requests, so only its handle is closed.
        if (!port->gone) {
            // The interface must be released before the kernel driver can bind to it again.
            libusb_release_interface(port->handle, port->interface_number);
            if (port->reattach_kernel_driver) {
                libusb_attach_kernel_driver(port->handle, port->interface_number);
            }
        }
        libusb_close(port->handle);
        port->handle = nullptr;
        port->reattach_kernel_driver = false;
    }
    port->pending.clear();
}

void usb_close(port_base* base)
{
    usb_port* port = as_usb(base);
    release_device(port);
    // Allows the same port object to be opened again after an unplug.
    port->gone = false;
}

// The printer was unplugged: its bytes are lost with it, the device is let go at once (a
// handle kept open would pin the vanished device), and this and every later operation until
// the close answers no_device.
int32_t unplugged(usb_port* port, const char* step)
{
    if (trace_enabled()) {
        trace("%s: %s: the printer was unplugged", port->port_string.c_str(), step);
    }
    // Must be set before release_device, which reads it to skip the requests to the device.
    port->gone = true;
    release_device(port);
    return no_device;
}

// Whether a failed usblp read or write means the printer went away: the driver answers ENODEV
// and udev takes the node away.
bool usblp_gone(const usb_port* port, int error)
{
    struct stat status {};
    // The missing node counts as well, since the error number of the failed call may be another
    // one than ENODEV.
    return error == ENODEV || stat(port->device_path.c_str(), &status) != 0;
}

int32_t usb_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    usb_port* port = as_usb(base);
    if (port->gone) {
        return no_device;
    }
    if (port->fd >= 0) {
        const int32_t result = fd_write_all(port->fd, false, data, count, base->write_timeout_ms, transferred);
        // Only a plain write failure is checked for an unplug; success and a timeout are returned
        // as they are.
        return result == ZEMO_IO_WRITE_FAILED && usblp_gone(port, errno) ? unplugged(port, "write") : result;
    }
    int32_t written = 0;
    while (written < count) {
        // The time limit applies to each transfer, so a long job may take longer than
        // write_timeout_ms in total. 40000 bytes go out as 16384, 16384 and 7232.
        const int32_t length = std::min(count - written, write_chunk);
        int sent = 0;
        const int result = libusb_bulk_transfer(port->handle, port->endpoint_out,
                                                const_cast<uint8_t*>(data + written), length,
                                                &sent, static_cast<unsigned>(base->write_timeout_ms));
        // Counted before the result is examined, because a transfer that fails or times out may
        // still have sent part of its bytes. If 4096 of 16384 went out, the next transfer starts
        // at byte 4096 and nothing is sent twice.
        written += sent;
        if (result == LIBUSB_ERROR_TIMEOUT && sent > 0) {
            continue;  // progress was made; the stall clock starts again
        }
        if (result == LIBUSB_ERROR_NO_DEVICE) {
            *transferred = written;
            return unplugged(port, "write");
        }
        if (result != LIBUSB_SUCCESS) {
            *transferred = written;
            // Only a timeout without a single byte sent gets here, which means the printer has
            // stalled.
            return result == LIBUSB_ERROR_TIMEOUT ? ZEMO_IO_WRITE_TIMEOUT
                                                  : traced_libusb(port, "write", result);
        }
    }
    *transferred = written;
    return ZEMO_IO_OK;
}

// Hands out the oldest bytes first and keeps the rest: with 10 pending and room for 4, it returns
// 4 and leaves 6.
int32_t take_pending(usb_port* port, uint8_t* buffer, int32_t size)
{
    const int32_t taken = std::min<int32_t>(size, static_cast<int32_t>(port->pending.size()));
    std::copy_n(port->pending.begin(), taken, buffer);
    port->pending.erase(port->pending.begin(), port->pending.begin() + taken);
    return taken;
}

int32_t usb_read(port_base* base, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                 int32_t* transferred)
{
    usb_port* port = as_usb(base);
    if (port->gone) {
        return no_device;
    }
    if (port->fd >= 0) {
        const int32_t result = fd_read_some(port->fd, false, buffer, size, timeout_ms, transferred);
        return result == ZEMO_IO_READ_FAILED && usblp_gone(port, errno) ? unplugged(port, "read") : result;
    }
    // Leftovers come before any new transfer, which keeps the bytes in order. They are returned at
    // once, even when they do not fill the buffer.
    if (!port->pending.empty()) {
        *transferred = take_pending(port, buffer, size);
        return ZEMO_IO_OK;
    }
    if (port->endpoint_in == 0) {
        return ZEMO_IO_OK;  // a printer without a way back answers nothing
    }
    // Rounded up to whole packets: with 64-byte packets, a request for 10 bytes makes a transfer
    // of 64 and one for 100 a transfer of 128.
    const int32_t length = bulk_in_length(size, port->in_packet_size);
    if (port->in_area.size() < static_cast<size_t>(length)) {
        try {
            // Sized for the longest transfer at this packet size rather than for this request, so
            // later, larger reads need no new allocation.
            const size_t most = static_cast<size_t>(bulk_in_length(max_bulk_in_bytes, port->in_packet_size));
            port->in_area.resize(most);
            // At most one transfer's bytes can be left over, so this capacity is enough for the
            // assign at the end of the read.
            port->pending.reserve(most);
        } catch (const std::bad_alloc&) {
            return ZEMO_IO_READ_FAILED;
        }
    }
    int received = 0;
    // libusb takes 0 as "no time limit"; the shortest real wait stands for "do not wait".
    const int result = libusb_bulk_transfer(port->handle, port->endpoint_in, port->in_area.data(),
                                            length, &received,
                                            static_cast<unsigned>(std::max(timeout_ms, 1)));
    if (result == LIBUSB_ERROR_NO_DEVICE) {
        return unplugged(port, "read");
    }
    // A timeout is no failure: whatever arrived before it is delivered, and with nothing received
    // the read succeeds with 0 bytes.
    if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_TIMEOUT) {
        return traced_libusb(port, "read", result);
    }
    // Keeps the iterator ranges below inside the part of in_area that was offered to the transfer.
    received = std::clamp(received, 0, length);
    // With size 10 and 30 bytes received, 10 go to the caller and 20 into pending for the next
    // read.
    const int32_t taken = std::min(size, received);
    std::copy_n(port->in_area.begin(), taken, buffer);
    // Within the reserved capacity: no allocation.
    port->pending.assign(port->in_area.begin() + taken, port->in_area.begin() + received);
    *transferred = taken;
    return ZEMO_IO_OK;
}

// Frees the memory only; fd and handle are let go by usb_close, which has to run first.
void usb_destroy(port_base* base)
{
    delete as_usb(base);
}

// The port_base constructor receives this table from create_usb_port, which is how calls on a
// general port reach the functions above.
const port_backend usb_backend = {
    .name = "USB",
    .open = usb_open,
    .close = usb_close,
    .write = usb_write,
    .read = usb_read,
    .destroy = usb_destroy,
};

// Accepts one to four hex digits with an optional 0x prefix, and writes value only on success.
bool parse_hex_id(std::string_view text, uint16_t* value)
{
    // A bare "0x" is not stripped, as nothing would follow it; it then fails on the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // Four digits reach at most FFFF, so the 16-bit result below cannot overflow.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    uint16_t result = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        // For "1a2" the result goes 1, 26, 418.
        result = static_cast<uint16_t>(result * 16 + digit);
    }
    *value = result;
    return true;
}

}  // namespace

// Checks the form of the selector only; whether the device exists shows at open. out is written
// only on success.
int32_t create_usb_port(std::string_view port_string, std::string_view selector,
                        bool has_selector, port_base** out)
{
    std::string path;
    bool by_id = false;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    if (has_selector) {
        const size_t colon = selector.find(':');
        // Tested before the ids, so a device path that contains a colon is still taken as a path.
        if (!selector.empty() && selector.front() == '/') {
            if (selector.size() < 2) {
                return ZEMO_IO_INVALID_USB_PATH;
            }
            path = std::string(selector);
        } else if (colon != std::string_view::npos &&
                   parse_hex_id(selector.substr(0, colon), &vendor_id) &&
                   parse_hex_id(selector.substr(colon + 1), &product_id)) {
            by_id = true;
        } else {
            // An empty selector, as in "USB," with nothing after the comma, ends here too; only a
            // missing one means the first printer.
            return ZEMO_IO_INVALID_USB_PATH;
        }
    }
    // The nothrow form turns a failed allocation of the object into a result code.
    auto* port = new (std::nothrow) usb_port(&usb_backend, port_string);
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->device_path = std::move(path);
    port->by_id = by_id;
    port->vendor_id = vendor_id;
    port->product_id = product_id;
    *out = port;
    return ZEMO_IO_OK;
}

}  // namespace zemoio
