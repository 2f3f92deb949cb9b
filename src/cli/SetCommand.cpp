// quillory-cli set: gathers the paths as the window does, edits every row as the
// edit boxes would, and writes the chosen side back with the writer.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "cli/EditBatch.h"
#include "model/Fields.h"
#include "model/RowEdit.h"

#include "platform/FileAccess.h"

#include <QFileInfo>
#include <cstdio>
#include <string>

namespace quillory::cli {

namespace {

struct Assignment {
    QString name;
    int field = -1;      // block field 0-7, or a fixed column (18 and up)
    int onlyBlock = -1;  // a column name fixes the block: kShownBase or kOtherBase
    QString value;
};

bool parseAssignment(const QString& arg, Assignment& out)
{
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    out.name = arg.left(eq);
    out.value = arg.mid(eq + 1);
    if (const FieldSpec* named = FieldByCliName(out.name.toStdString())) {
        out.field = named->field;
        return true;
    }
    const int column = columnByName(out.name.toStdString());
    if (column >= ColTitle && column <= ColComment && column != ColTagKind) {
        out.field = column;
        out.onlyBlock = kShownBase;
    } else if (column >= ColTitleV1 && column <= ColCommentV1 && column != ColTagKindV1) {
        out.field = column - kOtherBase;
        out.onlyBlock = kOtherBase;
    } else if (column >= kBlockFieldCount && FindField(column)) {
        out.field = column;
    } else {
        return false;
    }
    return true;
}

// The picture file must be there to be read before anything is written.
bool checkPictureFile(const QString& value)
{
    if (value.isEmpty() || value == kPictureDelete || value == kPictureInfo)
        return true;
    FileReader file;
    if (file.open(value))
        return true;
    PrintErr(QStringLiteral("picture=") + value + QStringLiteral(": ") + systemErrorText(file.error()));
    return false;
}

} // namespace

const char* SetUsage()
{
    static const std::string usage = std::string("使い方: quillory-cli set ") + kWriteOptionsUsage + "\n" +
        "                        FIELD=VALUE... -- PATH...\n"
        "  FIELD: title artist album genre track year comment composer lyricist label discset\n"
        "         lyrics copyright encoder url picture、または列名 (ColTitle, ColTitleV1, ...)\n"
        "  picture=画像ファイル / picture=削除\n"
        "  --dry-run: 変更内容を表示するだけで、ファイルには書き込みません\n";
    return usage.c_str();
}

int RunSet(const QStringList& args)
{
    WriteArgs opts;
    std::vector<Assignment> edits;
    QStringList paths;
    bool sawSeparator = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) {
            paths = args.mid(i + 1);
            sawSeparator = true;
            break;
        }
        if (TakeWriteOption(args, i, opts))
            continue;
        if (a.startsWith(QLatin1Char('-'))) {
            PrintErr(QStringLiteral("不明なオプションです: ") + a);
            std::fputs(SetUsage(), stderr);
            return kExitUsage;
        }
        Assignment e;
        if (!parseAssignment(a, e)) {
            PrintErr(QStringLiteral("不明な項目です: ") + a);
            std::fputs(SetUsage(), stderr);
            return kExitUsage;
        }
        edits.push_back(e);
    }
    if (!sawSeparator || paths.isEmpty() || edits.empty()) {
        std::fputs(SetUsage(), stderr);
        return kExitUsage;
    }
    bool picturesOk = true;
    for (Assignment& e : edits) {
        if (e.field != ColPicture)
            continue;
        if (!checkPictureFile(e.value))
            picturesOk = false;
        else if (!e.value.isEmpty() && e.value != kPictureDelete && e.value != kPictureInfo)
            e.value = QFileInfo(e.value).absoluteFilePath();
    }
    if (!picturesOk)
        return kExitFailure; // nothing is written when the picture cannot be read

    const WriteWhich which = opts.which;
    return RunEditBatch(paths, opts, [&](const ListRow&, PrimarySide view, const EditField& edit) {
        for (const Assignment& e : edits) {
            if (e.onlyBlock >= 0) {
                edit(SideOfBase(e.onlyBlock, view), e.field, e.value);
                continue;
            }
            const bool perRow = e.field >= kBlockFieldCount;
            if (which != WriteWhich::V1)
                edit(TagSide::V2, e.field, e.value);
            // A per-row field asked for the ID3v1 side alone is refused with its reason.
            if (which != WriteWhich::V2 && (!perRow || which == WriteWhich::V1))
                edit(TagSide::V1, e.field, e.value);
        }
    });
}

} // namespace quillory::cli
