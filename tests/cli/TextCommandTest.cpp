// quillory-cli text driven as a process: conversions and target edits written to an
// MP3 and read back with everything not edited unchanged, --dry-run writing nothing,
// and bad usage.
#include "platform/CodePage.h"
#include "support/CliRunner.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quillory;
using namespace quillory::test;

namespace {

// Every field the tools may touch, both sides, as list reads them.
const QByteArray kColumns =
    "ColTitle,ColArtist,ColAlbum,ColGenre,ColComment,ColComposer,ColLabel,ColTitleV1,ColArtistV1,ColAlbumV1,ColGenreV1";

// Fixture for the text command. The audio member is built once, so mp3() and audioIntact use
// identical bytes.
class TextCommand : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;
    const Bytes audio = silentStream(FrameSpec{}, 3);

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        ASSERT_TRUE(dir.ok() && config.isValid());
    }

    // An MP3 with an ID3v2.3 tag and an ID3v1.1 block.
    Bytes mp3() const
    {
        // ID3v1 has fixed places: the title at 3 (14 bytes here), the artist at 33, and track 4 at
        // byte 126 with byte 125 zero.
        Bytes v1(128, 0);
        std::memcpy(v1.data(), "TAG", 3);
        std::memcpy(v1.data() + 3, "it's v1 - side", 14);
        std::memcpy(v1.data() + 33, "v1 artist", 9);
        v1[126] = 4;
        // The title mixes half-width kana and full-width Latin letters, so each conversion visibly
        // changes only one part of it.
        const Bytes tag = Id3v2Builder(3)
                              .text("TIT2", 1, u"ｶﾞｷﾞ - ｈｅｌｌｏ")
                              .text("TPE1", 1, u"アーティスト")
                              .text("TALB", 1, u"Album")
                              .text("TCON", 1, u"(0)")
                              .text("TCOM", 1, u"作曲者")
                              .comment("COMM", 1, "jpn", u"", u"コメント")
                              .padding(64)
                              .build();
        return concat({tag, audio, Bytes(v1)});
    }

    CliRun run(const std::vector<QByteArray>& args)
    {
        CliEnvironment env;
        env.configHome = config.path();
        return RunCli(args, env);
    }
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }
    // The fields split at the tab, as list prints them.
    QList<QByteArray> readBack(const QString& path)
    {
        const CliRun r = run({"list", "--tsv", "--columns", kColumns, native(path)});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        // The trailing newline is dropped before splitting, so the list has exactly one entry per
        // kColumns name.
        return r.out.chopped(1).split('\t');
    }
    // The MPEG frames, wherever the tag before them ends.
    bool audioIntact(const QString& path) const
    {
        const Bytes b = readBytes(path);
        // The frames are searched for anywhere, because writing may change the tag's size and move
        // the audio.
        return std::search(b.begin(), b.end(), audio.begin(), audio.end()) != b.end();
    }
};

// An unknown name gives -1, which the test's ASSERT_GE catches before the index is used.
int columnIndex(const char* name) { return int(kColumns.split(',').indexOf(QByteArray(name))); }

TEST_F(TextCommand, WritesEachOperationAndKeepsEveryOtherField)
{
    const struct {
        const char* name;
        std::vector<QByteArray> args;
        std::vector<std::pair<const char*, QByteArray>> changed; // column, new text
    } cases[] = {
        {"kana to full width, v2 only",
         {"--field", "title", "--convert", "full", "--classes", "kana", "--v2"},
         {{"ColTitle", "ガギ - ｈｅｌｌｏ"}}},
        {"two conversions in order",
         {"--field", "title", "--convert", "half,upper", "--v2"},
         {{"ColTitle", "ｶﾞｷﾞ - HELLO"}}},
        {"capitalize with the exclusion list from the settings, both sides",
         {"--field", "title", "--convert", "capitalize", "-o", "exclusion list='"},
         {{"ColTitle", "ｶﾞｷﾞ - Ｈｅｌｌｏ"}, {"ColTitleV1", "It's V1 - Side"}}},
        {"insert before the target on both sides",
         {"--field", "title", "--insert", "[x]", "--before", " - "},
         {{"ColTitle", "ｶﾞｷﾞ[x] - ｈｅｌｌｏ"}, {"ColTitleV1", "it's v1[x] - side"}}},
        {"replace in a per-row field",
         {"--field", "composer", "--replace", "作曲", "--with", "編曲"},
         {{"ColComposer", "編曲者"}}},
        {"delete before the target and the target",
         {"--field", "title", "--delete", " - ", "--side", "before-target", "--v2"},
         {{"ColTitle", "ｈｅｌｌｏ"}}},
        {"move the part after the target to the end of the album",
         {"--field", "title", "--move", " - ", "--to", "album", "--side", "target-after", "--v2"},
         {{"ColTitle", "ｶﾞｷﾞ"}, {"ColAlbum", "Album - ｈｅｌｌｏ"}}},
        {"katakana to hiragana keeps the long vowel",
         {"--field", "artist", "--convert", "hiragana", "--v2"},
         {{"ColArtist", "あーてぃすと"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for every case, so each case starts from the same tag.
        const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
        const QList<QByteArray> before = readBack(song);
        std::vector<QByteArray> args{"text"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(native(song));
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.describe();

        // The expected fields start from the state before the edit, and only the changed columns
        // are replaced.
        QList<QByteArray> want = before;
        QByteArray lines;
        for (const auto& [column, text] : c.changed) {
            const int i = columnIndex(column);
            ASSERT_GE(i, 0) << column;
            // The stdout line each change must produce: path, column, old value, new value.
            lines += native(song) + '\t' + column + '\t' + before[i] + '\t' + text + '\n';
            want[i] = text;
        }
        EXPECT_EQ(readBack(song), want);
        EXPECT_TRUE(audioIntact(song));
        // One line per field written (the order of the lines is the writer's).
        for (const QByteArray& line : lines.split('\n'))
            EXPECT_TRUE(r.out.contains(line)) << r.out.toStdString();
        // The number of lines equals the number of changed fields, so no other field was reported
        // as written.
        EXPECT_EQ(r.out.count('\n'), qsizetype(c.changed.size())) << r.out.toStdString();
    }
}

TEST_F(TextCommand, ATargetThatDoesNotOccurChangesNothing)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const Bytes before = readBytes(song);
    // The target never appears, so nothing is printed and the file's bytes stay the same.
    const CliRun r = run({"text", "--field", "title", "--insert", "x", "--after", "nowhere", native(song)});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(readBytes(song), before);
}

TEST_F(TextCommand, DryRunPrintsTheChangesAndWritesNothing)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const Bytes before = readBytes(song);
    for (const std::vector<QByteArray>& op :
         {std::vector<QByteArray>{"--convert", "full"}, std::vector<QByteArray>{"--insert", "!", "--after", "v1"}}) {
        std::vector<QByteArray> args{"text", "--dry-run", "--field", "title"};
        args.insert(args.end(), op.begin(), op.end());
        args.push_back(native(song));
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        // Both operations change the ID3v1 title "it's v1 - side". The conversion widens its
        // ASCII, and "v1" occurs in it for the insert.
        EXPECT_TRUE(r.out.contains(native(song) + "\tColTitleV1\t")) << r.out.toStdString();
        EXPECT_EQ(readBytes(song), before);
    }
}

TEST_F(TextCommand, RepairsMojibakeAndLeavesRealTextAlone)
{
    // Shift-JIS bytes read as Windows-1252 in the ID3v2 title; in the ID3v1 title a
    // program stored such mojibake again as UTF-8.
    const QString titleV2 = QStringLiteral("残酷な天使のテーゼ");
    const QString titleV1 = QStringLiteral("夜に");
    const auto mojibake = [](const QString& japanese) -> QString {
        // CodePage::fromUnicode produces the bytes that are then read as Windows-1252, which
        // builds the mojibake.
        const std::string sjis = CodePage::fromUnicode(japanese);
        return QStringDecoder("windows-1252")(QByteArray(sjis.data(), qsizetype(sjis.size())));
    };
    const QString badV2 = mojibake(titleV2);
    const QByteArray badV1 = mojibake(titleV1).toUtf8();
    const QString badArtist = mojibake(QStringLiteral("宇多田ヒカル")); // not the chosen field: stays
    // The ID3v1 title field holds 30 bytes (offsets 3 to 32), so the UTF-8 mojibake has to fit in
    // it.
    ASSERT_LE(badV1.size(), 30);
    const auto song = [&](const QString& name, const QString& v2Title, const QByteArray& v1Title) {
        Bytes v1(128, 0);
        std::memcpy(v1.data(), "TAG", 3);
        std::memcpy(v1.data() + 3, v1Title.constData(), std::size_t(v1Title.size()));
        std::memcpy(v1.data() + 33, "v1 artist", 9);
        const Bytes tag = Id3v2Builder(3)
                              .text("TIT2", 1, v2Title)
                              .text("TPE1", 1, badArtist)
                              .text("TALB", 1, u"Album")
                              .comment("COMM", 1, "jpn", u"", u"コメント")
                              .padding(64)
                              .build();
        return dir.write(name, concat({tag, audio, std::move(v1)}));
    };
    const QString broken = song(QStringLiteral("broken.mp3"), badV2, badV1);
    // Genuine Western text on both sides. The repair must not touch this file at all.
    const QString western = song(QStringLiteral("western.mp3"), QStringLiteral("Sigur Rós"), "Beyonc\xE9");
    const Bytes westernBytes = readBytes(western);
    const QList<QByteArray> before = readBack(broken);
    // Before the repair, list reads the mojibake exactly as it was stored on each side.
    ASSERT_EQ(before[columnIndex("ColTitle")], badV2.toUtf8());
    ASSERT_EQ(before[columnIndex("ColTitleV1")], mojibake(titleV1).toUtf8());

    // --dry-run prints both repairs and writes nothing.
    const Bytes brokenBytes = readBytes(broken);
    CliRun r = run({"text", "--dry-run", "--field", "title", "--repair-mojibake", native(broken), native(western)});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    // The two lines are broken.mp3's two titles; western.mp3 adds none.
    EXPECT_EQ(r.out.count('\n'), 2) << r.out.toStdString();
    EXPECT_EQ(readBytes(broken), brokenBytes);

    r = run({"text", "--field", "title", "--repair-mojibake", native(broken), native(western)});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.out.contains(native(broken) + "\tColTitle\t" + badV2.toUtf8() + '\t' + titleV2.toUtf8() + '\n'))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(native(broken) + "\tColTitleV1\t" + mojibake(titleV1).toUtf8() + '\t' +
                               titleV1.toUtf8() + '\n'))
        << r.out.toStdString();
    EXPECT_EQ(r.out.count('\n'), 2) << r.out.toStdString();

    QList<QByteArray> want = before;
    want[columnIndex("ColTitle")] = titleV2.toUtf8();
    want[columnIndex("ColTitleV1")] = titleV1.toUtf8();
    EXPECT_EQ(readBack(broken), want);
    EXPECT_TRUE(audioIntact(broken));
    // western.mp3 is byte-for-byte unchanged after the real run.
    EXPECT_EQ(readBytes(western), westernBytes);
}

TEST_F(TextCommand, BadUsageIsRefusedBeforeAnyFileIsTouched)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const Bytes before = readBytes(song);
    const QByteArray path = native(song);
    // Each argument list is refused as a usage error: exit 2 with the text command's usage on
    // stderr.
    const std::vector<std::vector<QByteArray>> cases = {
        {"--convert", "upper", path},                                          // no field
        {"--field", "genre", "--convert", "upper", path},                      // not a text tool field
        {"--field", "title", path},                                            // no operation
        {"--field", "title", "--convert", "upper", "--replace", "a", "--with", "b", path}, // two
        {"--field", "title", "--convert", "shout", path},
        {"--field", "title", "--convert", "full", "--classes", "emoji", path},
        {"--field", "title", "--insert", "x", path},                           // no side
        {"--field", "title", "--replace", "a", path},                          // no --with
        {"--field", "title", "--delete", "", path},                            // empty target
        {"--field", "title", "--move", "-", path},                             // no destination
        {"--field", "title", "--move", "-", "--to", "album", "--side", "itself", path},
        {"--field", "title", "--delete", "a", "--before", "b", path},          // an insert's side
        {"--field", "title", "--insert", "a", "--after", "b", "--with", "c", path},
        {"--field", "title", "--replace", "a", "--with", "b", "--to", "album", path},
        {"--field", "title", "--convert", "upper"},                            // no path
        {"--field", "title", "--repair-mojibake", "--convert", "upper", path},  // two
        {"--field", "title", "--repair-mojibake", "--classes", "kana", path},
        {"--field", "title", "--repair-mojibake", "--with", "x", path},
    };
    for (const auto& c : cases) {
        std::vector<QByteArray> args{"text"};
        args.insert(args.end(), c.begin(), c.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << QByteArrayList(c.begin(), c.end()).join(' ').toStdString() << '\n' << r.describe();
        EXPECT_TRUE(r.err.contains("使い方: quillory-cli text")) << r.describe();
    }
    // The file is untouched after every refused run, because usage is checked before any file is
    // opened for writing.
    EXPECT_EQ(readBytes(song), before);
}

} // namespace
