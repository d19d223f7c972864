// `orvane check [DIR]`: whether an installation folder works, and why not,
// in plain words. It only reads: nothing in the folder is changed.
#pragma once

#include "arguments.h"
#include "report.h"

namespace orvane::cli {

Report RunCheck(const Arguments& arguments);

}  // namespace orvane::cli
