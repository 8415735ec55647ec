/*
 * zemoio: port I/O for label printers.
 *
 * A port string names a connection; zemo_io_port_creator parses it and hands back a port
 * object whose first five members are the operations below, in this order. Every operation
 * takes the port object first and answers 0 on success or one of the ZEMO_IO_* codes.
 *
 * Port strings:
 *   NET,<host>[:<port>]              TCP, port 9100 when none is given
 *   COM<n>,BAUDRATE_<rate>           the n-th serial port in enumeration order, 8N1, no flow control
 *   <device path>,BAUDRATE_<rate>    a serial device named directly (/dev/ttyUSB0,BAUDRATE_115200)
 *   LPT<n>, /dev/lp<n>               parallel port; write only, reads answer 0 bytes
 *   USB                              first USB printer-class device
 *   USB,<vid>:<pid>                  one USB printer by id (hexadecimal)
 *   USB,/dev/usb/lp<n>               a USB printer through the kernel's usblp device
 *   MEM,<name>                       an in-process peer registered with zemo_io_mem_register
 *
 * Scheme names and "BAUDRATE_" are matched without regard to letter case. A NET host may be a
 * name, an IPv4 address, a bare IPv6 address or one in brackets ([::1]:9100); the port number
 * is 1 to 65535. Baud rates: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400.
 * A device path with ",BAUDRATE_<rate>" is a serial line, without it a write-only port.
 *
 * Time limits: a TCP open, name lookup and connect together, gives up after 3 s
 * (ZEMO_IO_NET_UNREACHABLE), however long the system resolver would wait. Reads wait a short
 * time for the first byte (ZEMOIO_READ_TIMEOUT_MS, default 100 ms, or zemo_io_set_read_timeout)
 * and then return whatever has arrived; they never wait to fill the buffer. Answering 0 bytes
 * is a success. A write fails with ZEMO_IO_WRITE_TIMEOUT when the device takes no byte for
 * ZEMOIO_WRITE_TIMEOUT_MS (default 5000 ms). Both variables are read when a port is created.
 *
 * Setting ZEMOIO_TRACE (to anything but "" or "0") writes a trace of every operation to
 * stderr, or to the callback set with zemo_io_set_trace.
 *
 * No operation throws or aborts on bad input: a null pointer or a malformed port string is
 * refused with a code. The operations of one port object may be called from several threads;
 * they run one at a time (a close waits for a read under way to end).
 *
 * USB failures that come from libusb answer -1101 to -1112 (LIBUSB_ERROR_IO to
 * LIBUSB_ERROR_NOT_SUPPORTED, in libusb's order) or -1199 for any other libusb error.
 * A USB printer unplugged while its port is open, through libusb or the usblp device alike:
 * the read or write under way ends at once with -1104 (LIBUSB_ERROR_NO_DEVICE), bytes not yet
 * delivered are lost, the port lets go of the device, and every read and write after it answers
 * -1104 until the port is closed. Opening it again answers ZEMO_IO_USB_NOT_FOUND while the
 * printer is away.
 */
#ifndef ZEMOIO_H
#define ZEMOIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the port library. */
enum {
    ZEMO_IO_OK = 0,
    ZEMO_IO_ERROR = -300,           /* general port error */
    ZEMO_IO_INVALID_SETTING = -301, /* malformed port string (empty, unknown scheme, bad number) */
    ZEMO_IO_NAME_TOO_LONG = -302,   /* port string longer than ZEMO_IO_MAX_PORT_STRING */
    ZEMO_IO_INVALID_HANDLE = -308,  /* null or unknown port object, null argument, negative count */
    ZEMO_IO_NOT_OPEN = -309,        /* operation on a port that is not open */
    ZEMO_IO_ALREADY_OPEN = -310,    /* open on a port that is open */
    ZEMO_IO_OPEN_FAILED = -311,     /* device missing or refused; MEM name not registered */
    ZEMO_IO_GET_ATTRIBUTES = -312,  /* serial device is not a terminal */
    ZEMO_IO_SET_ATTRIBUTES = -313,  /* serial line settings refused */
    ZEMO_IO_WRITE_FAILED = -321,
    ZEMO_IO_WRITE_TIMEOUT = -322,
    ZEMO_IO_READ_FAILED = -331, /* also: the peer closed the connection */
    /* Never returned by zemoio: a read that meets its deadline with nothing has read 0 bytes
     * and succeeds. The printer libraries' read-until calls (PrtReadDataEOF) answer this
     * number when the end byte never comes, and their result-text tables know it. */
    ZEMO_IO_READ_TIMEOUT = -332,
    /* Reserved, never returned: no operation fails for a flush (a serial open discards stale
     * bytes and goes on whatever that answers). Kept so that the number keeps its
     * text in the printer libraries' result-text tables and is never given another meaning. */
    ZEMO_IO_FLUSH_FAILED = -341,
    ZEMO_IO_INVALID_BAUDRATE = -351, /* baud rate missing or not one the line supports */
    ZEMO_IO_NET_UNREACHABLE = -352,  /* host unknown, refused, or connect timed out */
    /* Reserved, never returned: serial lines are opened without flow control, so there is no
     * handshake setting to refuse. Kept for the same reason as ZEMO_IO_FLUSH_FAILED. */
    ZEMO_IO_INVALID_HANDSHAKE = -361,
    ZEMO_IO_INVALID_USB_PATH = -371, /* USB,<x> that is neither <vid>:<pid> nor a path */
    ZEMO_IO_USB_NOT_FOUND = -372,    /* no such printer attached, or no usblp device file */
    ZEMO_IO_USB_BUSY = -373          /* the printer's interface is claimed by another program */
};

#define ZEMO_IO_MAX_PORT_STRING 254

/* Why an open failed, as far as the transport could tell (zemo_io_open_cause). */
enum {
    ZEMO_IO_CAUSE_UNKNOWN = 0,
    ZEMO_IO_CAUSE_REFUSED = 1,        /* the host refused the connection (nothing listens there) */
    ZEMO_IO_CAUSE_HOST_NOT_FOUND = 2, /* the host name does not resolve */
    ZEMO_IO_CAUSE_TIMED_OUT = 3,      /* no answer within the open's time limit */
    ZEMO_IO_CAUSE_NO_DEVICE = 4,      /* no such device or serial port, nothing attached there */
    ZEMO_IO_CAUSE_PERMISSION = 5,     /* this user may not open the device */
    ZEMO_IO_CAUSE_BUSY = 6,           /* another program holds the device */
    ZEMO_IO_CAUSE_NETWORK = 7         /* no route to the host, or the network is down */
};

/*
 * The port object. Transports put their own state after these members; callers use only the
 * function table. Each operation blocks at most for its timeout.
 */
typedef struct zemo_io_port zemo_io_port;
struct zemo_io_port {
    /* Opens the connection. 0, or ZEMO_IO_ALREADY_OPEN / _OPEN_FAILED / _NET_UNREACHABLE / ... */
    int32_t (*open)(zemo_io_port* port);
    /* Closes the connection; closing a closed port answers ZEMO_IO_NOT_OPEN and is harmless. */
    int32_t (*close)(zemo_io_port* port);
    /* Writes count bytes in full or fails; *transferred gets the bytes written. reserved is 0. */
    int32_t (*write)(zemo_io_port* port, const void* data, int32_t reserved, int32_t count,
                     int32_t* transferred);
    /* Reads what arrives, at most size bytes, waiting briefly for the first one. reserved is 0. */
    int32_t (*read)(zemo_io_port* port, void* buffer, int32_t reserved, int32_t size,
                    int32_t* transferred);
    /* As read; used by callers that read up to an end marker in several attempts. */
    int32_t (*read_eof)(zemo_io_port* port, void* buffer, int32_t reserved, int32_t size,
                        int32_t* transferred);
};

/*
 * Parses port_string and creates a closed port object in *port. On failure *port is set to
 * null (when port is not null) and the code says why: ZEMO_IO_INVALID_HANDLE for null
 * arguments, ZEMO_IO_INVALID_SETTING for a malformed string, ZEMO_IO_NAME_TOO_LONG,
 * ZEMO_IO_INVALID_BAUDRATE for a serial string without a supported rate.
 * The caller owns the object and frees it with zemo_io_port_destroy.
 */
int32_t zemo_io_port_creator(void** port, const char* port_string);

/* Closes the port if open and frees it. Null, or a pointer that is not a live port (one
 * destroyed already), is refused with ZEMO_IO_INVALID_HANDLE and nothing is freed. */
int32_t zemo_io_port_destroy(void* port);

/* First-byte wait of reads on this port, in milliseconds (0 = do not wait, at most 600000);
 * takes effect from the next read. ZEMO_IO_INVALID_SETTING for a value out of range,
 * ZEMO_IO_INVALID_HANDLE for a null or unknown port. */
int32_t zemo_io_set_read_timeout(void* port, int32_t milliseconds);

/*
 * Reads with a deadline: collects what arrives into buffer until size bytes have come, or (when
 * end_byte is 0 to 255) a byte equal to end_byte has come, or wait_ms milliseconds on a
 * monotonic clock have passed since the call, whichever is first. It is the answer-driven form
 * of "pause, then read": a quick peer ends the wait at once, a slow or silent one at the same
 * moment the pause would have ended. Bytes that came in the same chunk as the end byte are
 * stored too (*transferred counts them); nothing beyond size is taken.
 *
 * 0 when the wait ended, complete or not; *transferred says how much came (0 is a success).
 * A failure (ZEMO_IO_READ_FAILED for a connection that ended, ZEMO_IO_NOT_OPEN, a USB code)
 * ends the wait at once, with *transferred holding the bytes that came before it.
 * ZEMO_IO_INVALID_HANDLE for a null or unknown port, a null buffer with size > 0, a null
 * transferred, a negative size; ZEMO_IO_INVALID_SETTING for wait_ms outside 0 to 600000 or
 * end_byte outside -1 to 255. A write-only port (LPT) answers nothing and returns at the
 * deadline, as the pause would have. The port's first-byte wait (zemo_io_set_read_timeout)
 * plays no part here. Blocks up to wait_ms; TCP, serial, usblp and parallel ports wait in
 * poll(), libusb ports in the transfer's timeout, MEM ports on a condition variable.
 */
int32_t zemo_io_read_until(void* port, void* buffer, int32_t size, int32_t wait_ms,
                           int32_t end_byte, int32_t* transferred);

/*
 * Reads away whatever is waiting on the input now, without waiting for more: a late reply to an
 * earlier request, or noise, that must not be taken as the answer to the next one. Callers do
 * this before each request. *discarded (may be null) gets the number of bytes dropped. At most
 * 1 MiB is dropped per call, so a peer that never stops sending cannot hold the caller.
 * 0, or the read's failure code (a connection that ended, ZEMO_IO_NOT_OPEN, a USB code);
 * ZEMO_IO_INVALID_HANDLE for a null or unknown port. A write-only port answers 0 at once. On a
 * libusb port the check costs one transfer of the shortest time libusb waits (1 ms).
 */
int32_t zemo_io_discard_input(void* port, int32_t* discarded);

/*
 * The cause of the last open of a port created from port_string (the same text as given to
 * zemo_io_port_creator) when that open failed, from any thread and whichever library made the
 * port; ZEMO_IO_CAUSE_UNKNOWN when the last open succeeded, none was made, or the transport could
 * not tell. The result codes stay as they are; this only puts words to them.
 */
int32_t zemo_io_open_cause(const char* port_string);

/* Trace sink; null restores stderr. Tracing starts on when ZEMOIO_TRACE is set; this call
 * switches it on (enabled != 0) or off. The callback runs under a lock, one line at a time. */
typedef void (*zemo_io_trace_callback)(const char* line, void* context);
void zemo_io_set_trace(zemo_io_trace_callback callback, void* context, int enabled);

/*
 * In-process peers for MEM,<name> ports: tests and an embedded virtual printer register a
 * peer, and every write on a MEM port opened on that name is handed to received(). The peer
 * answers by calling zemo_io_mem_push, at once or later from any thread; reads on the port
 * take pushed bytes in order. Callbacks run on the thread of the port operation.
 *
 * Each name has one queue of pushed bytes. Opening a port on the name starts a fresh
 * connection: bytes left from before and an earlier drop are forgotten. Callbacks may push,
 * drop or unregister, but must not call operations of the port that is calling them. Once
 * zemo_io_mem_unregister has returned, the peer is never called again.
 */
typedef struct zemo_io_mem_peer {
    void* context;
    void (*opened)(void* context); /* may be null */
    void (*closed)(void* context); /* may be null */
    void (*received)(void* context, const uint8_t* data, int32_t count);
} zemo_io_mem_peer;

/* Registers (or replaces) the peer under name; the table is copied. Ports open on a replaced
 * peer go on with the new one. 0, ZEMO_IO_INVALID_SETTING for an empty or too long name,
 * ZEMO_IO_INVALID_HANDLE for a null name, peer or received callback. */
int32_t zemo_io_mem_register(const char* name, const zemo_io_mem_peer* peer);
/* Removes the peer; open ports on it then fail their writes and reads with ZEMO_IO_*_FAILED,
 * and a read waiting on it ends at once. Waits for a callback under way on another thread.
 * ZEMO_IO_INVALID_SETTING when the name is not registered. */
int32_t zemo_io_mem_unregister(const char* name);
/* Queues bytes for the ports open on name to read, waking a waiting read.
 * ZEMO_IO_INVALID_SETTING when the name is not registered. */
int32_t zemo_io_mem_push(const char* name, const void* data, int32_t count);
/* Makes the reads on name fail with ZEMO_IO_READ_FAILED until a port opens on it again, as a
 * dropped connection; bytes queued and not yet read are lost. A waiting read ends at once. */
int32_t zemo_io_mem_drop(const char* name);

/* Serial ports in enumeration order (the order COMn counts in), as device paths separated by
 * '\n' into buffer, terminated by a zero byte. Answers the number of ports, or a negative code:
 * ZEMO_IO_INVALID_HANDLE for a null buffer or a size below 1, ZEMO_IO_ERROR when enumeration
 * fails or the list does not fit (the buffer then holds an empty string: a cut list would
 * renumber the COMn names). */
int32_t zemo_io_list_serial_ports(char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
