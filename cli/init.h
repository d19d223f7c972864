// `orvane init DIR [--url URL]`: makes an installation folder ready for
// work from the program's reference files, never over one that exists.
#pragma once

#include "arguments.h"
#include "report.h"

namespace orvane::cli {

Report RunInit(const Arguments& arguments);

}  // namespace orvane::cli
