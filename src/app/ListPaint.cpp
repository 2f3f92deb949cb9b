/*
 * Turns a ListRow into what the view paints: the cell texts, a text colour from the row's state,
 * per-cell change marks, and background colours from the five schemes, the stripe setting and the
 * ID3v1 tint. Every function works only on its arguments. Colours are packed 0xRRGGBB values,
 * built with rgb() and taken apart with red, green and blue.
 */
#include "app/ListPaint.h"

#include "app/EditorState.h"
#include "model/Fields.h"
#include "model/RowStore.h"
#include "tags/Loader.h"

#include <QLocale>
#include <algorithm>
#include <array>

namespace quillory {

QString FormatTagSize(const QString& text)
{
    bool ok = false;
    // The English locale gives comma separators whatever the user's locale is: "1234567" becomes
    // "1,234,567", while "12a" fails to parse and shows nothing.
    qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n == 0)
        return {};
    return QLocale(QLocale::English).toString(n);
}

QString ListCellText(const ListRow& row, int column)
{
    if (column == 0)
        return row.caption;
    // Column k shows sub-item k-1; a column past the last sub-item gives empty text instead of
    // reading out of range.
    int sub = column - 1;
    if (sub < 0 || sub >= kSubItemCount)
        return {};
    if (sub == ColTagSize)
        return FormatTagSize(row.sub[std::size_t(sub)]);
    return row.sub[std::size_t(sub)];
}

RowTextColour RowTextColourOf(const ListRow& row)
{
    const QString& mask = row.sub[ColChangedV2];
    // Images 9 and 10 count as playing only while the mask is "0"; image 11 counts as playing even
    // on an edited row. So an edited row with image 10 shows as Edited.
    bool unchanged = mask == QLatin1String("0");
    if ((row.image >= 9 && row.image <= 11 && unchanged) || row.image == 11)
        return RowTextColour::Playing;
    if (!unchanged)
        return RowTextColour::Edited;
    // Edited is checked before Wave and WMA, so an edited ".wav" row is painted in the edited
    // colour.
    if (KindOf(row) == RowKind::Wave)
        return RowTextColour::Wave;
    if (row.sub[ColTagKind] == QLatin1String("wma"))
        return RowTextColour::Wma;
    return RowTextColour::Default;
}

Rgb TextColourRgb(RowTextColour c, Rgb defaultColour)
{
    switch (c) {
    case RowTextColour::Wma: return rgb(0, 0, 0x93);
    case RowTextColour::Wave: return rgb(0x80, 0x80, 0);
    case RowTextColour::Edited: return rgb(0xEA, 0, 0);
    case RowTextColour::Playing: return rgb(0, 0, 0xFF);
    case RowTextColour::Default: break;
    }
    return defaultColour;
}

bool CellChanged(const ListRow& row, int column, PrimarySide side)
{
    // Columns outside both ranges, and fields whose ChangeBit is 0, are never marked. The mask is
    // decimal text: mask "6" (binary 110) marks the field with bit 2 and not the one with bit 1. A
    // mask that is not a number marks nothing.
    int sub = column - 1;
    int field;
    const QString* mask;
    if (sub >= 0 && sub < kBlockFieldCount) {
        field = sub;
        mask = &row.sub[ColChangedV2];
    } else if (sub >= ColComposer && sub < kSubItemCount) {
        field = sub;
        mask = &row.sub[std::size_t(v2Base(side) + FieldChanged)];
    } else {
        return false;
    }
    unsigned bit = ChangeBit(field);
    if (bit == 0)
        return false;
    bool ok = false;
    unsigned value = mask->toUInt(&ok);
    return ok && (value & bit) != 0;
}

const ColourScheme& ColourSchemeAt(int index)
{
    static const std::array<ColourScheme, kColourSchemeCount> schemes = {{
        {QStringLiteral("Gray"), rgb(0xD4, 0xD0, 0xC8), rgb(0xF4, 0xF2, 0xEE), rgb(0x80, 0x80, 0x80),
         rgb(0x20, 0x20, 0x20), rgb(0xC0, 0xBC, 0xB4), -156},
        {QStringLiteral("Navy"), rgb(0xB8, 0xC8, 0xE0), rgb(0xEE, 0xF2, 0xFA), rgb(0x30, 0x40, 0x70),
         rgb(0x10, 0x18, 0x40), rgb(0x9C, 0xB0, 0xD4), 0},
        {QStringLiteral("Purple"), rgb(0xD0, 0xC0, 0xE0), rgb(0xF6, 0xF0, 0xFA), rgb(0x58, 0x38, 0x78),
         rgb(0x30, 0x10, 0x48), rgb(0xBC, 0xA8, 0xD4), 60},
        {QStringLiteral("Wine Red"), rgb(0xE0, 0xC0, 0xC4), rgb(0xFA, 0xF0, 0xF0), rgb(0x78, 0x28, 0x38),
         rgb(0x48, 0x08, 0x18), rgb(0xD4, 0xA8, 0xAE), 120},
        {QStringLiteral("Green"), rgb(0xC4, 0xDC, 0xC0), rgb(0xF0, 0xF8, 0xEE), rgb(0x30, 0x60, 0x30),
         rgb(0x10, 0x38, 0x10), rgb(0xA8, 0xCC, 0xA4), -100},
    }};
    // The table is built once on first use. Index 7 or -1 gives "Gray".
    return schemes[std::size_t(index >= 0 && index < kColourSchemeCount ? index : 0)];
}

Rgb MixTowardWhite(Rgb c, int amount)
{
    // Integer mixing rounds down: channel 100 moved by 80 becomes 100 + 155*80/255 = 148, and
    // amount 255 gives white.
    amount = std::clamp(amount, 0, 255);
    auto mix = [amount](int v) { return v + (255 - v) * amount / 255; };
    return rgb(mix(red(c)), mix(green(c)), mix(blue(c)));
}

Rgb Darken(Rgb c, int amount)
{
    // Each channel stops at 0: channel 3 darkened by 5 gives 0.
    auto d = [amount](int v) { return std::max(0, v - amount); };
    return rgb(d(red(c)), d(green(c)), d(blue(c)));
}

StripeColours StripeColoursFor(Rgb panel, bool gridLines)
{
    // With grid lines both stripes are lighter, so the lines stay visible between rows.
    return gridLines ? StripeColours{MixTowardWhite(panel, 80), MixTowardWhite(panel, 120)}
                     : StripeColours{MixTowardWhite(panel, 30), MixTowardWhite(panel, 70)};
}

ViewColours ListViewColours(bool v1View, Rgb window, Rgb panel)
{
    // The ID3v2 view keeps the window and panel colours as given.
    if (!v1View)
        return {window, panel};
    // The active box colour, lightened so that black text keeps its contrast.
    constexpr Rgb kV1Tint = rgb(kActiveBoxRgb.r, kActiveBoxRgb.g, kActiveBoxRgb.b);
    // The window colour is lightened more (170) than the stripe base (40), so the list background
    // is paler than its stripes.
    return {MixTowardWhite(kV1Tint, 170), MixTowardWhite(kV1Tint, 40)};
}

Rgb RowBackground(int index, bool playing, bool striped, const StripeColours& stripes, Rgb window)
{
    // Without stripes a playing row takes the even stripe colour so that it stands out from the
    // window colour. With stripes it takes its own stripe darkened by 5.
    if (!striped)
        return playing ? stripes.even : window;
    Rgb own = index % 2 == 0 ? stripes.even : stripes.odd;
    return playing ? Darken(own, 5) : own;
}

} // namespace quillory
