// The ESC binding (Olmira): used by the protocol-switched operations for protocol 0 and always
// by the command test.
#pragma once

#include "mdlPrinterLib_TSPL.h"

PrinterBinding& EscBinding();
PrinterLibraryApi OlmiraApi();
