// The command line of tarnwick-fold, parsed by one table of its options.
#include "options.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace {

// Accepts plain decimal digits only, and the whole text must be used up: "4x" stops before the
// end, "+4" does not parse, and a number too large for unsigned sets an error code. "0" and "1025"
// parse but fall outside the range. On failure *jobs keeps its value.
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

// The value of an option that takes one, as the option's own argument gives it.
using TakeValue = bool (*)(const Argument& value, Options* options, std::string* error);

// A path-like value (a file, a tag's name) is taken as the system gave it, so
// that no text is lost; an empty one is as good as none.
bool TakePath(const Argument& value, std::filesystem::path* into, const char* needs,
              std::string* error) {
    // Catches both "--journal=" and an empty argument after "--journal". The target is left alone
    // then.
    if (value.path.empty()) {
        *error = needs;
        return false;
    }
    *into = value.path;
    return true;
}

bool TakeJobs(const Argument& value, Options* options, std::string* error) {
    return ParseJobs(value.text, &options->jobs, error);
}
bool TakeJournal(const Argument& value, Options* options, std::string* error) {
    return TakePath(value, &options->journal, "--journal needs a file", error);
}
// The flag records that the option was given, which ParseOptions uses to accept a command line
// without paths.
bool TakeFilesFrom(const Argument& value, Options* options, std::string* error) {
    options->hasFilesFrom = true;
    return TakePath(value, &options->filesFrom, "--files-from needs a file", error);
}
// Tags add up over repeated options, in order and with duplicates kept, while a repeated --journal
// or --files-from replaces the earlier value.
bool TakeTag(const Argument& value, Options* options, std::string* error) {
    std::filesystem::path tag;
    if (!TakePath(value, &tag, "--tag needs a name", error)) return false;
    options->tags.push_back(std::move(tag));
    return true;
}

// Every option: its long name, its letter (or none), and either the flag it
// sets or what takes its value.
struct OptionRow {
    const char* name;
    char letter;
    // Exactly one of flag and take is set in each row. The readers test flag first and call take
    // without a check when it is null, so a new row must keep to this.
    bool Options::*flag;
    TakeValue take;
    const char* missing; // the message when the value is missing
};

constexpr OptionRow kOptions[] = {
    {"--dry-run", 'n', &Options::dryRun, nullptr, nullptr},
    {"--quiet", 'q', &Options::quiet, nullptr, nullptr},
    {"--help", 'h', &Options::help, nullptr, nullptr},
    {"--version", 'V', &Options::version, nullptr, nullptr},
    {"--null", '0', &Options::nulSeparated, nullptr, nullptr},
    {"--every-copy", 0, &Options::everyCopy, nullptr, nullptr},
    {"--first-copy", 0, &Options::firstCopy, nullptr, nullptr},
    {"--check", 0, &Options::check, nullptr, nullptr},
    {"--no-journal", 0, &Options::noJournal, nullptr, nullptr},
    {"--undo", 0, &Options::undo, nullptr, nullptr},
    {"--runs", 0, &Options::runs, nullptr, nullptr},
    {"--jobs", 'j', nullptr, TakeJobs, "needs a number"},
    {"--journal", 0, nullptr, TakeJournal, "needs a file"},
    {"--files-from", 0, nullptr, TakeFilesFrom, "needs a file"},
    {"--tag", 0, nullptr, TakeTag, "needs a name"},
};

// The name includes its dashes and must match in full: "--dry" does not find "--dry-run".
const OptionRow* ByName(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}
// Rows without a letter hold 0 and are passed over, so they can be reached by name only.
const OptionRow* ByLetter(char letter) {
    for (const OptionRow& row : kOptions)
        if (row.letter != 0 && letter == row.letter) return &row;
    return nullptr;
}

// For rows with a flag only. Clearing the opposite flag makes the order count: "--every-copy
// --first-copy" ends with firstCopy true and everyCopy false.
void SetFlag(const OptionRow& row, Options* options) {
    options->*row.flag = true;
    // Of --first-copy and --every-copy, the last one given stands.
    if (row.flag == &Options::everyCopy) options->firstCopy = false;
    if (row.flag == &Options::firstCopy) options->everyCopy = false;
}

// The arguments, one at a time, as the options read them.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<Argument>& arguments) : arguments_(arguments) {}
    bool Done() const { return at_ >= arguments_.size(); }
    // Call only when Done() is false, as the index is not checked. An option that takes its value
    // from here also moves the main loop past it, so the value is not read again as a path.
    const Argument& Next() { return arguments_[at_++]; }

private:
    // Held by reference, so the vector must outlive the reader.
    const std::vector<Argument>& arguments_;
    std::size_t at_ = 0;
};

// --name, --name=value, or --name value.
bool ReadLongOption(const Argument& argument, ArgumentReader& reader, Options* options,
                    std::string* error) {
    const std::string& text = argument.text;
    // The first '=' splits, so "--tag=a=b" is the name "--tag" with the value "a=b". Without one,
    // substr takes the whole text as the name.
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    const OptionRow* row = ByName(name);
    if (!row) {
        *error = "unknown option '" + name + "'";
        return false;
    }
    if (row->flag) {
        // Even an empty value counts: "--quiet=" is refused.
        if (hasValue) {
            *error = "option '" + name + "' takes no value";
            return false;
        }
        SetFlag(*row, options);
        return true;
    }
    if (hasValue) {
        // The value is cut from the native path as well as from the text, so a file name reaches
        // TakePath without passing through the display text.
        const auto& native = argument.path.native();
        return row->take({text.substr(equals + 1), native.substr(native.find('=') + 1)}, options,
                         error);
    }
    if (reader.Done()) {
        *error = name + " " + row->missing;
        return false;
    }
    // The next argument is the value whatever it looks like, even if it starts with a dash.
    return row->take(reader.Next(), options, error);
}

// One or more letters: -nq, -j4, -j 4.
bool ReadShortOptions(const std::string& text, ArgumentReader& reader, Options* options,
                      std::string* error) {
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char letter = text[at];
        const OptionRow* row = ByLetter(letter);
        if (!row) {
            *error = std::string("unknown option '-") + letter + "'";
            return false;
        }
        // Flags can be strung together, and a letter that takes a value ends the string: "-nj4"
        // sets dryRun, then jobs to 4.
        if (row->flag) {
            SetFlag(*row, options);
            continue;
        }
        // The rest of the letters, or the next argument, is the value.
        const std::string rest = text.substr(at + 1);
        // The text can stand in for the path here because -j is the only letter with a value, and
        // TakeJobs reads just the text. "-j4q" passes "4q", which ParseJobs refuses.
        if (!rest.empty()) return row->take({rest, rest}, options, error);
        if (reader.Done()) {
            *error = std::string("-") + letter + " " + row->missing;
            return false;
        }
        return row->take(reader.Next(), options, error);
    }
    return true;
}

} // namespace

// Works in two steps: the loop reads every argument into *options, then the checks below judge the
// combination, so the order of options does not matter to them. On failure *options may be partly
// filled.
bool ParseOptions(const std::vector<Argument>& arguments, Options* options, std::string* error) {
    *options = Options();
    ArgumentReader reader(arguments);
    bool optionsEnd = false;
    while (!reader.Done()) {
        const Argument& argument = reader.Next();
        const std::string& text = argument.text;
        // A lone "-" and an empty argument are shorter than two characters and count as paths.
        // After "--" everything does, including a second "--".
        if (optionsEnd || text.size() < 2 || text[0] != '-') {
            options->paths.push_back(argument.path);
        } else if (text == "--") {
            optionsEnd = true;
        } else if (text.starts_with("--")) {
            if (!ReadLongOption(argument, reader, options, error)) return false;
        } else if (!ReadShortOptions(text, reader, options, error)) {
            return false;
        }
    }
    // Help and version skip the combination checks, but not the parsing: "--help --bogus" still
    // fails.
    if (options->help || options->version) return true;
    if (options->nulSeparated && !options->hasFilesFrom) {
        *error = "-0 goes with --files-from";
        return false;
    }
    // With this, --check alone sets both flags.
    if (options->check) options->dryRun = true;
    if (options->noJournal && !options->journal.empty()) {
        *error = "--journal and --no-journal cannot be given together";
        return false;
    }
    // Tested before undo, so "--runs --undo" gets the message about --runs. Both modes return
    // before the test for a missing path, as neither needs one.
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
    // A list from --files-from is enough here, even if it later turns out to name no files.
    if (options->paths.empty() && !options->hasFilesFrom) {
        *error = "no file or folder given";
        return false;
    }
    return true;
}
