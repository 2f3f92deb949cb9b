/*
 * Fills the two genre lists, moves the ID3v2 list to and from its text file, and converts the
 * genre of the selected rows. FillGenreLists and GenreListFromText depend only on their arguments.
 * ConvertSelectedGenres walks the selection by serial, has unread rows loaded through the caller's
 * callback, and writes each converted name through ApplyFieldToRow, so a conversion is marked
 * changed like a typed edit.
 */
#include "app/GenreLists.h"

#include "app/DataFiles.h"
#include "app/FieldEditing.h"
#include "model/Fields.h"
#include "model/RowStore.h"

namespace quillory {

GenreBoxes FillGenreLists(const GenreTable& table, bool numberOrderV1, const QStringList& genreFileLines)
{
    GenreBoxes b;
    b.v1Box = table.v1ListNames(numberOrderV1);
    b.v2List = genreFileLines;
    // When the file gave no lines, the table's default ID3v2 list is used, so the list offered is
    // never the empty file.
    if (b.v2List.isEmpty())
        b.v2List = table.defaultV2List(numberOrderV1);
    return b;
}

QStringList ReadGenreFile(const QString& path)
{
    // The file's lines are joined and split again so that blank lines are dropped by the same rule
    // as the editor's text.
    return GenreListFromText(ReadArtistFile(path).join(QLatin1Char('\n')));
}

bool WriteGenreFile(const QString& path, const QStringList& genres)
{
    return WriteArtistFile(path, genres);
}

QStringList GenreListFromText(const QString& text)
{
    QStringList out;
    QString t = text;
    // Every line ending becomes LF: "Rock\r\nPop\rJazz" splits into three entries. Lines that are
    // kept are not trimmed, so " Rock " keeps its blanks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : t.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

int ConvertSelectedGenres(EditContext& ctx, GenreLanguage target, const std::function<void(int row)>& loadRow,
                          UserPrompt* progress)
{
    RowStore& store = ctx.store;
    const std::vector<std::uint64_t> serials = store.selectedSerials();
    // The progress range is the selection's size taken before the loop; rows skipped below still
    // take their step.
    if (progress)
        progress->Progress(int(serials.size()));
    int changed = 0;
    for (std::uint64_t serial : serials) {
        if (progress && progress->Cancelled())
            break;
        // Found again by serial: the events pumped below may have changed the list.
        int i = store.indexOfSerial(serial);
        // loadRow may run events that move or remove rows, so the index is looked up again; a row
        // that is gone or still unread is skipped.
        if (i >= 0 && !store.row(i).isRead() && loadRow) {
            loadRow(i);
            i = store.indexOfSerial(serial);
        }
        if (i >= 0 && store.row(i).isRead()) {
            // A row is counted only when the conversion gives a name and that name actually
            // changed the row.
            const std::optional<QString> name = ConvertGenreText(GetRowField(store.row(i), kShownBase, FieldGenre), target);
            if (name && ApplyFieldToRow(ctx, *name, i, FieldGenre))
                ++changed;
        }
        if (progress) {
            progress->Step(1);
            progress->PumpEvents();
        }
    }
    return changed;
}

} // namespace quillory
