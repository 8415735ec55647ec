// preview: draws a print job as the printer would print it, one PNG per label, without a printer.
#pragma once

#include "CliSupport.h"

namespace cli {

int Preview(const Options& options);

}  // namespace cli
