#pragma once
// Shared pieces of the command-line front end: settings with -o overrides, the
// prompt that talks to stderr, and output helpers.
#include "model/RowStore.h"
#include "app/Settings.h"
#include "model/UserPrompt.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/Folders.h"
#include "model/TagOptions.h"
#include "tags/Writer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillory::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Settings of the store (never written by the CLI) with the -o overrides applied.
struct CliSettings {
    Folders folders;
    Settings settings;
};
// false with a message on stderr when an override names no setting or has a bad value.
bool LoadCliSettings(const QStringList& overrides, CliSettings& out);

// The arguments of the program. An argument that is not valid UTF-8 (a Shift-JIS
// file name) cannot become a QString; it is stood in for by a marker that
// UndecodableArgument() turns back into its bytes.
QStringList CliArguments(int argc, char** argv);
// The bytes of an argument CliArguments() could not decode, or an empty array.
QByteArray UndecodableArgument(const QString& argument);

// True when args (up to a "--") ask for the usage.
bool WantsHelp(const QStringList& args);

// The options every command that writes shares: --v1|--v2|--both, --stamp, --yes-all,
// --readonly, --dry-run and -o NAME=VALUE.
struct WriteArgs {
    WriteWhich which = WriteWhich::Both;
    bool stamp = false;
    bool yesAll = false;
    bool readOnly = false;
    bool dryRun = false; // edit in memory and print the changes, write nothing
    QStringList overrides;
};
// Takes args[i] (with -o also its value, advancing i) when it is one of them.
bool TakeWriteOption(const QStringList& args, qsizetype& i, WriteArgs& out);
// What a command makes of one of its arguments.
enum class OwnOption { Taken, NotMine, Bad };
// Walks the arguments of a write command: "--" ends the options; own (when set) is
// offered each argument first and takes the command's own options (advancing i past
// a value; Bad when it has reported a wrong one); then the write options; any other
// argument starting with "-" is unknown; the rest are paths. False when the usage
// was wrong, reported on stderr with the usage.
bool ParseWriteCommand(const QStringList& args, const char* usage, WriteArgs& opts, QStringList& paths,
                       const std::function<OwnOption(const QString& arg, qsizetype& i)>& own);
inline constexpr const char* kWriteOptionsUsage =
    "[--v1|--v2|--both] [--stamp] [--yes-all] [--readonly] [--dry-run] [-o NAME=VALUE]...";

// One change of a batch command: "path<TAB>field<TAB>old<TAB>new" on stdout.
void PrintChange(const QString& path, const QString& field, const QString& oldText, const QString& newText);

// The common start of a command: settings with the overrides (false: bad usage,
// already reported), the tag options from them, and the exit status so far (1 when
// a path does not exist or cannot be named, each reported on stderr and taken out
// of paths).
bool PrepareCliRun(const QStringList& overrides, QStringList& paths, CliSettings& cs, TagOptions& options,
                   int& status);
inline GenreLanguage GenreLanguageOf(const TagOptions& o)
{
    return o.japaneseGenres ? GenreLanguage::Japanese : GenreLanguage::English;
}

// Gathers the paths as the window does (same walk, order and extensions, the
// "double check" setting) and reads every row with both sides, change flags reset.
// Every folder or file that could not be taken or opened is named on stderr with the
// reason; unreadable[i] tells that row i's file could not be opened. keep (when set)
// decides for every gathered file, before it is read, whether its row stays.
struct GatherOutcome {
    bool complete = true; // nothing was skipped and every file could be opened
    std::vector<bool> unreadable;
};
GatherOutcome GatherAndLoad(const QStringList& paths, const CliSettings& cs, const TagOptions& options,
                            const GenreTable& genres, WmaErrorGate& gate, RowStore& store,
                            const std::function<bool(const QString& path)>& keep = {});

// Messages go to stderr; questions are answered by the given default.
class StderrPrompt : public UserPrompt {
public:
    explicit StderrPrompt(Answer defaultAnswer = Answer::Cancel) : default_(defaultAnswer) {}
    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override;
    Answer Ask(Question& question) override;

private:
    Answer default_;
};

// The prompt of a command that writes: --yes-all answers "全てはい" where offered,
// --readonly lifts read-only files; every other question is refused (the row is
// skipped) and said. Every message and refusal is kept against the row being
// handled, so that no row the core spoke about counts as done.
class BatchPrompt : public StderrPrompt, public WriterView {
public:
    BatchPrompt(bool yesAll, bool readOnly) : yesAll_(yesAll), readOnly_(readOnly) {}

    void ScrollToRow(int index) override { current_ = index; }
    bool spokeAbout(int index) const { return spoken_.count(index) != 0; }

    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override;
    Answer Ask(Question& q) override;

private:
    bool yesAll_;
    bool readOnly_;
    int current_ = -1;
    std::set<int> spoken_;
};

// What a command that works on gathered rows holds for its run: the settings with
// the overrides, the genre table, the rows read with both sides, the prompt and the
// WMA gate, and the exit status so far.
struct RowRun {
    explicit RowRun(const WriteArgs& opts) : prompt(opts.yesAll, opts.readOnly), gate(prompt) {}
    CliSettings cs;
    TagOptions options;
    GenreTable genres;
    RowStore store;
    BatchPrompt prompt;
    WmaErrorGate gate;
    GatherOutcome gathered;
    int status = kExitOk;

    // The writer's context over this run's options, genres, prompt and gate.
    WriterContext writerContext()
    {
        WriterContext c(options, &genres, prompt);
        c.wmaGate = &gate;
        c.view = &prompt;
        return c;
    }
};
// Settings, options ("Stamp" from --stamp), gathering and reading. false: the
// overrides were bad (already reported; exit 2).
bool StartRowRun(QStringList paths, const WriteArgs& opts, RowRun& run);

// Checks that each path exists; reports "path: error text" on stderr for each that
// does not. Returns false when any was missing.
bool ReportMissingPaths(const QStringList& paths);

void WriteStdout(const std::string& s);
void PrintErr(const QString& s);

std::string JsonEscape(const QString& s);
std::string TsvEscape(const QString& s);
// Display width in terminal cells (East Asian wide and full-width characters count 2).
int DisplayWidth(const QString& s);

} // namespace quillory::cli
