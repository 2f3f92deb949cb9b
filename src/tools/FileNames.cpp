#include "tools/FileNames.h"

#include <QTextBoundaryFinder>

namespace quillory {

namespace {

struct Replacement {
    char16_t from;
    char16_t to;
};
constexpr Replacement kReplacements[] = {
    {u'.', u'．'}, {u'/', u'／'}, {u'"', u'”'}, {u':', u'：'}, {u';', u'；'}, {u'*', u'＊'},
    {u'<', u'＜'}, {u'>', u'＞'}, {u'?', u'？'}, {u'\\', u'￥'}, {u'|', u'｜'},
};

// Bytes of the UTF-8 form of the code point starting at s[i]; *units is its length in
// UTF-16 units. A lone surrogate counts as U+FFFD, which is what toUtf8() writes.
int utf8Length(const QString& s, qsizetype i, int* units)
{
    const char16_t c = s[i].unicode();
    *units = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *units = 2;
        return 4;
    }
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return 3;
}

int utf8Size(const QString& s)
{
    int total = 0;
    for (qsizetype i = 0; i < s.size();) {
        int units = 1;
        total += utf8Length(s, i, &units);
        i += units;
    }
    return total;
}

// Length in UTF-16 units of the longest start of s that fits in budget bytes of
// UTF-8, ending between two code points and, where the start is not left empty by
// it, between two characters as shown (a base letter keeps its combining marks).
qsizetype cutPosition(const QString& s, int budget)
{
    qsizetype pos = 0;
    int used = 0;
    while (pos < s.size()) {
        int units = 1;
        const int n = utf8Length(s, pos, &units);
        if (used + n > budget)
            break;
        used += n;
        pos += units;
    }
    if (pos == 0 || pos == s.size())
        return pos;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    graphemes.setPosition(pos);
    if (graphemes.isAtBoundary())
        return pos;
    const qsizetype previous = graphemes.toPreviousBoundary();
    return previous > 0 ? previous : pos;
}

} // namespace

QString MakeSafeFileName(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        for (const Replacement& r : kReplacements) {
            if (c.unicode() == r.from) {
                c = QChar(r.to);
                break;
            }
        }
    }
    return out;
}

bool HasUnsafeFileNameChar(const QString& text)
{
    for (const QChar c : text)
        for (const Replacement& r : kReplacements)
            if (c.unicode() == r.from)
                return true;
    return false;
}

FittedName FitFileName(const QString& stem, const QString& ext)
{
    FittedName out;
    auto refuse = [&](const QString& why) {
        out.refusal = why;
        out.note = why;
        return out;
    };
    for (const QString* part : {&stem, &ext})
        if (part->contains(QLatin1Char('/')) || part->contains(QChar(0)))
            return refuse(kBadCharRefusal);
    const QString whole = stem + ext;
    if (whole == QLatin1String(".") || whole == QLatin1String(".."))
        return refuse(kDotNameRefusal);
    if (stem.isEmpty())
        return refuse(kEmptyNameRefusal);
    const int budget = kMaxFileNameBytes - utf8Size(ext);
    if (utf8Size(stem) <= budget) {
        out.name = whole;
        return out;
    }
    const qsizetype keep = budget > 0 ? cutPosition(stem, budget) : 0;
    if (keep == 0) // not even one character before the extension
        return refuse(kLongExtensionRefusal);
    out.name = stem.left(keep) + ext;
    out.cut = true;
    out.note = kNameCutNote;
    return out;
}

QString FileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

QString FileStem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace quillory
