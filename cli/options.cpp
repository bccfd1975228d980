// The command line of tarnwick-fold, parsed.
#include "options.h"

#include <charconv>

namespace {

bool ParseJobs(const std::string& text, unsigned* jobs, std::string* error) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || value < 1 ||
        value > kMaxJobs) {
        *error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                 text + "'";
        return false;
    }
    *jobs = value;
    return true;
}

} // namespace

bool ParseOptions(const std::vector<Argument>& arguments, Options* options, std::string* error) {
    *options = Options();
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        if (optionsEnd || text.size() < 2 || text[0] != '-') {
            options->paths.push_back(arguments[i].path);
            continue;
        }
        if (text == "--") {
            optionsEnd = true;
        } else if (text.starts_with("--")) {
            const std::size_t equals = text.find('=');
            const std::string name = text.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            if (name == "--jobs") {
                std::string value;
                if (hasValue) {
                    value = text.substr(equals + 1);
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i].text;
                } else {
                    *error = "--jobs needs a number";
                    return false;
                }
                if (!ParseJobs(value, &options->jobs, error)) return false;
                continue;
            }
            if (name == "--journal") {
                if (hasValue) {
                    const auto& native = arguments[i].path.native();
                    options->journal = native.substr(native.find('=') + 1);
                } else if (i + 1 < arguments.size()) {
                    options->journal = arguments[++i].path;
                }
                if (options->journal.empty()) {
                    *error = "--journal needs a file";
                    return false;
                }
                continue;
            }
            if (name == "--files-from") {
                if (hasValue) {
                    const auto& native = arguments[i].path.native();
                    options->filesFrom = native.substr(native.find('=') + 1);
                } else if (i + 1 < arguments.size()) {
                    options->filesFrom = arguments[++i].path;
                }
                if (options->filesFrom.empty()) {
                    *error = "--files-from needs a file";
                    return false;
                }
                options->hasFilesFrom = true;
                continue;
            }
            if (name == "--tag") {
                // The name as the system gave it, like a path: no text is lost.
                std::filesystem::path tag;
                if (hasValue) {
                    const auto& native = arguments[i].path.native();
                    tag = native.substr(native.find('=') + 1);
                } else if (i + 1 < arguments.size()) {
                    tag = arguments[++i].path;
                }
                if (tag.empty()) {
                    *error = "--tag needs a name";
                    return false;
                }
                options->tags.push_back(tag);
                continue;
            }
            bool* flag = name == "--dry-run" ? &options->dryRun
                         : name == "--quiet" ? &options->quiet
                         : name == "--help"  ? &options->help
                         : name == "--version" ? &options->version
                         : name == "--every-copy" ? &options->everyCopy
                         : name == "--first-copy" ? &options->firstCopy
                         : name == "--check" ? &options->check
                         : name == "--null" ? &options->nulSeparated
                         : name == "--no-journal" ? &options->noJournal
                         : name == "--undo" ? &options->undo
                         : name == "--runs" ? &options->runs
                                                  : nullptr;
            if (!flag) {
                *error = "unknown option '" + name + "'";
                return false;
            }
            if (hasValue) {
                *error = "option '" + name + "' takes no value";
                return false;
            }
            *flag = true;
            // Of --first-copy and --every-copy, the last one given stands.
            if (flag == &options->everyCopy) options->firstCopy = false;
            if (flag == &options->firstCopy) options->everyCopy = false;
        } else {
            // One or more short options: -nq, -j4, -j 4.
            for (std::size_t at = 1; at < text.size(); ++at) {
                const char letter = text[at];
                if (letter == 'j') {
                    std::string value = text.substr(at + 1);
                    if (value.empty()) {
                        if (i + 1 >= arguments.size()) {
                            *error = "-j needs a number";
                            return false;
                        }
                        value = arguments[++i].text;
                    }
                    if (!ParseJobs(value, &options->jobs, error)) return false;
                    break;
                }
                bool* flag = letter == 'n'   ? &options->dryRun
                             : letter == 'q' ? &options->quiet
                             : letter == 'h' ? &options->help
                             : letter == 'V' ? &options->version
                             : letter == '0' ? &options->nulSeparated
                                             : nullptr;
                if (!flag) {
                    *error = std::string("unknown option '-") + letter + "'";
                    return false;
                }
                *flag = true;
            }
        }
    }
    if (options->help || options->version) return true;
    if (options->nulSeparated && !options->hasFilesFrom) {
        *error = "-0 goes with --files-from";
        return false;
    }
    if (options->check) options->dryRun = true;
    if (options->noJournal && !options->journal.empty()) {
        *error = "--journal and --no-journal cannot be given together";
        return false;
    }
    if (options->runs) {
        if (!options->paths.empty() || options->undo || options->hasFilesFrom) {
            *error = "--runs takes no path";
            return false;
        }
        return true;
    }
    if (options->undo) {
        // The one path, if any, is the journal to undo.
        if (options->paths.size() > 1 || options->hasFilesFrom || options->firstCopy ||
            !options->tags.empty()) {
            *error = "--undo takes at most one journal, and no --files-from, --tag or --first-copy";
            return false;
        }
        return true;
    }
    if (options->paths.empty() && !options->hasFilesFrom) {
        *error = "no file or folder given";
        return false;
    }
    return true;
}
