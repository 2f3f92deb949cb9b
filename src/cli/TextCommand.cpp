// quillory-cli text: the string conversion tools on one field of every row — case,
// width and kana conversion, or an edit around a target string — written like set.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "cli/EditBatch.h"
#include "model/Fields.h"
#include "tools/Mojibake.h"
#include "tools/StringConvert.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quillory::cli {

namespace {

// What the command does to the field's text. Further text repairs join as kinds here.
struct TextJob {
    // Starts as None and is set by whichever operation option was seen last; RunText counts those
    // options and refuses anything but exactly one, so a second operation never quietly overrides
    // the first.
    enum class Kind { None, Convert, TargetEdit, RepairMojibake };
    Kind kind = Kind::None;
    // Each spec gets only its option while parsing; RunText fills in the width classes and the
    // capitalize exceptions after the loop, once every option has been read.
    std::vector<ConvertSpec> conversions; // applied in order
    // Op, target, text, side and prepend are set while parsing; sameField and deleteSource are set
    // only during the --move checks.
    TargetEdit edit;
    // The field index from textField, or -1 until a valid --field is seen; RunText refuses to run
    // while it is still -1.
    int field = -1;
    // Stays -1 unless the operation is a move; -1 is below kBlockFieldCount, so it never makes the
    // job per-row by itself.
    int destination = -1; // move: the field the taken part goes to
};

struct NamedOption {
    const char* name;
    ConvertOption option;
};
// Looked up by exact, case-sensitive match against each comma-separated piece of --convert.
constexpr NamedOption kConvertNames[] = {
    {"upper", ConvertOption::Upper},
    {"lower", ConvertOption::Lower},
    {"capitalize", ConvertOption::Capitalize},
    {"full", ConvertOption::ToFullWidth},
    {"half", ConvertOption::ToHalfWidth},
    {"hiragana", ConvertOption::KatakanaToHiragana},
    {"katakana", ConvertOption::HiraganaToKatakana},
    {"half-katakana", ConvertOption::HiraganaToHalfKatakana},
    {"half-hiragana", ConvertOption::HalfKatakanaToHiragana},
};

struct NamedClass {
    const char* name;
    unsigned bit;
};
// Each name chosen with --classes ORs its bit into one mask, and that mask is shared by every
// conversion.
constexpr NamedClass kClassNames[] = {
    {"all", WidthAll},       {"kana", WidthKana},     {"alpha", WidthAlpha},
    {"digit", WidthDigit},   {"symbol", WidthSymbol}, {"space", WidthSpace},
};

struct NamedSide {
    const char* name;
    TargetSide side;
};
// Any name is accepted at parse time; "itself" is refused later for --move, and --insert refuses
// --side altogether.
constexpr NamedSide kSideNames[] = {
    {"before", TargetSide::Before},          {"before-target", TargetSide::BeforeWithTarget},
    {"after", TargetSide::After},            {"target-after", TargetSide::AfterWithTarget},
    {"itself", TargetSide::Itself},
};

// Gives -1 both for an unknown name and for a known field that IsTextToolField rejects, so callers
// report both with one message.
int textField(const QString& name)
{
    const FieldSpec* f = FieldByCliName(name.toStdString());
    return f && IsTextToolField(f->field) ? f->field : -1;
}

// Returns kExitUsage so that a caller can write "return usageError(...)"; an empty message prints
// only the usage text.
int usageError(const QString& message)
{
    if (!message.isEmpty())
        PrintErr(message);
    std::fputs(TextUsage(), stderr);
    return kExitUsage;
}

// One side of the row through the job; every field that changes is asked for.
void proposeSide(const ListRow& row, PrimarySide view, TagSide side, const TextJob& job, const EditField& edit)
{
    // Read from the given side as the current view shows it; every kind of job starts from this
    // text.
    const QString source = SideFieldText(row, job.field, side, view);
    // An edit is proposed only when the repair changed something, so rows it leaves as they are
    // produce no write.
    if (job.kind == TextJob::Kind::RepairMojibake) {
        const QString text = RepairMojibake(source);
        if (text != source)
            edit(side, job.field, text);
        return;
    }
    if (job.kind == TextJob::Kind::Convert) {
        QString text = source;
        // Chained: each conversion works on the previous one's output, so the order given to
        // --convert is the order applied.
        for (const ConvertSpec& c : job.conversions)
            text = ConvertText(text, c);
        if (text != source)
            edit(side, job.field, text);
        return;
    }
    const bool move = job.edit.op == TargetEditOp::Move;
    // Only a move reads the second field; other operations pass an empty destination.
    const QString destination = move ? SideFieldText(row, job.destination, side, view) : QString();
    const TargetEditResult r = ApplyTargetEdit(source, destination, job.edit);
    // Each of the two fields is proposed only if its text changed; a move whose target is not
    // found changes neither.
    if (move && r.destination != destination)
        edit(side, job.destination, r.destination);
    if (r.source != source)
        edit(side, job.field, r.source);
}

} // namespace

const char* TextUsage()
{
    // Built once on the first call and kept in a static, so the returned pointer stays valid for
    // the whole program.
    static const std::string usage = std::string("使い方: quillory-cli text --field FIELD OPERATION ") +
        kWriteOptionsUsage + " PATH...\n"
        "  FIELD: title artist album comment composer lyricist label copyright encoder\n"
        "  OPERATION:\n"
        "    --convert OP[,OP...] [--classes CLASS[,CLASS...]]\n"
        "        OP: upper lower capitalize full half hiragana katakana half-katakana half-hiragana\n"
        "        CLASS (full/half の対象): all kana alpha digit symbol space (既定 all)\n"
        "        capitalize は設定 \"exclusion list\" の文字を単語の一部とみなします (-o で指定可)\n"
        "    --insert TEXT (--before|--after) TARGET\n"
        "    --replace TARGET --with TEXT\n"
        "    --delete TARGET [--side before|before-target|after|target-after|itself] (既定 itself)\n"
        "    --move TARGET --to FIELD [--side before|before-target|after|target-after] (既定 before)\n"
        "        [--at start|end] (既定 end) [--keep-source]\n"
        "    --repair-mojibake\n"
        "        別の文字コードで読まれて文字化けした日本語を元に戻します (元に戻せると確かめられた時だけ)\n"
        "  --dry-run: 変更内容を表示するだけで、ファイルには書き込みません\n";
    return usage.c_str();
}

int RunText(const QStringList& args)
{
    WriteArgs opts;
    TextJob job;
    QStringList paths;
    QString classesArg, toArg;
    bool keepSource = false;
    bool insertTargetGiven = false; // --before or --after
    bool withGiven = false;
    bool sideGiven = false;
    int operations = 0;
    // Moves i onto the option's value; false when the option is the last argument.
    const auto value = [&](qsizetype& i, QString& out) {
        if (i + 1 >= args.size())
            return false;
        out = args[++i];
        return true;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString v;
        // Everything after "--" is a path, even text that starts with "-".
        if (a == QLatin1String("--")) {
            paths << args.mid(i + 1);
            break;
        }
        if (TakeWriteOption(args, i, opts))
            continue;
        // Unlike set, bare paths may stand between the options.
        if (!a.startsWith(QLatin1Char('-'))) {
            paths << a;
            continue;
        }
        // Options without a value are handled before value() runs, so they never swallow the next
        // argument.
        if (a == QLatin1String("--keep-source")) {
            keepSource = true;
            continue;
        }
        if (a == QLatin1String("--repair-mojibake")) {
            ++operations;
            job.kind = TextJob::Kind::RepairMojibake;
            continue;
        }
        // Every option reaching here takes a value, so an unknown option given last is reported as
        // missing its value, not as unknown.
        if (!value(i, v))
            return usageError(QStringLiteral("値がありません: ") + a);
        if (a == QLatin1String("--field")) {
            job.field = textField(v);
            if (job.field < 0)
                return usageError(QStringLiteral("不明な項目です: ") + v);
        } else if (a == QLatin1String("--convert")) {
            ++operations;
            job.kind = TextJob::Kind::Convert;
            // An empty piece, as in "upper,", matches no name and is refused.
            for (const QString& name : v.split(QLatin1Char(','))) {
                const auto* named = std::find_if(std::begin(kConvertNames), std::end(kConvertNames),
                                                 [&](const NamedOption& n) { return name == QLatin1String(n.name); });
                if (named == std::end(kConvertNames))
                    return usageError(QStringLiteral("不明な変換です: ") + name);
                ConvertSpec spec;
                spec.option = named->option;
                job.conversions.push_back(spec);
            }
        } else if (a == QLatin1String("--classes")) {
            // Kept as text and parsed after the loop, where it is known whether the operation is
            // --convert.
            classesArg = v;
        } else if (a == QLatin1String("--insert")) {
            ++operations;
            job.kind = TextJob::Kind::TargetEdit;
            job.edit.op = TargetEditOp::Insert;
            job.edit.text = v;
        } else if (a == QLatin1String("--before") || a == QLatin1String("--after")) {
            // Also sets the target that --replace, --delete and --move set; a later option of
            // either kind overwrites it.
            job.edit.side = a == QLatin1String("--before") ? TargetSide::Before : TargetSide::After;
            job.edit.target = v;
            insertTargetGiven = true;
        } else if (a == QLatin1String("--replace")) {
            ++operations;
            job.kind = TextJob::Kind::TargetEdit;
            job.edit.op = TargetEditOp::Replace;
            job.edit.target = v;
        } else if (a == QLatin1String("--with")) {
            job.edit.text = v;
            withGiven = true;
        } else if (a == QLatin1String("--delete") || a == QLatin1String("--move")) {
            ++operations;
            job.kind = TextJob::Kind::TargetEdit;
            job.edit.op = a == QLatin1String("--delete") ? TargetEditOp::Delete : TargetEditOp::Move;
            job.edit.target = v;
        } else if (a == QLatin1String("--side")) {
            const auto* named = std::find_if(std::begin(kSideNames), std::end(kSideNames),
                                             [&](const NamedSide& n) { return v == QLatin1String(n.name); });
            if (named == std::end(kSideNames))
                return usageError(QStringLiteral("不明な位置です: ") + v);
            sideGiven = true;
            job.edit.side = named->side;
        } else if (a == QLatin1String("--to")) {
            toArg = v;
        } else if (a == QLatin1String("--at")) {
            if (v != QLatin1String("start") && v != QLatin1String("end"))
                return usageError(QStringLiteral("--at には start か end を指定して下さい: ") + v);
            // Anything but start or end is refused; end keeps prepend false.
            job.edit.prepend = v == QLatin1String("start");
        } else {
            return usageError(QStringLiteral("不明なオプションです: ") + a);
        }
    }
    // For example, "--replace a --with b --delete c" counts two operations and fails here, as does
    // --convert given twice.
    if (job.field < 0 || operations != 1 || paths.isEmpty())
        return usageError({});

    if (job.kind == TextJob::Kind::RepairMojibake) {
        // Repairing takes no options at all; each of these belongs to another operation.
        if (insertTargetGiven || withGiven || sideGiven || keepSource || !toArg.isEmpty() || !classesArg.isEmpty())
            return usageError(QStringLiteral("この操作には使えないオプションがあります"));
    } else if (job.kind == TextJob::Kind::Convert) {
        // With no --classes every class is converted; "kana,digit" gives WidthKana | WidthDigit.
        unsigned classes = classesArg.isEmpty() ? unsigned(WidthAll) : 0;
        if (!classesArg.isEmpty()) {
            for (const QString& name : classesArg.split(QLatin1Char(','))) {
                const auto* named = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                                 [&](const NamedClass& n) { return name == QLatin1String(n.name); });
                if (named == std::end(kClassNames))
                    return usageError(QStringLiteral("不明な文字の種類です: ") + name);
                classes |= named->bit;
            }
        }
        bool capitalize = false;
        for (ConvertSpec& c : job.conversions) {
            c.widthClasses = classes;
            capitalize = capitalize || c.option == ConvertOption::Capitalize;
        }
        // Settings are loaded only when a capitalize is asked for; if they cannot be loaded the
        // command exits with kExitUsage.
        if (capitalize) {
            CliSettings cs;
            if (!LoadCliSettings(opts.overrides, cs))
                return kExitUsage;
            // The exclusion list is handed to every spec, not only to the capitalize ones.
            for (ConvertSpec& c : job.conversions)
                c.capitalExceptions = cs.settings.exclusionList;
        }
    } else {
        const TargetEditOp op = job.edit.op;
        // The side of an insert comes from --before or --after, so a --side given with it is
        // refused.
        if (op == TargetEditOp::Insert && (!insertTargetGiven || sideGiven))
            return usageError(QStringLiteral("--insert には --before か --after で対象文字列を指定して下さい"));
        if (op == TargetEditOp::Replace && !withGiven)
            return usageError(QStringLiteral("--replace には --with で置換文字列を指定して下さい"));
        // An option of another operation is a mistake, not something to ignore.
        if ((insertTargetGiven && op != TargetEditOp::Insert) || (withGiven && op != TargetEditOp::Replace) ||
            ((!toArg.isEmpty() || keepSource) && op != TargetEditOp::Move))
            return usageError(QStringLiteral("この操作には使えないオプションがあります"));
        // A delete without --side removes just the target text.
        if (op == TargetEditOp::Delete && !sideGiven)
            job.edit.side = TargetSide::Itself;
        if (op == TargetEditOp::Move) {
            // A move without --side takes the text before the target.
            if (!sideGiven)
                job.edit.side = TargetSide::Before;
            if (job.edit.side == TargetSide::Itself)
                return usageError(QStringLiteral("--move では itself は指定できません"));
            job.destination = textField(toArg);
            if (job.destination < 0)
                return usageError(QStringLiteral("--move には --to で移動先の項目を指定して下さい"));
            // Tells ApplyTargetEdit that the source and the destination are the same field.
            job.edit.sameField = job.destination == job.field;
            // The taken text leaves the source unless --keep-source was given.
            job.edit.deleteSource = !keepSource;
        }
        // Holds for insert, replace, delete and move alike; an empty --before "" ends up here too.
        if (job.edit.target.isEmpty())
            return usageError(QStringLiteral("対象文字列が空です"));
    }

    const WriteWhich which = opts.which;
    // True when either field lies outside the block fields, which changes which sides are proposed
    // below.
    const bool perRow = job.field >= kBlockFieldCount || job.destination >= kBlockFieldCount;
    return RunEditBatch(paths, opts, [&](const ListRow& row, PrimarySide view, const EditField& edit) {
        // The window leaves these rows alone without a word; so does the command line.
        if (TextToolSkipsRow(row, job.field, job.destination))
            return;
        // The ID3v2 side is proposed unless only ID3v1 was asked for.
        if (which != WriteWhich::V1)
            proposeSide(row, view, TagSide::V2, job, edit);
        // A per-row field asked for the ID3v1 side alone is refused with its reason.
        if (which != WriteWhich::V2 && (!perRow || which == WriteWhich::V1))
            proposeSide(row, view, TagSide::V1, job, edit);
    });
}

} // namespace quillory::cli
