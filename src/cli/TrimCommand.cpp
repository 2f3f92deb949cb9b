// quillory-cli trim: removes blanks at both ends of every line of the text fields, as
// "前後の空白を取除く(&X)" does for the selected rows, and writes the chosen side.
#include "cli/Commands.h"

#include "app/EditorState.h"
#include "cli/CliCommon.h"
#include "cli/EditBatch.h"
#include "model/Fields.h"
#include "tools/SmallEdits.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quillory::cli {

// Kept in a static, so the returned pointer stays valid for the program's lifetime.
const char* TrimUsage()
{
    static const std::string usage = std::string("使い方: quillory-cli trim [--field FIELD]... ") + kWriteOptionsUsage +
        " PATH...\n"
        "  FIELD: title artist album genre track year comment composer lyricist label url\n"
        "         copyright encoder lyrics (省略時は全て。ID3v1 側は title artist album track year comment)\n"
        "  空白数の集計は標準エラーに表示します\n";
    return usage.c_str();
}

int RunTrim(const QStringList& args)
{
    WriteArgs opts;
    QStringList paths;
    std::vector<int> wanted;
    // The callback claims only "--field NAME"; a name outside the fields TrimRow handles on the
    // ID3v2 side is refused. Repeated --field options add up.
    const bool parsed = ParseWriteCommand(args, TrimUsage(), opts, paths, [&](const QString& a, qsizetype& i) {
        if (a != QLatin1String("--field") || i + 1 >= args.size())
            return OwnOption::NotMine;
        const QString name = args[++i];
        const FieldSpec* f = FieldByCliName(name.toStdString());
        const auto& trimmed = TrimmedFields(TagSide::V2);
        if (!f || std::find(trimmed.begin(), trimmed.end(), f->field) == trimmed.end()) {
            PrintErr(QStringLiteral("不明な項目です: ") + name);
            return OwnOption::Bad;
        }
        wanted.push_back(f->field);
        return OwnOption::Taken;
    });
    if (!parsed)
        return kExitUsage;
    if (paths.isEmpty()) {
        std::fputs(TrimUsage(), stderr);
        return kExitUsage;
    }

    // Sides come in the order V2 then V1, and tallies[s] keeps the counts for sides[s].
    std::vector<TagSide> sides;
    if (opts.which != WriteWhich::V1)
        sides.push_back(TagSide::V2);
    if (opts.which != WriteWhich::V2)
        sides.push_back(TagSide::V1);
    std::vector<TrimTally> tallies;
    for (TagSide side : sides)
        tallies.emplace_back(side);
    int rows = 0;
    const int status = RunEditBatch(paths, opts, [&](const ListRow& row, PrimarySide view, const EditField& edit) {
        ++rows;
        for (std::size_t s = 0; s < sides.size(); ++s) {
            const TagSide side = sides[s];
            // Frame text codes are read from the file for the ID3v2 side only, once for each row.
            const FrameTextCodes codes = side == TagSide::V2 ? ReadFrameTextCodes(row.path()) : FrameTextCodes{};
            std::vector<FieldTrim> trims = TrimRow(row, side, BaseOfSide(side, view), TrimEncodingsFor(side, &codes));
            // With no --field every trimmed field is kept.
            if (!wanted.empty())
                std::erase_if(trims, [&](const FieldTrim& t) {
                    return std::find(wanted.begin(), wanted.end(), t.field) == wanted.end();
                });
            tallies[s].addRow(trims);
            for (const FieldTrim& t : trims)
                edit(side, t.field, t.newText);
        }
    });
    // One summary for each side, counted over every row the batch visited; it is skipped only
    // after a usage error.
    if (status != kExitUsage)
        for (const TrimTally& t : tallies)
            PrintErr(t.message(rows));
    return status;
}

} // namespace quillory::cli
