// Mojibake repair against text really mis-decoded: Japanese titles encoded to
// Shift-JIS or UTF-8 and the bytes decoded with the wrong code page (Qt's own
// ISO-8859-1 and Windows-1252 decoders, CP932 through CodePage). Each must come back
// exactly; Western text, real Japanese and mojibake that cannot be undone exactly
// must stay as they are.
#include "platform/CodePage.h"
#include "tools/Mojibake.h"
#include "tools/StringConvert.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Titles and artists as Japanese collections hold them: kana, kanji, ASCII mixed in,
// full-width symbols, half-width katakana, a NEC and an IBM extension character.
const char16_t* const kTitles[] = {
    u"あいうえお",
    u"ドラゴンクエスト",
    u"東京事変",
    u"残酷な天使のテーゼ",
    u"君の名は。",
    u"千と千尋の神隠し",
    u"夜に駆ける",
    u"宇多田ヒカル",
    u"ラブ・ストーリーは突然に",
    u"ONE PIECE ～ウィーアー！～",
    u"ＬｉＳＡ「紅蓮華」",
    u"YOASOBI - アイドル (TV Size)",
    u"Let's ダンス ★ 2024",
    u"ポケモン言えるかな？",
    u"第①楽章　髙橋",
    u"ｱﾆﾒの歌",
    u"ＡＫＢ４８　恋するフォーチュンクッキー",
    u"♪さくら（独唱）",
};

QByteArray sjis(const QString& text)
{
    bool lossless = false;
    const std::string b = CodePage::fromUnicode(text, ' ', &lossless);
    EXPECT_TRUE(lossless) << text.toStdString();
    return QByteArray(b.data(), qsizetype(b.size()));
}

QString decodeWith(const char* encoding, const QByteArray& bytes)
{
    QStringDecoder d(encoding);
    EXPECT_TRUE(d.isValid()) << encoding;
    return d(bytes);
}

QString asCp932(const QByteArray& bytes)
{
    return CodePage::toUnicode({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
}

bool cp932Exact(const QByteArray& bytes)
{
    return CodePage::toUnicodeStrict({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())})
        .has_value();
}

std::string show(const QString& s) { return s.toStdString(); }

TEST(Mojibake, Windows1252MatchesTheSystemDecoderForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString ours = DecodeWindows1252(all);
    EXPECT_EQ(ours, decodeWith("windows-1252", all));
    const std::optional<QByteArray> back = EncodeWindows1252(ours);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
    EXPECT_FALSE(EncodeWindows1252(u"日本").has_value());
}

TEST(Mojibake, ShiftJisReadAsOneByteCodePagesComesBack)
{
    for (const char16_t* t : kTitles) {
        const QString title = QString::fromUtf16(t);
        SCOPED_TRACE(show(title));
        const QByteArray bytes = sjis(title);
        const struct {
            const char* encoding;
            MojibakeKind kind;
        } wrong[] = {{"ISO-8859-1", MojibakeKind::Cp932AsLatin1}, {"windows-1252", MojibakeKind::Cp932AsWindows1252}};
        for (const auto& w : wrong) {
            const QString mojibake = decodeWith(w.encoding, bytes);
            ASSERT_NE(mojibake, title);
            const std::optional<MojibakeRepair> r = FindMojibakeRepair(mojibake);
            ASSERT_TRUE(r.has_value()) << w.encoding << ": " << show(mojibake);
            EXPECT_EQ(r->text, title) << w.encoding;
            // A text shown the same by both code pages is named by the first.
            if (mojibake == decodeWith("ISO-8859-1", bytes))
                EXPECT_EQ(r->kind, MojibakeKind::Cp932AsLatin1);
            else
                EXPECT_EQ(r->kind, w.kind);
            EXPECT_EQ(RepairMojibake(mojibake), title);
        }
    }
}

TEST(Mojibake, Utf8ReadAsOneByteCodePagesComesBack)
{
    for (const char16_t* t : kTitles) {
        const QString title = QString::fromUtf16(t);
        SCOPED_TRACE(show(title));
        for (const char* encoding : {"ISO-8859-1", "windows-1252"}) {
            const QString mojibake = decodeWith(encoding, title.toUtf8());
            const std::optional<MojibakeRepair> r = FindMojibakeRepair(mojibake);
            ASSERT_TRUE(r.has_value()) << encoding << ": " << show(mojibake);
            EXPECT_EQ(r->text, title) << encoding;
            EXPECT_EQ(r->kind, mojibake == QString::fromLatin1(title.toUtf8()) ? MojibakeKind::Utf8AsLatin1
                                                                              : MojibakeKind::Utf8AsWindows1252);
        }
    }
}

TEST(Mojibake, Utf8ReadAsShiftJisComesBackWhenTheBytesSurvived)
{
    // CP932 has no character for some bytes UTF-8 makes (0x80, 0xA0, pairs led by
    // 0x85 or 0x86, a lead byte cut at the end): the decoder shows "・" and the byte
    // is gone, so such text is left alone.
    const struct {
        const char16_t* title;
        bool comesBack;
    } cases[] = {
        {u"こんにちは世界", true},
        {u"上を向いて歩こう", true},
        {u"赤とんぼ", true},
        {u"猫と犬", true},
        {u"君が代♪", true},
        {u"花火 (Live)", true},
        {u"世界 - 明日", true},
        {u"Hello 世界!", true},
        {u"No.1 夜空", true},
        {u"雪", true},
        {u"東京事変", false},           // "変" ends in a cut lead byte
        {u"夜に駆ける", false},         // 0xA0 alone
        {u"宇多田ヒカル", false},
        {u"Let's ダンス ★ 2024", false},
        {u"「明日」", false},
        {u"ＡＢ", false},
    };
    for (const auto& c : cases) {
        const QString title = QString::fromUtf16(c.title);
        SCOPED_TRACE(show(title));
        const QByteArray bytes = title.toUtf8();
        ASSERT_EQ(cp932Exact(bytes), c.comesBack); // the table's own premise
        const QString mojibake = asCp932(bytes);
        const std::optional<MojibakeRepair> r = FindMojibakeRepair(mojibake);
        if (!c.comesBack) {
            EXPECT_FALSE(r.has_value()) << show(mojibake) << " -> " << show(r->text);
            continue;
        }
        ASSERT_TRUE(r.has_value()) << show(mojibake);
        EXPECT_EQ(r->text, title);
        EXPECT_EQ(r->kind, MojibakeKind::Utf8AsCp932);
    }
    // The classic: "ああ" shown as "縺ゅ≠".
    const std::optional<MojibakeRepair> classic = FindMojibakeRepair(u"縺ゅ≠");
    ASSERT_TRUE(classic.has_value());
    EXPECT_EQ(classic->text, QStringLiteral("ああ"));
}

TEST(Mojibake, LeavesRealTextAlone)
{
    const char16_t* const cases[] = {
        // Western text with accents and typographic punctuation: accented letters
        // followed by ASCII make Shift-JIS kanji or half-width katakana.
        u"Beyoncé", u"Café Tacvba", u"Sigur Rós", u"Pokémon", u"Don’t Stop Me Now", u"Don’t Won’t",
        u"Ça va", u"Mötley Crüe", u"Zúñiga", u"Björk", u"Motörhead", u"Æon Flux", u"naïve", u"Señorita",
        u"déjà vu", u"Für Elise", u"Françoise Hardy – Mon amie la rose", u"Dvořák", u"Rock’n’Roll Star",
        u"It’s “Fine”",
        // Western mojibake is not ours to mend (nothing Japanese comes out).
        u"BeyoncÃ©", u"CafÃ© Tacvba",
        // Real Japanese, including words whose Shift-JIS bytes also form UTF-8.
        u"茫洋", u"ﾓｵ", u"縺", u"ｱﾆﾒ", u"カフェ・ラテ Café",
        // ASCII and empty.
        u"Hello, World!", u"",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        const std::optional<MojibakeRepair> r = FindMojibakeRepair(text);
        EXPECT_FALSE(r.has_value()) << show(text) << " -> " << show(r->text);
        EXPECT_EQ(RepairMojibake(text), text);
    }
    for (const char16_t* t : kTitles)
        EXPECT_FALSE(FindMojibakeRepair(QStringView(t)).has_value()) << show(QString::fromUtf16(t));
}

TEST(Mojibake, LeavesMojibakeThatCannotComeBackExactly)
{
    const QString title = QStringLiteral("アニメの歌");
    const QString cp1252 = decodeWith("windows-1252", sjis(title));
    const QString utf8 = decodeWith("windows-1252", title.toUtf8());
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        // A decoder that replaced the undefined byte 0x81 lost it.
        {"Shift-JIS, 0x81 replaced", QString(cp1252).replace(QChar(0x81), QChar(0xFFFD))},
        {"Shift-JIS, cut inside a character", cp1252.chopped(1)},
        {"UTF-8, cut inside a character", utf8.chopped(1)},
        {"UTF-8, 0x81 replaced by ?", QString(utf8).replace(QChar(0x81), QLatin1Char('?'))},
        {"UTF-8 as Shift-JIS with a byte lost to \"・\"", QStringLiteral("縺ゅ・")},
        // Mixed: one half mojibake, the other half real Japanese.
        {"mojibake and Japanese", cp1252 + title},
        // A control character is no part of a title.
        {"bytes that make a control", QString::fromLatin1("\x83\x41\x01")},
    };
    for (const auto& c : cases) {
        const std::optional<MojibakeRepair> r = FindMojibakeRepair(c.text);
        EXPECT_FALSE(r.has_value()) << c.name << ": " << show(r->text);
    }
}

TEST(Mojibake, IsAStringToolOption)
{
    ConvertSpec spec;
    spec.option = ConvertOption::RepairMojibake;
    const QString title = QStringLiteral("残酷な天使のテーゼ");
    EXPECT_EQ(ConvertText(decodeWith("windows-1252", sjis(title)), spec), title);
    EXPECT_EQ(ConvertText(u"Beyoncé", spec), QStringLiteral("Beyoncé"));
}

} // namespace
