// `orvane verify-log [FILE...]`: checks sealed logs (visor_sucesos.log and
// its dated archives) block by block, through the component's own check.
#pragma once

#include "arguments.h"
#include "report.h"

namespace orvane::cli {

Report RunVerifyLog(const Arguments& arguments);

}  // namespace orvane::cli
