// download and files: the printer's storage, font libraries, firmware and update packages.
#pragma once

#include "CliSupport.h"

namespace cli {

int Download(const Options& options);
int Files(const Options& options);

}  // namespace cli
