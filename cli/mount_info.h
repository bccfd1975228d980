// The mount points that Linux lists in /proc/self/mountinfo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The fifth field of each line (the mount point, relative to the process's
// root), with the kernel's octal escapes (\040 for a space, \011, \012, \134)
// undone. Lines that do not have the fields are left out.
std::vector<std::string> MountPointsOf(std::string_view mountinfo);
