// The commands that drive the component: `send` and `query` (a request to
// the service through an initialised Transaction), and `encrypt`,
// `decrypt` and `proxy` (the services it offers without one).
#pragma once

#include "arguments.h"
#include "report.h"

namespace orvane::cli {

Report RunSend(const Arguments& arguments);
Report RunQuery(const Arguments& arguments);

Report RunEncrypt(const Arguments& arguments);
Report RunDecrypt(const Arguments& arguments);
Report RunProxy(const Arguments& arguments);

}  // namespace orvane::cli
