/*
 * Olmira: printer control library for ESC receipt and label printers.
 *
 * Create a printer object for a model name (any non-empty name), open a port from a port
 * string (forms in zemoio.h), write and read bytes, close. Every operation returns 0 on
 * success or a negative code; codes from -300 downward come from the port library unchanged.
 * A null handle, or one that does not point to a live printer object, gives -6. Opening again
 * without a close replaces the port. Port strings are UTF-16, converted to the system's ANSI
 * code page: TAGSMITH_ANSI_CODEPAGE when it holds a code page number ("936"), else the one of
 * the system locale (LC_ALL, LC_CTYPE, LANG: Simplified Chinese 936, Traditional Chinese 950,
 * Japanese 932, Russian 1251, others 1252); a character the code page lacks becomes "?". Use a
 * printer object from one thread at a time.
 */
#ifndef OLMIRA_H
#define OLMIRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define OLMIRA_API __attribute__((visibility("default")))
#else
#define OLMIRA_API
#endif

enum {
    OLMIRA_OK = 0,
    OLMIRA_PARAMETER_ERROR = -1,
    OLMIRA_BUFFER_TOO_SMALL = -2,
    OLMIRA_INVALID_HANDLE = -6,
    OLMIRA_UNKNOWN_MODEL = -8, /* empty or null model name, or longer than 31 bytes */
    OLMIRA_OUT_OF_MEMORY = -9,
    OLMIRA_PORT_NOT_OPEN = -309,
    OLMIRA_READ_TIMEOUT = -332
};

/* Creates a printer object; *printer is null on failure. -1 printer null, -8 bad name. */
OLMIRA_API int32_t PrinterCreator(void** printer, const char16_t* model);
/* Frees the printer object and its port object (no close is sent first). */
OLMIRA_API int32_t PrinterDestroy(void* printer);
/* Opens a port, destroying a port object held from an earlier open first. -1 when the string
 * cannot be converted or needs more than 255 bytes. */
OLMIRA_API int32_t PortOpen(void* printer, const char16_t* port);
/* -309 when the port is not open. */
OLMIRA_API int32_t PortClose(void* printer);
OLMIRA_API int32_t WriteData(void* printer, const void* data, int32_t count);
/* Reads what arrives, at most size bytes; *received gets the count (0 bytes is a success). */
OLMIRA_API int32_t ReadData(void* printer, void* buffer, int32_t size, int32_t* received);
/* Reads until the end byte has been stored (see PrtReadDataEOF of the TSPL library). */
OLMIRA_API int32_t ReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                               uint8_t begin, uint8_t end, int32_t* stored);
/* Answer-driven reads: one wait of at most wait_ms that ends as soon as the reply is there
 * (see PrtReadDataWithin and PrtReadDataEOFWithin of the TSPL library). */
OLMIRA_API int32_t ReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                  int32_t* received);
OLMIRA_API int32_t ReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                     uint8_t begin, uint8_t end, int32_t wait_ms,
                                     int32_t* stored);
/* Reads away what waits on the input now, without waiting (see PrtDiscardInput of the TSPL
 * library): before a request, so that a late reply or noise is not taken for its answer. */
OLMIRA_API int32_t DiscardInput(void* printer, int32_t* discarded);
/* Replaces the pause between read attempts; null restores the real sleep. */
OLMIRA_API void SetPauseFunction(void (*pause)(int32_t milliseconds));

#ifdef __cplusplus
}
#endif

#endif
