#include "model/Fields.h"

#include <algorithm>

namespace quillory {

const FieldSpec* FindField(int field)
{
    for (const FieldSpec& f : kFields)
        if (f.field == field)
            return &f;
    return nullptr;
}

const FieldSpec* FieldByCliName(std::string_view name)
{
    for (const FieldSpec& f : kFields)
        if (f.cliName == name)
            return &f;
    return nullptr;
}

const std::array<const FieldSpec*, kFields.size()>& FieldsInV2WriteOrder()
{
    static const auto order = [] {
        std::array<const FieldSpec*, kFields.size()> o{};
        for (std::size_t i = 0; i < kFields.size(); ++i)
            o[i] = &kFields[i];
        std::sort(o.begin(), o.end(), [](const FieldSpec* a, const FieldSpec* b) { return a->v2WriteRank < b->v2WriteRank; });
        return o;
    }();
    return order;
}

RowKind KindOf(const ListRow& row)
{
    if (row.path().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        return RowKind::Wave;
    // A RIFF MP3 without a LIST/INFO chunk shows no "riff" yet, but its tag side is
    // written as one.
    if (row.path().endsWith(QLatin1String(".rmp"), Qt::CaseInsensitive))
        return RowKind::Riff;
    // Only the tag side's block can say "riff" or "wma"; which block that is depends
    // on the view, so both are asked.
    for (int base : {kShownBase, kOtherBase}) {
        const QString& kind = row.sub[std::size_t(base + FieldTagKind)];
        if (kind == QLatin1String("riff"))
            return RowKind::Riff;
        if (kind == QLatin1String("wma"))
            return RowKind::Wma;
    }
    return RowKind::Id3;
}

QString KindName(RowKind kind)
{
    switch (kind) {
    case RowKind::Riff: return QStringLiteral("RIFF");
    case RowKind::Wave: return QStringLiteral("WAVE");
    case RowKind::Wma: return QStringLiteral("WMA");
    case RowKind::Id3: break;
    }
    return QStringLiteral("MP3");
}

bool KindHolds(RowKind kind, const FieldSpec& field, bool v1)
{
    if (v1)
        return field.inV1() && kind != RowKind::Wave;
    if (kind == RowKind::Riff || kind == RowKind::Wave)
        return field.riffInfo;
    return true;
}

} // namespace quillory
