// The files the module hands over to the controller: a large
// acknowledgement and a query's response file.
#pragma once

#include <cstddef>
#include <string>

namespace orvane_ws_receptor {

// Writes `bytes` to a new file named `name` (or "N_name" when that is
// taken) in `folder`, or in the system's temporary folder when `folder` is
// empty or missing; never over an existing file, and never at a path longer
// than `maxPathLength` (the record field that reports it). The file is
// written whole and synced before its path is returned; on any failure
// nothing of it remains and the path is empty.
std::string StoreFile(std::string folder, const std::string& name, std::string_view bytes,
                      size_t maxPathLength);

// A file name made from the service's text (Windows-1252) that stays
// inside the folder it is joined to; `fallback` when nothing is left.
std::string SafeFileName(const std::string& text, const char* fallback);

}  // namespace orvane_ws_receptor
