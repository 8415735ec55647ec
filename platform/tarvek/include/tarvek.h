/*
 * Tarvek: printer control library for TSPL label printers.
 *
 * The same printer-object interface as the CPCL library: create a printer object for a model
 * name, open a port from a port string (forms in zemoio.h: "NET,192.168.1.50",
 * "COM1,BAUDRATE_9600", "USB", "LPT1" ...), write and read bytes, close. Any non-empty model
 * name is accepted. Every operation returns 0 on success or a negative code; codes from -300
 * downward come from the port library unchanged. A null handle, or one that does not point to
 * a live printer object, gives -6.
 *
 * Text parameters of the A forms are in the system's ANSI code page: TAGSMITH_ANSI_CODEPAGE
 * when it holds a code page number ("936"), else the one of the system locale (LC_ALL, LC_CTYPE,
 * LANG: Simplified Chinese 936, Traditional Chinese 950, Japanese 932, Russian 1251, others
 * 1252). The W forms take UTF-16 and convert to it; a character the code page lacks becomes
 * "?". No locks are taken: use a printer object from one thread at a time.
 */
#ifndef TARVEK_H
#define TARVEK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define TARVEK_API __attribute__((visibility("default")))
#else
#define TARVEK_API
#endif

enum {
    TARVEK_OK = 0,
    TARVEK_ALREADY_OPEN = 5, /* open while the port is open; the port is left as it is */
    TARVEK_PARAMETER_ERROR = -1,
    TARVEK_BUFFER_TOO_SMALL = -2,
    TARVEK_INVALID_HANDLE = -6,
    TARVEK_UNKNOWN_MODEL = -8, /* empty or null model name, or longer than 31 bytes (W) */
    TARVEK_OUT_OF_MEMORY = -9,
    TARVEK_PORT_NOT_OPEN = -309,
    TARVEK_READ_TIMEOUT = -332
};

/* Creates a printer object; *printer is null on failure. -1 printer null, -8 bad name. */
TARVEK_API int32_t PrtPrinterCreatorA(void** printer, const char* model);
TARVEK_API int32_t PrtPrinterCreatorW(void** printer, const char16_t* model);
/* Frees the printer object and its port object (no close is sent first). */
TARVEK_API int32_t PrtPrinterDestroy(void* printer);

/*
 * Opens a port. While the port is open the answer is 5 and nothing changes (close, then open
 * again). Otherwise a port object held from an earlier open is destroyed first and the port
 * library's code is returned. The W form answers -1 when the string cannot be converted or
 * needs more than 255 bytes.
 */
TARVEK_API int32_t PrtPortOpenA(void* printer, const char* port);
TARVEK_API int32_t PrtPortOpenW(void* printer, const char16_t* port);
/* -309 when the port is not open. */
TARVEK_API int32_t PrtPortClose(void* printer);

TARVEK_API int32_t PrtWriteData(void* printer, const void* data, int32_t count);
/* Reads what arrives, at most size bytes; *received gets the count (0 bytes is a success). */
TARVEK_API int32_t PrtReadData(void* printer, void* buffer, int32_t size, int32_t* received);
/*
 * Reads until the end byte has been stored, into buffer from index start on (capacity
 * size - start), skipping bytes up to the begin byte when begin is not 0. At most 11 attempts,
 * each one that does not complete followed by a 20 ms pause. *stored gets the bytes stored,
 * the end byte included. 0; -332 when the end byte never came; the port's code when a read
 * fails; -2 when the capacity fills first.
 */
TARVEK_API int32_t PrtReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                                  uint8_t begin, uint8_t end, int32_t* stored);

/*
 * Answer-driven reads, for a reply that follows a request: one wait of at most wait_ms
 * (monotonic clock, 0 to 600000) that ends as soon as the reply is there, where a fixed pause
 * before PrtReadData (or between its attempts) would always be waited out.
 * PrtReadDataWithin collects up to size bytes: 0 with *received what came by the deadline
 * (fewer than size is not an error), or the port's code when a read fails (*received keeps
 * what came before). PrtReadDataEOFWithin stores as PrtReadDataEOF does and ends when the end
 * byte is stored: 0; -332 when it has not come by the deadline; the port's code; -2 when the
 * capacity fills first. -1 for a negative wait_ms.
 */
TARVEK_API int32_t PrtReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                     int32_t* received);
TARVEK_API int32_t PrtReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                        uint8_t begin, uint8_t end, int32_t wait_ms,
                                        int32_t* stored);

/*
 * Reads away whatever waits on the input now (a late reply to an earlier request, noise),
 * without waiting, so that it is not taken for the answer to the next request; call it before
 * each request. *discarded (may be null) gets the bytes dropped. 0; -6 invalid printer; -309
 * port not open; the port's code when the read fails.
 */
TARVEK_API int32_t PrtDiscardInput(void* printer, int32_t* discarded);

/* Makes the printer print its self-test page ("SELFTEST\r\n"). */
TARVEK_API int32_t TSPL_SelfTest(void* printer);
/*
 * Asks for the serial number ("ZZZGETSN\r\n") and reads the reply line. buffer holds 32 bytes:
 * it receives at most 31 bytes of the number without CR and LF, the rest zero. -1 null buffer;
 * the codes of PrtWriteData and PrtReadDataEOF otherwise.
 */
TARVEK_API int32_t TSPL_GetSN(void* printer, char* buffer);

/* Replaces the pause between read attempts (tests, hosts that must not block); null restores
 * the real sleep. */
TARVEK_API void PrtSetPauseFunction(void (*pause)(int32_t milliseconds));

#ifdef __cplusplus
}
#endif

#endif
