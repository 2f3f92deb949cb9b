// File names from tag text: the full-width table and the Linux name rules.
#include "tools/FileNames.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

int utf8Bytes(const QString& s) { return int(s.toUtf8().size()); }

// Returns true for a high surrogate that is not followed by a low one, including one at the very
// end, and for a low surrogate that has no high one before it.
bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a good pair, so the next check does not take it for a
            // lone low surrogate.
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Each of the eleven characters becomes its full-width form. The mixed case shows that every
// occurrence is replaced, two dots in a row included, and that the empty string passes through
// unchanged.
TEST(MakeSafeFileName, ReplacesEachOfTheElevenCharacters)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u".", u"．"}, {u"/", u"／"}, {u"\"", u"”"}, {u":", u"："}, {u";", u"；"}, {u"*", u"＊"},
        {u"<", u"＜"}, {u">", u"＞"}, {u"?", u"？"}, {u"\\", u"￥"}, {u"|", u"｜"},
        {u"a.b/c..d", u"a．b／c．．d"},
        // Everything else stays: other ASCII marks, full-width forms, kana.
        {u"&'()[]{}!#$%=~^`@+,-_ ", u"&'()[]{}!#$%=~^`@+,-_ "},
        {u"アーティスト／曲", u"アーティスト／曲"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(MakeSafeFileName(in), QString::fromUtf16(c.out)) << in.toStdString();
        // HasUnsafeFileNameChar must agree with whether MakeSafeFileName changes the text, so a
        // caller can ask without building the replacement.
        EXPECT_EQ(HasUnsafeFileNameChar(in), MakeSafeFileName(in) != in) << in.toStdString();
    }
}

TEST(FitFileName, RefusesWhatLinuxCannotNameOrWouldHide)
{
    // Both long-extension cases fail on bytes. With 260 x's the extension alone is over 255 bytes.
    // With 253 x's the dot and extension take 254, which leaves 1 byte, and the 3 bytes of "あ" do
    // not fit, so not even one stem character can stay.
    const struct {
        QString stem;
        QString ext;
        QString refusal;
    } cases[] = {
        {QString(), QStringLiteral(".mp3"), kEmptyNameRefusal},
        {QString(), QString(), kEmptyNameRefusal},
        {QStringLiteral("."), QString(), kDotNameRefusal},
        {QStringLiteral("."), QStringLiteral("."), kDotNameRefusal},
        {QStringLiteral("a/b"), QStringLiteral(".mp3"), kBadCharRefusal},
        {QStringLiteral("a"), QStringLiteral(".m/3"), kBadCharRefusal},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral(".mp3"), kBadCharRefusal},
        {QStringLiteral("a"), QStringLiteral(".") + QString(260, QLatin1Char('x')), kLongExtensionRefusal},
        // Room for the extension but not for the first character before it.
        {QStringLiteral("あ"), QStringLiteral(".") + QString(253, QLatin1Char('x')), kLongExtensionRefusal},
    };
    for (const auto& c : cases) {
        const FittedName f = FitFileName(c.stem, c.ext);
        EXPECT_FALSE(f.ok()) << (c.stem + c.ext).toStdString();
        EXPECT_EQ(f.refusal, c.refusal) << (c.stem + c.ext).toStdString();
        // A refusal shows up both as refusal and as note, and the name stays empty, so ok() is
        // false.
        EXPECT_EQ(f.note, c.refusal);
        EXPECT_TRUE(f.name.isEmpty());
    }
}

TEST(FitFileName, KeepsNamesThatFit)
{
    // 251 + 4 bytes of ".mp3" is exactly 255, the limit itself, so it is kept uncut. ".hidden"
    // shows that a leading dot is accepted; only a lone "." is refused.
    const QString exact = QString(251, QLatin1Char('a'));
    for (const QString& stem : {QStringLiteral("Song"), QStringLiteral(".hidden"), exact}) {
        const FittedName f = FitFileName(stem, QStringLiteral(".mp3"));
        EXPECT_TRUE(f.ok());
        EXPECT_FALSE(f.cut);
        EXPECT_TRUE(f.note.isEmpty());
        EXPECT_EQ(f.name, stem + QStringLiteral(".mp3"));
    }
}

// A name over 255 bytes loses the end of its stem, between two characters, and
// keeps its extension.
TEST(FitFileName, CutsLongNamesBeforeTheExtensionAtACharacterBoundary)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // 4 bytes, a surrogate pair
    const QString voiced = QString::fromUtf16(u"か\u3099");       // が as two code points, 6 bytes
    // With ".mp3" taking 4 of 255 bytes, the stem gets 251. For 100 "あ": 251 / 3 = 83 characters,
    // 249 bytes, 253 in all. For the emoji: 62 × 4 = 248, so 252. For the voiced pairs: 41 × 6 =
    // 246, so 250. Cutting by code point would have kept one more "か" for 253; 250 shows the mark
    // stays with its letter.
    const struct {
        QString stem;
        int expectBytes; // of the whole name
    } cases[] = {
        {QString(100, QChar(u'あ')), 83 * 3 + 4},         // 300 bytes of stem
        {emoji.repeated(70), 62 * 4 + 4},                   // never half a surrogate pair
        {QStringLiteral("a") + emoji.repeated(70), 1 + 62 * 4 + 4},
        {voiced.repeated(50), 41 * 6 + 4},                  // the mark stays with its letter
        {QString(300, QLatin1Char('b')), 255},
    };
    for (const auto& c : cases) {
        const FittedName f = FitFileName(c.stem, QStringLiteral(".mp3"));
        ASSERT_TRUE(f.ok()) << f.refusal.toStdString();
        EXPECT_TRUE(f.cut);
        EXPECT_EQ(f.note, kNameCutNote);
        EXPECT_LE(utf8Bytes(f.name), kMaxFileNameBytes);
        EXPECT_EQ(utf8Bytes(f.name), c.expectBytes);
        EXPECT_TRUE(f.name.endsWith(QStringLiteral(".mp3")));
        // chopped(4) drops ".mp3", and what is left must begin the original stem, so the cut only
        // takes characters off the end.
        EXPECT_TRUE(c.stem.startsWith(f.name.chopped(4)));
        EXPECT_FALSE(hasLoneSurrogate(f.name));
        // A name that comes back unchanged through UTF-8 holds no broken sequence.
        EXPECT_EQ(QString::fromUtf8(f.name.toUtf8()), f.name);
    }
}

// Splits at the last dot, so ".mp3" has an empty stem and "trail." keeps "." as its extension.
// FolderOf keeps the trailing slash. A path with no slash has no folder. A dot in a folder name
// does not touch the file name.
TEST(FileNameParts, SplitAtTheLastDotAndSlash)
{
    const struct {
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"Song.mp3", "Song", ".mp3"}, {"a.b.wav", "a.b", ".wav"}, {"noext", "noext", ""},
        {".mp3", "", ".mp3"},         {"trail.", "trail", "."},    {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileStem(QString::fromUtf8(c.name)), QString::fromUtf8(c.stem)) << c.name;
        EXPECT_EQ(FileExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext)) << c.name;
    }
    EXPECT_EQ(FileNameOf(QStringLiteral("/m/a.b/Song.mp3")), QStringLiteral("Song.mp3"));
    EXPECT_EQ(FolderOf(QStringLiteral("/m/a.b/Song.mp3")), QStringLiteral("/m/a.b/"));
    EXPECT_EQ(FileNameOf(QStringLiteral("Song.mp3")), QStringLiteral("Song.mp3"));
    EXPECT_EQ(FolderOf(QStringLiteral("Song.mp3")), QString());
}
