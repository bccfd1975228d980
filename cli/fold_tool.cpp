#include "fold_tool.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "file_walk.h"
#include "fold_file.h"
#include "options.h"
#include "ordered_output.h"
#include "progress.h"
#include "report.h"
#include "worker_pool.h"

namespace {

void PrintLine(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

unsigned WorkerCount(const Options& options, std::size_t files) {
    unsigned jobs = options.jobs ? options.jobs : std::thread::hardware_concurrency();
    jobs = std::max(jobs, 1u);
    return static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(files, 1)));
}

class Editors {
public:
    ~Editors() {
        for (IWMMetadataEditor* editor : editors_) editor->Release();
    }
    bool Create(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            IWMMetadataEditor* editor = nullptr;
            if (FAILED(WMCreateEditor(&editor)) || !editor) return false;
            editors_.push_back(editor);
        }
        return true;
    }
    IWMMetadataEditor* operator[](unsigned worker) const { return editors_[worker]; }

private:
    std::vector<IWMMetadataEditor*> editors_;
};

} // namespace

int RunFoldTool(const std::vector<Argument>& arguments) {
    PrepareStandardStreams();
    Options options;
    std::string error;
    if (!ParseOptions(arguments, &options, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                     error.c_str(), kProgramName);
        return 2;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? HelpText() : VersionText()).c_str(), stdout);
        return 0;
    }

    const std::vector<WorkItem> items = CollectWorkItems(options.paths);
    const unsigned workers = WorkerCount(options, items.size());
    Editors editors;
    if (!editors.Create(workers)) {
        std::fprintf(stderr, "%s: cannot create the metadata editor\n", kProgramName);
        return 1;
    }

    const PassMode mode = options.dryRun ? PassMode::Preview : PassMode::Write;
    Progress progress(!options.quiet && StderrIsTerminal() ? stderr : nullptr, items.size());
    Tally tally;
    std::size_t emitted = 0;
    OrderedOutput<FileResult> output(items.size(), [&](FileResult& result) {
        switch (result.outcome) {
        case FileOutcome::Changed:
            ++tally.changed;
            if (!options.quiet) {
                progress.Clear();
                PrintLine(stdout, result.line);
            }
            break;
        case FileOutcome::Clean:
            ++tally.clean;
            break;
        case FileOutcome::PassedOver:
            ++tally.passedOver;
            if (!options.quiet) {
                progress.Clear();
                PrintLine(stderr, result.line);
            }
            break;
        case FileOutcome::Failed:
            ++tally.failed;
            progress.Clear();
            PrintLine(stderr, result.line);
            break;
        }
        progress.Update(++emitted);
    });

    WorkQueue queue(items.size());
    RunOnThreads(workers, [&](unsigned worker) {
        auto report = std::make_unique<PassReport>();
        std::size_t index;
        while (queue.Take(&index))
            output.Complete(index, FoldFile(editors[worker], items[index], mode, report.get()));
    });

    progress.Clear();
    std::fflush(stdout);
    if (!options.quiet) PrintLine(stderr, SummaryLine(tally, options.dryRun));
    return tally.failed ? 1 : 0;
}
