// The control groups' CPU limit of this process: where its groups are
// (/proc/self/cgroup, /proc/self/mountinfo) and what their quota files say.
#include "cpu_quota.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Works out how many cores the control groups allow this process, with 0 meaning no limit known.
// CgroupCoreLimit first reads the process's groups, then finds where their hierarchies are
// mounted, for both the unified layout and the older one with a cpu controller. LeastOverGroups
// then climbs from the group to the mount and keeps the smallest limit. The text of the quota
// files is parsed by CoresOfCpuMax and CoresOfCfsQuota, which share the rounding in CoresOf.
std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// The number must fill the whole text: "100000" passes, but "max", an empty text or a newline at
// the end does not, so callers trim first. On false the value must not be used.
bool ParseNumber(std::string_view text, std::int64_t* value) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, *value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

unsigned CoresOf(std::int64_t quota, std::int64_t period) {
    // A quota of -1 in the older layout means no limit and ends here as 0.
    if (quota <= 0 || period <= 0) return 0;
    // Rounds up, so part of a core counts as a whole one: 150000 over 100000 gives 249999 / 100000
    // = 2, and a tiny quota still gives 1 rather than the 0 of no limit.
    const std::int64_t cores = (quota + period - 1) / period;
    return cores > 0xFFFF ? 0xFFFF : static_cast<unsigned>(cores);
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream read;
    read << file.rdbuf();
    *text = read.str();
    return true;
}

// The views point into the caller's line, which must stay unchanged while they are used. Runs of
// spaces give no empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// mountinfo writes a space, tab, newline and backslash in a path as \ooo.
std::string Unescape(std::string_view text) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test keeps all three digits inside the text; a backslash without them is copied as
        // it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (text[i] == '\\' && i + 3 < text.size() &&
            octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                            (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Compares whole items between commas, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool HasItem(std::string_view list, std::string_view item) {
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = list.find(',', at);
        const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
        if (list.substr(at, end - at) == item) return true;
        at = end + 1;
    }
    return false;
}

// One hierarchy the process is in: where it is mounted, and the process's
// group below that mount.
struct Hierarchy {
    // Set when the process has a group in this hierarchy; the mount fields stay empty if no mount
    // of it turns up.
    bool found = false;
    std::string groupPath; // from /proc/self/cgroup
    std::string mountPoint;
    std::string mountRoot; // the folder of the hierarchy that the mount shows
};

// The least limit over the group and every group above it up to the mount.
template <typename ReadLimit>
unsigned LeastOverGroups(const std::string& root, const Hierarchy& hierarchy, ReadLimit readLimit) {
    if (!hierarchy.found || hierarchy.mountPoint.empty()) return 0;
    // The group's path as the mount shows it. One outside the mount's root
    // (a namespace that hides it) is taken as the mount's own folder.
    std::string below = hierarchy.groupPath;
    const std::string& mountRoot = hierarchy.mountRoot;
    // The character after the root must be a slash or the end. With the root "/a/b", the group
    // "/a/b/c" becomes "/c", while "/a/bc" is not below it and falls to the mount's own folder.
    if (mountRoot != "/" && below.compare(0, mountRoot.size(), mountRoot) == 0 &&
        (below.size() == mountRoot.size() || below[mountRoot.size()] == '/')) {
        below.erase(0, mountRoot.size());
    } else if (mountRoot != "/") {
        below.clear();
    }
    while (!below.empty() && below.back() == '/') below.pop_back();
    unsigned least = 0;
    for (;;) {
        // Tries "/x/y", then "/x", then the mount itself, since a limit on a group above binds the
        // ones below. A group of 0 sets no limit and must not win as the smallest.
        const unsigned limit = readLimit(root + hierarchy.mountPoint + below);
        if (limit && (!least || limit < least)) least = limit;
        if (below.empty()) break;
        const std::size_t slash = below.rfind('/');
        below.erase(slash == std::string::npos ? 0 : slash);
    }
    return least;
}

} // namespace

unsigned CoresOfCpuMax(std::string_view text) {
    text = Trim(text);
    const std::size_t space = text.find(' ');
    // Both numbers are needed; a text with one field gives no limit.
    if (space == std::string_view::npos) return 0;
    std::int64_t quota, period;
    if (!ParseNumber(text.substr(0, space), &quota) ||
        !ParseNumber(Trim(text.substr(space + 1)), &period))
        return 0; // "max", or not a cpu.max line
    return CoresOf(quota, period);
}

unsigned CoresOfCfsQuota(std::string_view quota, std::string_view period) {
    std::int64_t q, p;
    if (!ParseNumber(Trim(quota), &q) || !ParseNumber(Trim(period), &p)) return 0;
    return CoresOf(q, p);
}

unsigned CgroupCoreLimit(const std::string& root) {
    std::string text;
    if (!ReadText(root + "/proc/self/cgroup", &text)) return 0;
    Hierarchy unified, cpu;
    std::istringstream groups(text);
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        // Lines have the form id:controllers:path. Only the first two colons separate, so a colon
        // in the path stays part of it.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string_view id(line.data(), first);
        const std::string_view controllers(line.data() + first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // The unified hierarchy is the line "0::/path". A host may run both layouts at once, so
        // this and the cpu controller's group are kept apart.
        if (id == "0" && controllers.empty()) {
            unified.found = true;
            unified.groupPath = path;
        } else if (HasItem(controllers, "cpu")) {
            cpu.found = true;
            cpu.groupPath = path;
        }
    }
    if (!unified.found && !cpu.found) return 0;

    if (!ReadText(root + "/proc/self/mountinfo", &text)) return 0;
    std::istringstream mounts(text);
    for (std::string line; std::getline(mounts, line);) {
        const std::vector<std::string_view> fields = Fields(line);
        // Optional fields of varying number start at index 6 and end with a lone "-", so the type
        // and the options can be found only by counting from that dash.
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 3 >= fields.size()) continue;
        const std::string_view type = fields[dash + 1];
        Hierarchy* hierarchy = nullptr;
        // The older layout has a mount for each set of controllers; the options after the dash
        // tell which one holds cpu.
        if (type == "cgroup2") hierarchy = &unified;
        else if (type == "cgroup" && HasItem(fields[dash + 3], "cpu")) hierarchy = &cpu;
        // The first mount of each hierarchy is kept and later ones are passed over.
        if (!hierarchy || !hierarchy->mountPoint.empty()) continue;
        hierarchy->mountRoot = Unescape(fields[3]);
        hierarchy->mountPoint = Unescape(fields[4]);
    }

    const unsigned unifiedLimit = LeastOverGroups(root, unified, [](const std::string& group) {
        std::string line;
        return ReadText(group + "/cpu.max", &line) ? CoresOfCpuMax(line) : 0u;
    });
    const unsigned cpuLimit = LeastOverGroups(root, cpu, [](const std::string& group) {
        std::string quota, period;
        return ReadText(group + "/cpu.cfs_quota_us", &quota) &&
                       ReadText(group + "/cpu.cfs_period_us", &period)
                   ? CoresOfCfsQuota(quota, period)
                   : 0u;
    });
    // 0 means no limit, so it must not go into a plain minimum: 0 and 4 give 4, 2 and 4 give 2.
    if (!unifiedLimit) return cpuLimit;
    return cpuLimit && cpuLimit < unifiedLimit ? cpuLimit : unifiedLimit;
}
