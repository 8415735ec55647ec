/*
 * Rendek: printer control library for CPCL label printers.
 *
 * A printer object is created for a model name, a port is opened on it from a port string
 * (below), and bytes are written and read through it. The CPCL_* family composes a CPCL label
 * job on an open printer object, writing every command to the printer as soon as it is added.
 *
 * Life of a handle: every handle, from PrtPrinterCreatorA, PrtPrinterCreatorW or
 * PrtPrinterCreatorS alike, is freed with PrtPrinterDestroy, once, and never used after that.
 * Create -> open -> writes, reads, CPCL_* commands -> close -> destroy; open may be repeated
 * and destroy may follow open directly (it releases the port). A handle that is null, was
 * never handed out by this library or has been destroyed is "invalid": every operation
 * answers -6 for it and touches nothing (a destroyed handle's memory may later serve another
 * printer object, so holding on to one is still a fault of the caller).
 *
 * Results: every operation returns a 32-bit result code, 0 for success, with three
 * exceptions: PrtPrinterCreatorS returns the new handle (null on failure), PrtSetPauseFunction
 * returns nothing, and the CPCL_* calls may return a positive errno value: CPCL_AddImageA /
 * CPCL_AddImageW when the picture file cannot be read or is not a picture (ENOENT, EINVAL, ...;
 * see there), and every CPCL_* call while such a value is the latched error (see the CPCL
 * section). Every other failure is a negative code. PrtFormatErrorA /
 * PrtFormatErrorW turn any code, positive ones included, into a text; no operation throws,
 * aborts or reads through a null pointer. -1 always means "an argument is wrong"; each function
 * says which. Codes from -300 downward come from the port library and are passed through
 * unchanged.
 *
 * Port strings (scheme names and "BAUDRATE_" in any letter case; at most 254 bytes):
 *   NET,<host>[:<port>]              TCP, port 9100 when none is given; host a name, an IPv4
 *                                    address, an IPv6 address bare or in brackets ([::1]:9100)
 *   COM<n>,BAUDRATE_<rate>           the n-th serial port in the system's enumeration, 8N1, no
 *                                    flow control; rates 1200 to 230400
 *   <device path>,BAUDRATE_<rate>    a serial device named directly (/dev/ttyUSB0,BAUDRATE_9600)
 *   LPT<n>, <device path>            a parallel or other write-only port (LPT1 is /dev/lp0);
 *                                    reads answer 0 bytes
 *   USB                              the first USB printer-class device
 *   USB,<vid>:<pid>                  one USB printer by its hexadecimal ids (USB,0483:5740)
 *   USB,/dev/usb/lp<n>               a USB printer through the kernel's usblp device
 *   MEM,<name>                       an in-process peer of the port library (tests)
 * Time limits: opening a NET port, name lookup and connect together, gives up after 3 s
 * (-352). A read waits a short time for the first byte (ZEMOIO_READ_TIMEOUT_MS, default
 * 100 ms) and then returns what has arrived; a write that makes no progress for
 * ZEMOIO_WRITE_TIMEOUT_MS (default 5000 ms) fails with -322. ZEMOIO_TRACE=1 traces every port
 * operation to stderr.
 * Port codes: -301 malformed port string, -302 too long, -311 open failed (device missing or
 * refused), -312 / -313 serial line settings refused, -321 write failed, -322 write timed out,
 * -331 read failed (also: the peer closed the connection), -351 baud rate missing or not
 * supported, -352 network printer unreachable (unknown host, refused, timed out), -371 USB
 * selector neither ids nor a path, -372 USB printer not found, -373 USB printer busy,
 * -1101 to -1112 and -1199 other USB failures (libusb's errors in its order).
 *
 * Text parameters of the A forms (and the plain CPCL_AddText) are in the system's ANSI code
 * page: TAGSMITH_ANSI_CODEPAGE when it holds a code page number ("936"), else the one of the
 * system locale (the first of LC_ALL, LC_CTYPE, LANG that is set: Simplified Chinese 936,
 * Traditional Chinese 950, Japanese 932, Russian 1251, every other 1252). The W forms take
 * UTF-16 and convert to it; a character the code page lacks becomes "?", as on Windows.
 *
 * Threads: no locks are taken. Use one printer object from one thread at a time; the CPCL_*
 * family shares one process-wide latched error (see below), so serialise all CPCL_* calls.
 */
#ifndef RENDEK_H
#define RENDEK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define RENDEK_API __attribute__((visibility("default")))
#else
#define RENDEK_API
#endif

/* Result codes produced by Rendek itself. */
enum {
    RENDEK_OK = 0,
    RENDEK_PARAMETER_ERROR = -1,  /* an argument is out of range or null */
    RENDEK_BUFFER_TOO_SMALL = -2, /* the text or command does not fit */
    RENDEK_MODEL_TYPE_ERROR = -3, /* the model does not speak CPCL */
    RENDEK_INVALID_HANDLE = -6,   /* null or dead printer handle */
    RENDEK_UNKNOWN_MODEL = -8,    /* model name not in the model table */
    RENDEK_OUT_OF_MEMORY = -9,
    RENDEK_PORT_NOT_OPEN = -309,
    RENDEK_READ_TIMEOUT = -332 /* the end byte did not arrive */
};

/* ---- Printer object and port ---------------------------------------------------------- */

/*
 * Creates a printer object for a model name (exact, case-sensitive; "unknown" is the generic
 * model that accepts every command set). *printer is set to null first and receives the handle
 * on success; free it with PrtPrinterDestroy. -1: printer (the out pointer) is null. -8:
 * unknown or null model name. -9: out of memory.
 */
RENDEK_API int32_t PrtPrinterCreatorA(void** printer, const char* model);
/* As PrtPrinterCreatorA with a UTF-16 name; -1 when printer is null; -8 also when the name is
 * null or needs more than 31 bytes in the ANSI code page. */
RENDEK_API int32_t PrtPrinterCreatorW(void** printer, const char16_t* model);
/* Returns the new handle, or null for an unknown or null model name or when memory runs out.
 * The handle is freed with PrtPrinterDestroy like any other. */
RENDEK_API void* PrtPrinterCreatorS(const char* model);
/* Frees the printer object and its port object (the port library closes an open port). The
 * handle is invalid from then on: a second destroy answers -6 and frees nothing. */
RENDEK_API int32_t PrtPrinterDestroy(void* printer);

/*
 * Opens a port from a port string (forms above). A port object already held is destroyed
 * first. -1: port is null. Otherwise the port library's code is returned unchanged: -301
 * malformed string, -311 open failed, -351 invalid baud rate, -352 network printer
 * unreachable, -372 USB device not found, ... After a failure the port is not open.
 */
RENDEK_API int32_t PrtPortOpenA(void* printer, const char* port);
/* As PrtPortOpenA with a UTF-16 port string; -1 when it is null or needs more than 255 bytes
 * (its terminator included) in the ANSI code page. */
RENDEK_API int32_t PrtPortOpenW(void* printer, const char16_t* port);
/* Closes the port. -309 when it is not open (also on a second close). */
RENDEK_API int32_t PrtPortClose(void* printer);

/* Writes count bytes in one write of the port. -1: count below 0, or data null with count
 * above 0. -309 port not open; port codes on failure. */
RENDEK_API int32_t PrtWriteData(void* printer, const void* data, int32_t count);
/*
 * Reads what arrives, at most size bytes; *received gets the count (0 is a success; it is set
 * to 0 first whenever received is not null). The port waits briefly for the first byte. -1:
 * size below 0, buffer null with size above 0, or received null. -309 port not open; port
 * codes on failure.
 */
RENDEK_API int32_t PrtReadData(void* printer, void* buffer, int32_t size, int32_t* received);
/*
 * Reads until the end byte has been stored, into buffer from index start on (capacity
 * size - start). With begin non-zero, bytes are skipped until the begin byte arrives (it is
 * not stored). At most 11 read attempts are made, each one that does not complete followed
 * by a 20 ms pause. *stored gets the bytes stored, the end byte included. 0 when the end byte
 * was stored; -332 when it never came; the port's code at once when a read fails. When the
 * capacity fills before the end byte, the read stops there and the result is -2 (also for a
 * capacity of 0). -1 for a null buffer or stored pointer, or start outside 0..size. -9 when
 * memory for the receive area runs out.
 */
RENDEK_API int32_t PrtReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                                  uint8_t begin, uint8_t end, int32_t* stored);
/*
 * Answer-driven reads, for a reply that follows a request: one wait of at most wait_ms
 * (monotonic clock, 0 to 600000) that ends as soon as the reply is there, where the fixed
 * pauses of PrtReadData and PrtReadDataEOF are always waited out. PrtReadDataWithin collects up
 * to size bytes: 0 with *received what came by the deadline (fewer than size is not an error),
 * or the port's code when a read fails. PrtReadDataEOFWithin stores as PrtReadDataEOF does and
 * ends when the end byte is stored: 0; -332 when it has not come by the deadline; the port's
 * code; -2 when the capacity fills first. -1 for a negative wait_ms or bad pointers.
 */
RENDEK_API int32_t PrtReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                     int32_t* received);
RENDEK_API int32_t PrtReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                        uint8_t begin, uint8_t end, int32_t wait_ms,
                                        int32_t* stored);
/*
 * Reads away whatever waits on the input now (a late reply to an earlier request, noise),
 * without waiting, so that it is not taken for the answer to the next request; call it before
 * each request. *discarded (may be null) gets the bytes dropped. 0; -6 invalid printer; -309
 * port not open; the port's code when the read fails.
 */
RENDEK_API int32_t PrtDiscardInput(void* printer, int32_t* discarded);

/*
 * Writes the text of a result code at buffer + offset, zeroing the buffer from offset to its
 * end first. language: 4 Chinese, any other value English; 0 with a code of 0 or below takes
 * the language of the user's locale (LC_ALL, LC_MESSAGES, LANG: "zh..." is Chinese). Codes
 * not in the table get the text for an unknown error. Codes above 0 are system errors (errno
 * values, the C library's text). The A form writes GBK (a few English texts hold a full-width
 * colon), the W form UTF-16. 0 on success; -2 when the text and its terminator do not fit
 * (the area stays zeroed); -1 for a null buffer, a size below 0 or an offset outside 0..size
 * (nothing is written then); -9 when memory runs out.
 * For PrtFormatErrorW, offset and size count bytes.
 */
RENDEK_API int32_t PrtFormatErrorA(int32_t code, int32_t language, char* buffer, int32_t offset,
                                   int32_t size);
RENDEK_API int32_t PrtFormatErrorW(int32_t code, int32_t language, char16_t* buffer,
                                   int32_t offset, int32_t size);

/*
 * Replaces the pause between the read attempts of PrtReadDataEOF (20 ms each); null restores
 * the real sleep. For tests and hosts that must not block; process-wide, not thread-safe
 * against reads in progress.
 */
RENDEK_API void PrtSetPauseFunction(void (*pause)(int32_t milliseconds));

/* ---- CPCL command builder --------------------------------------------------------------- */
/* CPCL_SECTION_BEGIN */
/*
 * Every CPCL_* call formats one CPCL command (shown below with printf conventions; "\r\n" is
 * the bytes 0D 0A), appends it to the printer object's command buffer and writes the buffer to
 * the port at once. A job is streamed command by command: CPCL_AddLabel opens it, content and
 * settings follow, CPCL_Print (or CPCL_NextLabelPos, CPCL_Abort) ends it. Parameters are
 * 32-bit integers; "vertical" and "enable" count as true when non-zero. Texts of the A forms
 * and of CPCL_AddText are in the ANSI code page and are copied unchanged into the command; the
 * W forms convert UTF-16 to it first.
 *
 * Common sequence and result codes of every operation:
 *   -6    invalid handle;  -309  port not open. Neither is latched (see below).
 *   then the latched error, when non-zero, is returned at once and nothing else happens;
 *   -9    the command buffer (256 bytes at first, grown by 128 bytes whenever fewer than 32
 *         are free) could not grow;
 *   -3    the printer's model does not speak CPCL (command-set flag 0x40 of its model row);
 *   -1    an argument is out of the range given below, or a text / data pointer is null;
 *   -2    the command does not fit in the free space of the buffer; nothing is appended;
 *   otherwise the command is appended and the whole buffer is written to the port in one
 *   write: 0, or the port library's code (-300 downward; -321 write failed, ...). After a
 *   failed write the unsent bytes stay in the buffer and go out with the next command that is
 *   allowed to run.
 *
 * The latched error: ONE process-wide result word, 0 when the library is loaded. Every
 * command stores its result in it; while it is non-zero, every CPCL_* call on ANY printer
 * object returns it without doing anything (after the -6 / -309 checks). Only CPCL_AddImageA
 * replaces it (with the result of its path conversion, normally 0), so after a failure call
 * CPCL_AddImageA, or restart the process, to compose again. Because of this word, serialise
 * all CPCL_* calls of a process.
 *
 * The W forms latch -1 for a null text, -9 when memory runs out and -2 when the converted text
 * needs more than 2 x (UTF-16 units) + 1 bytes. A character the ANSI code page lacks is sent
 * as "?" and latches nothing.
 */

/* "! <offset> 200 200 <height> <quantity>\r\n": starts a label (200 dpi both ways). */
RENDEK_API int32_t CPCL_AddLabel(void* printer, int32_t offset, int32_t height, int32_t quantity);
/* "LEFT\r\n" (0), "CENTER\r\n" (1) or "RIGHT\r\n" (2); alignment 0..2. */
RENDEK_API int32_t CPCL_AddAlign(void* printer, int32_t alignment);
/*
 * "<command> <font> <size> <x> <y> <text>\r\n" with command "TEXT" (rotation 0), "TEXT90" (1),
 * "TEXT180" (2), "TEXT270" (3), "TEXT" (any other rotation). font 0, 1, 3, 4, 5, 8 or 55;
 * size 0..7. CPCL_AddText takes an ANSI text, CPCL_AddTextW a UTF-16 one.
 */
RENDEK_API int32_t CPCL_AddText(void* printer, int32_t rotation, int32_t font, int32_t size,
                                int32_t x, int32_t y, const char* text);
RENDEK_API int32_t CPCL_AddTextW(void* printer, int32_t rotation, int32_t font, int32_t size,
                                 int32_t x, int32_t y, const char16_t* text);
/*
 * "BARCODE <type> <width> <ratio> <height> <x> <y> <data>\r\n" ("VBARCODE" when vertical).
 * type 0..41 names, in order: 128 128A 128B 128C 128E 39 39C 93 CODABAR CODABAR16 EAN13
 * EAN132 EAN135 EAN8 EAN82 EAN85 F39 F39C FIM I2OF5 I2OF5C I2OF5G INDUST2OF5 INDUST2OF5C MSI
 * MSI10 MSI1010 MSI1110 NW7 NW7HEX PLESSEY PLUS2 PLUS5 POSTNET UCCEAN128 UCCEAN128E UPCA UPCA2
 * UPCA5 UPCE UPCE2 UPCE5. ratio 0..4 or 20..30. width and height are not checked.
 */
RENDEK_API int32_t CPCL_AddBarCodeA(void* printer, int32_t vertical, int32_t type, int32_t width,
                                    int32_t ratio, int32_t height, int32_t x, int32_t y,
                                    const char* data);
RENDEK_API int32_t CPCL_AddBarCodeW(void* printer, int32_t vertical, int32_t type, int32_t width,
                                    int32_t ratio, int32_t height, int32_t x, int32_t y,
                                    const char16_t* data);
/* "BARCODE-TEXT <font> <size> <offset>\r\n" when enable, else "BARCODE-TEXT OFF\r\n". */
RENDEK_API int32_t CPCL_AddBarCodeText(void* printer, int32_t enable, int32_t font, int32_t size,
                                       int32_t offset);
/*
 * "B QR <x> <y> M <model> U <unit> \r\n<level>,<data>\r\nENDQR\r\n" ("VB QR" when vertical),
 * level letter L (0), M (1), Q (2), H (3 and any other value). model 1 or 2.
 */
RENDEK_API int32_t CPCL_AddQRCodeA(void* printer, int32_t vertical, int32_t x, int32_t y,
                                   int32_t model, int32_t unit, int32_t level, const char* data);
RENDEK_API int32_t CPCL_AddQRCodeW(void* printer, int32_t vertical, int32_t x, int32_t y,
                                   int32_t model, int32_t unit, int32_t level,
                                   const char16_t* data);
/*
 * "BARCODE PDF-417 <x> <y> XD <module width> YD <module height> C <columns> R <rows>
 * S <security> B0\r\n<data>\r\nENDPDF\r\n" (one line up to B0; "VBARCODE ..." when vertical).
 * columns 1..30, rows 0..90, security 0..8.
 */
RENDEK_API int32_t CPCL_AddPDF417A(void* printer, int32_t vertical, int32_t x, int32_t y,
                                   int32_t moduleWidth, int32_t moduleHeight, int32_t columns,
                                   int32_t rows, int32_t security, const char* data);
RENDEK_API int32_t CPCL_AddPDF417W(void* printer, int32_t vertical, int32_t x, int32_t y,
                                   int32_t moduleWidth, int32_t moduleHeight, int32_t columns,
                                   int32_t rows, int32_t security, const char16_t* data);
/* "BOX <x0> <y0> <x1> <y1> <line width>\r\n"; no range checks. */
RENDEK_API int32_t CPCL_AddBox(void* printer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               int32_t lineWidth);
/* "LINE <x0> <y0> <x1> <y1> <line width>\r\n"; no range checks. */
RENDEK_API int32_t CPCL_AddLine(void* printer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t lineWidth);
/* "SETMAG <width factor> <height factor>\r\n"; width 0..16, height 0..127. */
RENDEK_API int32_t CPCL_SetFontSize(void* printer, int32_t widthFactor, int32_t heightFactor);
/* "CONTRAST <contrast>\r\n"; 0..3. */
RENDEK_API int32_t CPCL_SetDensity(void* printer, int32_t contrast);
/* "SPEED <speed>\r\n"; 0..5. */
RENDEK_API int32_t CPCL_SetSpeed(void* printer, int32_t speed);
/* "SETSP <spacing>\r\n"; 0..999. */
RENDEK_API int32_t CPCL_SetTextSpacing(void* printer, int32_t spacing);
/* "LMARGIN <margin>\r\n"; 0..999. */
RENDEK_API int32_t CPCL_SetLeftMargin(void* printer, int32_t margin);
/* "SETBOLD <boldness>\r\n"; 0..5. */
RENDEK_API int32_t CPCL_SetTextBold(void* printer, int32_t boldness);
/* "UNDERLINE ON\r\n" when on, else "UNDERLINE OFF\r\n". */
RENDEK_API int32_t CPCL_SetTextUnderline(void* printer, int32_t on);
/* "ABORT\r\n". */
RENDEK_API int32_t CPCL_Abort(void* printer);
/* "PRINT\r\n". */
RENDEK_API int32_t CPCL_Print(void* printer);
/* "FORM\r\n". */
RENDEK_API int32_t CPCL_NextLabelPos(void* printer);
/* "PREFEED <length>\r\n"; -4000..4000. */
RENDEK_API int32_t CPCL_PreFeed(void* printer, int32_t length);
/* "POSTFEED <length>\r\n"; -4000..4000. */
RENDEK_API int32_t CPCL_PostFeed(void* printer, int32_t length);
/*
 * "COMPRESSED-GRAPHICS <width> <height> <x> <y> " ("VCOMPRESSED-GRAPHICS ..." when vertical)
 * followed by exactly width x height bytes of data, unchanged, and no line end. width counts
 * bytes per row (8 dots each, most significant bit leftmost; 0 = dark dot, 1 = light dot),
 * 0..999; height >= 0; data may be null only when there are no bytes. The buffer first grows
 * by width x height + 32 bytes (rounded up to 128) when fewer are free; -9 when it cannot
 * (also when the job would pass 2 GiB).
 */
RENDEK_API int32_t CPCL_AddImageData(void* printer, int32_t vertical, int32_t widthBytes,
                                     int32_t height, int32_t x, int32_t y, const uint8_t* data);
/*
 * Prints a picture file (BMP, GIF, JPEG, PNG or TIFF; for GIF the first image) at x, y as
 * CPCL_AddImageData does, with width (picture width + 7) / 8 bytes and one row per picture
 * row. One-bit pictures are copied dot for dot (palette entry 1 with blue 255 counts as white);
 * all others become grey ((29891 R + 58661 G + 11448 B) / 100000, truncated: a neutral colour
 * keeps its level) and then black and white by Floyd-Steinberg error diffusion with a
 * threshold of 128 (128 and below is dark).
 * Results besides those above:
 *   ENOENT (2), EACCES (13), EISDIR (21), EIO (5), ... the file cannot be read;
 *   EINVAL (22)  not a picture of these formats, or corrupt or truncated (RLE-compressed BMPs
 *                are not supported);
 *   EILSEQ (84)  the UTF-16 path holds a lone surrogate;
 *   -1           the path is null, or the picture is 7993 dots wide or more (width 1000
 *                bytes or more);
 *   -9           the picture has more than 67,108,864 dots or its file more than 256 MiB, or
 *                memory runs out.
 * Every one of them is latched. CPCL_AddImageW takes a UTF-16 path. CPCL_AddImageA takes an
 * ANSI path of at most 259 characters and first REPLACES the latched error with the result of
 * converting it (0; -1 null path; ENAMETOOLONG (36) too long; -9 out of memory; bytes that are
 * not a character of the code page become U+FFFD, so such a file is not found), which is how a
 * caller clears an earlier failure.
 */
RENDEK_API int32_t CPCL_AddImageW(void* printer, int32_t vertical, int32_t x, int32_t y,
                                  const char16_t* path);
RENDEK_API int32_t CPCL_AddImageA(void* printer, int32_t vertical, int32_t x, int32_t y,
                                  const char* path);
/* CPCL_SECTION_END */

#ifdef __cplusplus
}
#endif

#endif
