#pragma once

#include <string>
#include <string_view>

namespace qf {

// The subject as it appears in folder and file names: every blank becomes "-" (the system's
// rule), and anything that could lead the name out of its folder or that a file name cannot hold
// is replaced by "_": path separators, control characters, the characters Windows forbids (so a
// folder copied to the website's host survives), and "..". "Bluetooth Headphones" gives
// "Bluetooth-Headphones"; "../x" gives "__x"; "." alone gives "_".
std::string safe_name_part(std::string_view subject);

} // namespace qf
