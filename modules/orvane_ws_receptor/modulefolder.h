#pragma once

#include <string>

namespace wsreceptor {

// The folder that holds this module's file (an installation keeps its
// modules there), or the empty text when the system cannot tell.
std::string ModuleFolder();

}  // namespace wsreceptor
