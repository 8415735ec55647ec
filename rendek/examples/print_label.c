/*
 * Prints a small CPCL label: a line of text, a Code 128 barcode, a QR code and a picture.
 *
 *   rendek_print_label <port string> [picture file]
 *
 * for example  rendek_print_label NET,192.168.1.50 logo.png
 *              rendek_print_label COM1,BAUDRATE_9600
 */
#include <stdio.h>

#include <rendek.h>

static int report(const char* step, int32_t code)
{
    char text[256];
    if (code == 0) return 0;
    PrtFormatErrorA(code, 9, text, 0, (int32_t)sizeof text);
    fprintf(stderr, "%s failed (%d): %s\n", step, (int)code, text);
    return 1;
}

int main(int argc, char** argv)
{
    void* printer = NULL;
    int failed = 0;
    int32_t result;
    if (argc < 2) {
        fprintf(stderr, "usage: %s <port string> [picture file]\n", argv[0]);
        return 2;
    }
    /* "unknown" is the generic model, which accepts every command set. */
    if (report("create", PrtPrinterCreatorA(&printer, "unknown"))) return 1;
    if (report("open", PrtPortOpenA(printer, argv[1]))) {
        PrtPrinterDestroy(printer);
        return 1;
    }
    /* Each command is sent at once. The first failure is kept and returned by every later
     * command, so the last result tells whether all went out; but CPCL_AddImageA starts
     * afresh, so look before adding the picture. */
    CPCL_AddLabel(printer, 0, 400, 1);
    CPCL_AddAlign(printer, 0);
    CPCL_AddText(printer, 0, 4, 0, 20, 20, "Rendek example label");
    CPCL_AddBarCodeText(printer, 1, 7, 0, 5);
    CPCL_AddBarCodeA(printer, 0, 0, 1, 1, 50, 20, 80, "RENDEK-0001");
    result = CPCL_AddQRCodeA(printer, 0, 300, 80, 2, 4, 1, "https://example.com/rendek");
    if (result == 0 && argc > 2) result = CPCL_AddImageA(printer, 0, 20, 200, argv[2]);
    if (result == 0) result = CPCL_Print(printer);
    failed = report("label", result);

    PrtPortClose(printer);
    PrtPrinterDestroy(printer);
    return failed;
}
