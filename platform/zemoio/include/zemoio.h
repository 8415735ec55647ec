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
 * Reads wait a short time for the first byte (ZEMOIO_READ_TIMEOUT_MS, default 100 ms) and
 * then return whatever has arrived; they never wait to fill the buffer. Answering 0 bytes is a
 * success. Setting ZEMOIO_TRACE=1 in the environment writes a trace of every operation to
 * stderr, or to the callback set with zemo_io_set_trace.
 *
 * No operation throws or aborts on bad input: a null pointer or a malformed port string is
 * refused with a code.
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
    ZEMO_IO_ERROR = -300,               /* general port error */
    ZEMO_IO_INVALID_SETTING = -301,     /* malformed port string (empty, unknown scheme, bad number) */
    ZEMO_IO_NAME_TOO_LONG = -302,       /* port string longer than ZEMO_IO_MAX_PORT_STRING */
    ZEMO_IO_INVALID_HANDLE = -308,      /* null port object or null argument */
    ZEMO_IO_NOT_OPEN = -309,            /* operation on a port that is not open */
    ZEMO_IO_ALREADY_OPEN = -310,        /* open on a port that is open */
    ZEMO_IO_OPEN_FAILED = -311,         /* device missing or refused */
    ZEMO_IO_GET_ATTRIBUTES = -312,
    ZEMO_IO_SET_ATTRIBUTES = -313,      /* serial line settings refused */
    ZEMO_IO_WRITE_FAILED = -321,
    ZEMO_IO_WRITE_TIMEOUT = -322,
    ZEMO_IO_READ_FAILED = -331,         /* also: the peer closed the connection */
    ZEMO_IO_READ_TIMEOUT = -332,
    ZEMO_IO_FLUSH_FAILED = -341,
    ZEMO_IO_INVALID_BAUDRATE = -351,    /* baud rate missing or not one the line supports */
    ZEMO_IO_NET_UNREACHABLE = -352,     /* host unknown, refused, or connect timed out */
    ZEMO_IO_INVALID_HANDSHAKE = -361,
    ZEMO_IO_INVALID_USB_PATH = -371,
    ZEMO_IO_USB_NOT_FOUND = -372,
    ZEMO_IO_USB_BUSY = -373
};

#define ZEMO_IO_MAX_PORT_STRING 254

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

/* Closes the port if open and frees it. Null is accepted and answers ZEMO_IO_INVALID_HANDLE. */
int32_t zemo_io_port_destroy(void* port);

/* First-byte wait of reads on this port, in milliseconds (0 = do not wait). */
int32_t zemo_io_set_read_timeout(void* port, int32_t milliseconds);

/* Trace sink; null restores stderr. Tracing is on when ZEMOIO_TRACE is set or after enabling. */
typedef void (*zemo_io_trace_callback)(const char* line, void* context);
void zemo_io_set_trace(zemo_io_trace_callback callback, void* context, int enabled);

/*
 * In-process peers for MEM,<name> ports: tests and an embedded virtual printer register a
 * peer, and every write on a MEM port opened on that name is handed to received(). The peer
 * answers by calling zemo_io_mem_push, at once or later from any thread; reads on the port
 * take pushed bytes in order. Callbacks run on the thread of the port operation.
 */
typedef struct zemo_io_mem_peer {
    void* context;
    void (*opened)(void* context);                                    /* may be null */
    void (*closed)(void* context);                                    /* may be null */
    void (*received)(void* context, const uint8_t* data, int32_t count);
} zemo_io_mem_peer;

/* Registers (or replaces) the peer under name. 0, or ZEMO_IO_INVALID_SETTING for a bad name. */
int32_t zemo_io_mem_register(const char* name, const zemo_io_mem_peer* peer);
/* Removes the peer; open ports on it then fail their writes and reads with ZEMO_IO_*_FAILED. */
int32_t zemo_io_mem_unregister(const char* name);
/* Queues bytes for the ports open on name to read. */
int32_t zemo_io_mem_push(const char* name, const void* data, int32_t count);
/* Makes the next reads on name fail with ZEMO_IO_READ_FAILED, as a dropped connection. */
int32_t zemo_io_mem_drop(const char* name);

/* Serial ports in enumeration order (the order COMn counts in), as device paths separated by
 * '\n' into buffer. Answers the number of ports, or a negative code. */
int32_t zemo_io_list_serial_ports(char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
