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

// A line on the standard error follows every line before it on the standard
// output, also when both go to one file.
void PrintProblem(const std::string& line) {
    std::fflush(stdout);
    PrintLine(stderr, line);
}

unsigned WorkerCount(const Options& options) {
    return options.jobs ? options.jobs : std::max(std::thread::hardware_concurrency(), 1u);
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

    const unsigned workers = WorkerCount(options);
    Editors editors;
    if (!editors.Create(workers)) {
        std::fprintf(stderr, "%s: cannot create the metadata editor\n", kProgramName);
        return 1;
    }

    const PassMode mode = options.dryRun ? PassMode::Preview : PassMode::Write;
    Progress progress(!options.quiet && StderrIsTerminal() ? stderr : nullptr);
    WorkList work;
    Tally tally;
    std::size_t emitted = 0;
    OrderedOutput<FileResult> output([&](FileResult& result) {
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
        case FileOutcome::Left:
            ++tally.leftUnchanged;
            break;
        case FileOutcome::PassedOver:
            ++tally.passedOver;
            if (!options.quiet) {
                progress.Clear();
                PrintProblem(result.line);
            }
            break;
        case FileOutcome::Failed:
            ++tally.failed;
            progress.Clear();
            PrintProblem(result.line);
            break;
        }
        if (!result.left.empty()) {
            ++tally.withTagsLeft;
            progress.Clear();
            PrintProblem(result.left);
        }
        progress.Update(++emitted, work.Size());
    });

    // The workers start on the first file the walk finds.
    RunWithWorkers(
        workers,
        [&](unsigned worker) {
            auto report = std::make_unique<PassReport>();
            std::size_t index;
            const WorkItem* item;
            while (work.Take(&index, &item))
                output.Complete(index, FoldFile(editors[worker], *item, mode, report.get(), !options.quiet));
        },
        [&] {
            // Handed on a folder at a time, and in between when a folder is large.
            std::vector<WorkItem> batch;
            WalkPaths(
                options.paths,
                [&](WorkItem item) {
                    batch.push_back(std::move(item));
                    if (batch.size() == 256) work.Append(batch);
                },
                [&] { work.Append(batch); });
            work.Append(batch);
            work.Close();
        });

    progress.Clear();
    if (!options.quiet) PrintProblem(SummaryLine(tally, options.dryRun));
    std::fflush(stdout);
    return tally.failed ? 1 : 0;
}
