// Reads the mounts out of the text of /proc/self/mountinfo.
#include "mount_info.h"

namespace {

std::string Unescaped(std::string_view field) {
    std::string text;
    const auto isOctal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) &&
            isOctal(i + 3)) {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                             (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// The next field of `line` up to `separator`, taken off the line.
std::string_view Next(std::string_view& line, char separator) {
    const std::size_t end = line.find(separator);
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return field;
}

// upperdir= and lowerdir= of an overlay's options; only absolute paths.
void ReadLayers(std::string_view options, MountEntry* mount) {
    while (!options.empty()) {
        const std::string_view option = Next(options, ',');
        if (option.starts_with("upperdir=")) {
            std::string upper = Unescaped(option.substr(9));
            if (upper.starts_with('/')) mount->upper = upper;
        } else if (option.starts_with("lowerdir=")) {
            std::string_view layers = option.substr(9);
            std::vector<std::string> lowers;
            while (!layers.empty()) {
                std::string lower = Unescaped(Next(layers, ':'));
                if (lower.empty()) break; // "::": data-only layers, whose files no path names
                if (!lower.starts_with('/')) return;
                lowers.push_back(std::move(lower));
            }
            mount->lowers = std::move(lowers);
        }
    }
}

} // namespace

std::vector<MountEntry> MountsOf(std::string_view mountinfo) {
    std::vector<MountEntry> mounts;
    while (!mountinfo.empty()) {
        std::string_view line = Next(mountinfo, '\n');
        // mount ID, parent ID, major:minor, root, mount point, options,
        // optional fields, "-", type, source, super options.
        for (int skip = 0; skip < 4; ++skip) Next(line, ' ');
        const std::string_view point = Next(line, ' ');
        if (point.empty() || point.front() != '/') continue;
        MountEntry mount;
        mount.point = Unescaped(point);
        const std::size_t dash = line.find(" - ");
        if (dash != std::string_view::npos) {
            line.remove_prefix(dash + 3);
            mount.type = Unescaped(Next(line, ' '));
            Next(line, ' '); // the source
            if (mount.type == "overlay") ReadLayers(Next(line, ' '), &mount);
        }
        mounts.push_back(std::move(mount));
    }
    return mounts;
}
