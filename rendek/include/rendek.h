/*
 * Rendek: printer control library for CPCL label printers.
 *
 * A printer object is created for a model name, a port is opened on it from a port string
 * (see zemoio.h for the forms: "NET,192.168.1.50", "COM1,BAUDRATE_9600", "USB", "LPT1" ...),
 * and bytes are written and read through it. The CPCL_* family composes a CPCL label job on
 * an open printer object, writing every command to the printer as soon as it is added.
 *
 * Every operation returns a 32-bit result code: 0 for success, a negative code otherwise
 * (PrtFormatErrorA / PrtFormatErrorW turn any code into a text). Codes from -300 downward come
 * from the port library and are passed through unchanged. A handle is "invalid" when it is
 * null or does not point to a live printer object; every operation answers -6 for it.
 *
 * Text parameters of the A forms (and the plain CPCL_AddText) are in the ANSI code page: the
 * PRINTER_ANSI_CODEPAGE environment setting (an iconv name such as "CP936"), else the one of
 * the locale's language (zh_CN CP936, zh_TW CP950, ja CP932, ru CP1251, others CP1252). The W
 * forms take UTF-16 and convert to it.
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
    RENDEK_PARAMETER_ERROR = -1,     /* an argument is out of range or null */
    RENDEK_BUFFER_TOO_SMALL = -2,    /* the text or command does not fit */
    RENDEK_MODEL_TYPE_ERROR = -3,    /* the model does not speak CPCL */
    RENDEK_INVALID_HANDLE = -6,      /* null or dead printer handle */
    RENDEK_UNKNOWN_MODEL = -8,       /* model name not in the model table */
    RENDEK_OUT_OF_MEMORY = -9,
    RENDEK_PORT_NOT_OPEN = -309,
    RENDEK_READ_TIMEOUT = -332       /* the end byte did not arrive */
};

/* ---- Printer object and port ---------------------------------------------------------- */

/*
 * Creates a printer object for a model name (exact, case-sensitive; "unknown" is the generic
 * model that accepts every command set). *printer is set to null first and receives the handle
 * on success. -1: printer is null. -8: unknown model. -9: out of memory.
 */
RENDEK_API int32_t PrtPrinterCreatorA(void** printer, const char* model);
/* As PrtPrinterCreatorA with a UTF-16 name; -8 also when the name needs more than 31 bytes in
 * the ANSI code page or cannot be converted. */
RENDEK_API int32_t PrtPrinterCreatorW(void** printer, const char16_t* model);
/* Returns the new handle, or null for an unknown model or when memory runs out. */
RENDEK_API void* PrtPrinterCreatorS(const char* model);
/* Frees the printer object and its port object (no close is sent first). -6 invalid handle. */
RENDEK_API int32_t PrtPrinterDestroy(void* printer);

/*
 * Opens a port from a port string. A port object already held is destroyed first. The port
 * library's code is returned unchanged: -301 malformed string, -311 open failed, -351 invalid
 * baud rate, -352 network printer unreachable, -372 USB device not found, ...
 */
RENDEK_API int32_t PrtPortOpenA(void* printer, const char* port);
/* As PrtPortOpenA with a UTF-16 port string; -1 when it cannot be converted or needs more
 * than 255 bytes. */
RENDEK_API int32_t PrtPortOpenW(void* printer, const char16_t* port);
/* Closes the port. -309 when it is not open (also on a second close). */
RENDEK_API int32_t PrtPortClose(void* printer);

/* Writes count bytes in one write of the port. -309 port not open; port codes on failure. */
RENDEK_API int32_t PrtWriteData(void* printer, const void* data, int32_t count);
/*
 * Reads what arrives, at most size bytes; *received gets the count (0 is a success). The port
 * waits briefly for the first byte. -309 port not open; port codes on failure.
 */
RENDEK_API int32_t PrtReadData(void* printer, void* buffer, int32_t size, int32_t* received);
/*
 * Reads until the end byte has been stored, into buffer from index start on (capacity
 * size - start). With begin non-zero, bytes are skipped until the begin byte arrives (it is
 * not stored). At most 11 read attempts are made, each one that does not complete followed
 * by a 20 ms pause. *stored gets the bytes stored, the end byte included. 0 when the end byte
 * was stored; -332 when it never came; the port's code at once when a read fails. When the
 * capacity fills before the end byte, the read stops there and the result is -2. -1 for a
 * null buffer or stored pointer, or start outside 0..size.
 */
RENDEK_API int32_t PrtReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                                  uint8_t begin, uint8_t end, int32_t* stored);

/*
 * Writes the text of a result code at buffer + offset, zeroing the buffer from offset to its
 * end first. language: 4 Chinese, any other value English; 0 with a code of 0 or below takes
 * the language of the user's locale (LC_ALL, LC_MESSAGES, LANG: "zh..." is Chinese). Codes
 * not in the table get the text for an unknown error. Codes above 0 are system errors (errno
 * values, the C library's text). The A form writes GBK (a few English texts hold a full-width
 * colon), the W form UTF-16. 0 on success; -2 when the text and its terminator do not fit
 * (the area stays zeroed); -1 for a null buffer or an offset outside 0..size.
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
/* CPCL_SECTION_END */

#ifdef __cplusplus
}
#endif

#endif
