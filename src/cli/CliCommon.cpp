/*
 * Implements the shared steps of the command-line front end. A command first turns argv into a
 * list with CliArguments and splits it with ParseWriteCommand. StartRowRun or PrepareCliRun then
 * loads the settings with the -o overrides and drops paths that cannot be named or do not exist,
 * and GatherAndLoad gathers and reads the rows. An argument that cannot be decoded is kept as
 * bytes in one process-wide list, and in the argument list it becomes a marker plus its index,
 * which UndecodableArgument resolves later. A write's questions go to BatchPrompt, which records
 * every row it spoke about; output goes through the TSV and JSON escapers.
 */
#include "cli/CliCommon.h"

#include "gather/AddSources.h"
#include "gather/Gather.h"
#include "model/Genres.h"
#include "platform/FileAccess.h"
#include "platform/SettingsStore.h"
#include "tags/Loader.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace quillory::cli {

// Writes the bytes as given, with no newline added and no conversion; callers pass text already
// built as UTF-8, such as PrintChange's lines.
void WriteStdout(const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), stdout);
}

void PrintErr(const QString& s)
{
    // The message is converted to UTF-8 and given one trailing newline, so callers pass it without
    // a line end of their own.
    QByteArray b = s.toUtf8();
    b.append('\n');
    std::fwrite(b.constData(), 1, std::size_t(b.size()), stderr);
}

bool LoadCliSettings(const QStringList& overrides, CliSettings& out)
{
    // Folders and stored settings are read first; the overrides are then applied on top in
    // argument order, and the first bad one stops the whole load.
    out.folders = ComputeFolders();
    SettingsStore store(defaultSettingsPath());
    ReadSettings(store, out.settings, out.folders);
    for (const QString& o : overrides) {
        qsizetype eq = o.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the name is empty, so both "x" and "=x" are
        // rejected; "NAME=" passes with an empty value.
        if (eq <= 0) {
            PrintErr(QStringLiteral("-o には NAME=VALUE を指定して下さい: ") + o);
            return false;
        }
        QString error;
        // The name is everything before the first '=' and the value everything after it, so
        // "a=b=c" gives the name a the value "b=c".
        if (!ApplySettingOverride(out.settings, o.left(eq), o.mid(eq + 1), &error)) {
            PrintErr(error);
            return false;
        }
    }
    return true;
}

namespace {

// A noncharacter never found in a real argument, then the argument's index.
constexpr char16_t kUndecodableMark = 0xFDD0;
// A function-local static, so the list lives for the whole process and is shared by CliArguments,
// which appends to it, and UndecodableArgument, which reads it by index.
QList<QByteArray>& undecodableArguments()
{
    static QList<QByteArray> args;
    return args;
}

void reportSkipped(const SkippedPath& s)
{
    PrintErr(DisplayNativePath(s.nativePath) + QStringLiteral(": ") + SkippedReasonText(s));
}

} // namespace

QStringList CliArguments(int argc, char** argv)
{
    QStringList out;
    // Starts at 1 so that argv[0], the program name, is not returned.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        const QString text = QFile::decodeName(raw);
        // Decoding and then encoding back must give the same bytes; a name the local file-name
        // codec cannot carry through fails this and is kept raw.
        if (QFile::encodeName(text) == raw) {
            out << text;
        } else {
            // The number is the index the bytes are about to get: the first undecodable argument
            // becomes mark+"0", the second mark+"1", so the size is read before the append.
            out << QString(QChar(kUndecodableMark)) + QString::number(undecodableArguments().size());
            undecodableArguments() << raw;
        }
    }
    return out;
}

QByteArray UndecodableArgument(const QString& argument)
{
    // Ordinary arguments, including an empty one, give an empty array, which PrepareCliRun takes
    // to mean the path has a usable name.
    if (!argument.startsWith(QChar(kUndecodableMark)))
        return {};
    bool ok = false;
    // Everything after the mark must parse as a number inside the list; anything else also yields
    // an empty array.
    const int index = argument.mid(1).toInt(&ok);
    return ok && index >= 0 && index < undecodableArguments().size() ? undecodableArguments()[index] : QByteArray();
}

bool WantsHelp(const QStringList& args)
{
    for (const QString& a : args) {
        // After "--" every argument is a path, so a file called "-h" there does not ask for help.
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return true;
    }
    return false;
}

bool ParseWriteCommand(const QStringList& args, const char* usage, WriteArgs& opts, QStringList& paths,
                       const std::function<OwnOption(const QString& arg, qsizetype& i)>& own)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // All remaining arguments become paths as they are, even those starting with '-'.
        if (a == QLatin1String("--")) {
            paths << args.mid(i + 1);
            break;
        }
        // The command's callback sees each argument before the shared write options, so it can
        // claim or refuse one of them, as convert does with --v1.
        const OwnOption mine = own ? own(a, i) : OwnOption::NotMine;
        if (mine == OwnOption::Bad) {
            std::fputs(usage, stderr);
            return false;
        }
        // TakeWriteOption may advance i past a -o value; the loop's ++i then steps over it.
        if (mine == OwnOption::Taken || TakeWriteOption(args, i, opts))
            continue;
        // A trailing "-o" with no value also lands here, because TakeWriteOption refuses it, so it
        // is reported as an unknown option.
        if (a.startsWith(QLatin1Char('-'))) {
            PrintErr(QStringLiteral("不明なオプションです: ") + a);
            std::fputs(usage, stderr);
            return false;
        }
        paths << a;
    }
    return true;
}

bool TakeWriteOption(const QStringList& args, qsizetype& i, WriteArgs& out)
{
    const QString& a = args[i];
    // Of --v1, --v2 and --both the last one given wins, since each overwrites which.
    if (a == QLatin1String("--v1"))
        out.which = WriteWhich::V1;
    else if (a == QLatin1String("--v2"))
        out.which = WriteWhich::V2;
    else if (a == QLatin1String("--both"))
        out.which = WriteWhich::Both;
    else if (a == QLatin1String("--stamp"))
        out.stamp = true;
    else if (a == QLatin1String("--yes-all"))
        out.yesAll = true;
    else if (a == QLatin1String("--readonly"))
        out.readOnly = true;
    else if (a == QLatin1String("--dry-run"))
        out.dryRun = true;
    else if (a == QLatin1String("-o") && i + 1 < args.size())
        out.overrides << args[++i];
    else
        return false;
    return true;
}

void PrintChange(const QString& path, const QString& field, const QString& oldText, const QString& newText)
{
    // Each field is TSV-escaped, so a tab or newline inside a tag cannot add columns or rows.
    WriteStdout(TsvEscape(path) + '\t' + TsvEscape(field) + '\t' + TsvEscape(oldText) + '\t' + TsvEscape(newText) +
                '\n');
}

bool PrepareCliRun(const QStringList& overrides, QStringList& paths, CliSettings& cs, TagOptions& options,
                   int& status)
{
    // On bad overrides status is left untouched and the caller exits with the usage code.
    if (!LoadCliSettings(overrides, cs))
        return false;
    status = kExitOk;
    QStringList named;
    for (const QString& p : paths) {
        // An undecodable path is reported with its raw bytes as NotUtf8 and dropped, and it sets
        // the exit status to 1 while the other paths still run.
        const QByteArray raw = UndecodableArgument(p);
        if (raw.isEmpty()) {
            named << p;
            continue;
        }
        reportSkipped(SkippedPath{raw, SkippedPath::Reason::NotUtf8, 0});
        status = kExitFailure;
    }
    // Only decodable paths reach the existence check, so a marker string is never passed to stat.
    paths = named;
    if (!ReportMissingPaths(paths))
        status = kExitFailure;
    options = TagOptionsFrom(cs.settings);
    return true;
}

GatherOutcome GatherAndLoad(const QStringList& paths, const CliSettings& cs, const TagOptions& options,
                            const GenreTable& genres, WmaErrorGate& gate, RowStore& store,
                            const std::function<bool(const QString& path)>& keep)
{
    GatherOutcome outcome;
    std::vector<SkippedPath> skipped;
    GatherOptions gather;
    gather.extensions = AcceptedExtensions();
    gather.removeDuplicates = cs.settings.doubleCheck;
    gather.skipped = &skipped;
    SilentPrompt quiet;
    // GatherPaths takes all the paths as one text, here joined by CRLF; the walk's questions go to
    // a separate SilentPrompt, not to the run's prompt.
    GatherPaths(store, paths.join(QStringLiteral("\r\n")), {}, gather, &quiet);
    for (const SkippedPath& s : skipped)
        reportSkipped(s);
    // complete is false as soon as anything was skipped, and it is also cleared below for each
    // file that cannot be opened.
    outcome.complete = skipped.empty();
    // The rows are walked from the end so that removeAt never shifts a row that has not yet been
    // checked.
    if (keep) {
        // Files named on the command line are judged too, not only those of folders.
        for (int i = store.count() - 1; i >= 0; --i)
            if (!keep(store.row(i).path()))
                store.removeAt(i);
    }
    TagLoader loader(options, &genres);
    loader.setWmaGate(&gate);
    // unreadable is sized after the keep filter, so unreadable[i] matches row i of the final
    // store.
    outcome.unreadable.assign(std::size_t(store.count()), false);
    for (int i = 0; i < store.count(); ++i) {
        // The loader shows an unopenable file as one without tags; the reason goes here.
        FileReader probe;
        // The probe only opens and closes the file to learn the error; every row is loaded whether
        // or not its file opened.
        if (!probe.open(store.row(i).path())) {
            PrintErr(store.row(i).path() + QStringLiteral(": ") + systemErrorText(probe.error()));
            outcome.unreadable[std::size_t(i)] = true;
            outcome.complete = false;
        }
        probe.close();
        loader.LoadRow(store, i, store.row(i).path(), false, true, true);
    }
    return outcome;
}

bool StartRowRun(QStringList paths, const WriteArgs& opts, RowRun& run)
{
    // paths is taken by value because PrepareCliRun removes the unnamable and missing entries from
    // it.
    if (!PrepareCliRun(opts.overrides, paths, run.cs, run.options, run.status))
        return false;
    run.options.stamp = opts.stamp;
    // The genre language is set before gathering because GatherAndLoad's loader reads genres
    // through this table.
    run.genres.setLanguage(GenreLanguageOf(run.options));
    run.gathered = GatherAndLoad(paths, run.cs, run.options, run.genres, run.gate, run.store);
    // An incomplete gather only raises the exit status to 1 and the run goes on with the rows
    // read; false is kept for bad overrides.
    if (!run.gathered.complete)
        run.status = kExitFailure;
    return true;
}

void StderrPrompt::ShowMessage(const QString& title, const QString& text, PromptIcon)
{
    PrintErr(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

Answer StderrPrompt::Ask(Question& q)
{
    PrintErr((q.title.isEmpty() ? QString() : q.title + QStringLiteral(": ")) + q.text);
    // Picks the default if it is offered, then Cancel, then No, then the last button, and Cancel
    // when there are no buttons; for {Yes, No} with default Cancel this gives No.
    if (q.buttons.contains(default_))
        return default_;
    if (q.buttons.contains(Answer::Cancel))
        return Answer::Cancel;
    if (q.buttons.contains(Answer::No))
        return Answer::No;
    return q.buttons.isEmpty() ? Answer::Cancel : q.buttons.back();
}

void BatchPrompt::ShowMessage(const QString& title, const QString& text, PromptIcon icon)
{
    StderrPrompt::ShowMessage(title, text, icon);
    // Any message marks the row being handled, so the command does not count that row as done.
    spoken_.insert(current_);
}

Answer BatchPrompt::Ask(Question& q)
{
    const bool readOnlyQuestion = !q.checkBoxText.isEmpty();
    // With --yes-all, a question offering All is answered All, except a read-only question without
    // --readonly, which falls through unticked and is refused below.
    if (yesAll_ && q.buttons.contains(Answer::All)) {
        q.checkBoxChecked = readOnlyQuestion && readOnly_;
        if (!readOnlyQuestion || readOnly_)
            return Answer::All;
    }
    // A read-only question, one with a check box, is answered Yes with the box ticked when
    // --readonly was given, even when All is not offered.
    if (readOnlyQuestion && readOnly_) {
        q.checkBoxChecked = true;
        return Answer::Yes;
    }
    // Every other question is refused with Abort, reported on stderr and recorded against the
    // current row.
    PrintErr(q.title + QStringLiteral(": ") + q.text + QStringLiteral("\n→ 応答がないため、このファイルは処理しません。"));
    spoken_.insert(current_);
    return Answer::Abort;
}

bool ReportMissingPaths(const QStringList& paths)
{
    bool all = true;
    for (const QString& p : paths) {
        struct stat st{};
        // errno from the failed stat gives the reason printed beside the path.
        if (::stat(QFile::encodeName(p).constData(), &st) != 0) {
            PrintErr(p + QStringLiteral(": ") + systemErrorText(errno));
            all = false;
        }
    }
    return all;
}

std::string JsonEscape(const QString& s)
{
    // Works on UTF-8 bytes: the quote, the backslash and control bytes are escaped, and bytes from
    // 0x80 up are copied unchanged, so non-ASCII text stays raw UTF-8 inside the quotes.
    QByteArray u = s.toUtf8();
    std::string out;
    out.reserve(std::size_t(u.size()) + 2);
    out.push_back('"');
    for (char c : u) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string TsvEscape(const QString& s)
{
    // Unlike JsonEscape this adds no quotes; the backslash is doubled so that a literal
    // backslash-t in the text stays distinct from an escaped tab.
    QByteArray u = s.toUtf8();
    std::string out;
    out.reserve(std::size_t(u.size()));
    for (char c : u) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

int DisplayWidth(const QString& s)
{
    int w = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        // A surrogate pair is joined into one code point and measured once, not once per half.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        // Control characters below 0x20 take no cell.
        if (c < 0x20)
            continue;
        bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
        // For "aあ" this gives 1 + 2 = 3.
        w += wide ? 2 : 1;
    }
    return w;
}

} // namespace quillory::cli
