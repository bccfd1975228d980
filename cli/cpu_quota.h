// The CPU limit that Linux control groups set on this process (a container's
// CPU quota, a systemd unit's CPUQuota), in whole cores.
#pragma once

#include <string>
#include <string_view>

// The cores the limits of the process's control groups allow, rounded up: the
// least over its group and every group above it, in the unified hierarchy
// (cpu.max) and in a version 1 cpu hierarchy (cpu.cfs_quota_us) alike. 0 when
// no limit is set or none can be read. `root` is put before every path read
// (/proc/self/cgroup, /proc/self/mountinfo and the groups' files): empty for
// this system, a folder laid out alike for a test.
unsigned CgroupCoreLimit(const std::string& root = {});

// The cores that one cpu.max ("max 100000", "150000 100000") allows, rounded
// up, or 0 for no limit or text that is not such a line.
unsigned CoresOfCpuMax(std::string_view text);
// The same for the version 1 pair cpu.cfs_quota_us ("-1" for no limit) and
// cpu.cfs_period_us.
unsigned CoresOfCfsQuota(std::string_view quota, std::string_view period);
