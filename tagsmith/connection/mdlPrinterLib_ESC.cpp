/*
 * Fills a function table with Olmira's linked functions and builds from it, on first use, the one
 * ESC binding that later calls share.
 */
#include "mdlPrinterLib_ESC.h"

#include "olmira.h"

PrinterLibraryApi OlmiraApi()
{
    PrinterLibraryApi api;
    api.libraryName = "Olmira";
    api.create = PrinterCreator;
    api.destroy = PrinterDestroy;
    api.open = PortOpen;
    api.close = PortClose;
    api.write = WriteData;
    api.read = ReadData;
    api.readUntil = ReadDataEOF;
    return api;
}

PrinterBinding& EscBinding()
{
    static PrinterBinding binding(OlmiraApi(), false);
    return binding;
}
