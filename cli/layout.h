// Where the program finds what installations are made from, in one place.
//
// Installed and built alike, the program sits in PREFIX/bin, the reference
// settings files in PREFIX/share/orvane (the reference log4cplus.properties
// and the application.properties template, copied there from config/ by the
// build) and the controller in PREFIX/lib with the outside modules beside it
// (the build) or in PREFIX/lib/orvane (an installation). An
// installation folder made by `orvane init` holds only the two settings
// files: the modules are those beside the controller, which finds them
// through its own folder.
#pragma once

#include <cstddef>
#include <string>

#include "orvane_installation.h"
#include "wsrecords.h"

namespace orvane::cli {

using orvane::kApplicationProperties;
using orvane::kInitErrorFile;  // where the component records failed starts
using orvane::kLoggingProperties;

struct ReferenceFiles {
    std::string folder;
    std::string logging;           // the reference log4cplus.properties
    std::string settingsTemplate;  // the application.properties template
};

// The reference files of this program. False, with `error` naming where
// they were looked for, when they are not there.
bool FindReferenceFiles(ReferenceFiles* files, std::string* error);

// Whether `bytes` are the log4cplus.properties the component accepts: its
// SHA-1 digest is the one the installation contract names.
bool IsReferenceLogging(const std::string& bytes);

// The folder whose modules the component uses unless told otherwise: the
// controller's subfolder "orvane" where an installation put them, else the
// controller's own folder (the build folder).
std::string BundledModuleFolder();

// The longest service address the component's request record holds.
constexpr size_t kMaxServiceAddress = sizeof(InParameter::url) - 1;

// The outside modules, one place for every command.
constexpr const char* kModuleNames[] = {"qemo_winipcfg", "qemo_common", "orvane_ws_receptor"};

// Names the folder the component searches first for the outside modules
// (OrvaneSetModuleFolder) and returns it: `option` (--modules) when given;
// else the installation folder when it holds one of the modules (an
// installation that carries its own); else the controller's own folder,
// named explicitly rather than left to the loader's search.
std::string UseModuleFolder(const std::string& option, const std::string& install);

}  // namespace orvane::cli
