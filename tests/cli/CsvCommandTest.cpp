// quillory-cli csv-export and csv-import driven as a process: the files written, the
// fields set and read back, what stays untouched, and every refusal.
#include "support/CliRunner.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// Test data for one song, filled by position in the tests in the order title, artist, comment,
// composer.
struct Song {
    const char16_t* title;
    const char16_t* artist;
    const char16_t* comment;
    const char16_t* composer;
};

// Payload of the PRIV frame. expectUntouchedParts searches each file for exactly these bytes, so a
// change here also changes what that check looks for.
const Bytes kPriv = {'o', 'w', 'n', 0, 0xDE, 0xAD, 0xBE, 0xEF};

// Fixture shared by the CSV tests. Each test gets a scratch folder for songs and CSV files, plus a
// temporary folder whose path is handed to every RunCli call.
class CsvCommands : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        // The test is skipped, not failed, when the CLI under test is not available.
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        ASSERT_TRUE(dir.ok() && config.isValid());
    }

    // Three silent MPEG frames with default settings. expectUntouchedParts rebuilds the same
    // stream and compares it with the end of each file.
    static Bytes audio() { return silentStream(FrameSpec{}, 3); }
    // An ID3v2.3 tag in UTF-16 with a private frame nothing edits, then audio.
    QString write(const QString& name, const Song& s)
    {
        // ID3v2.3. In that version, text encoding 1 is UTF-16 with a byte order mark.
        Id3v2Builder tag(3);
        tag.text("TIT2", 1, s.title).text("TPE1", 1, s.artist).text("TCOM", 1, s.composer);
        // The comment frame has language jpn and an empty description.
        tag.comment("COMM", 1, "jpn", u"", s.comment);
        tag.frame("PRIV", kPriv).padding(256);
        // No ID3v1 block is appended, so the audio is the last thing in the file.
        return dir.write(name, concat({tag.build(), audio()}));
    }

    CliRun run(const QStringList& args) { return RunCli(args, {config.path()}); }
    // Reads the four edited fields of one song through list --tsv, one tab-separated line per
    // song. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // that return void.
    QStringList fields(const QString& song)
    {
        const CliRun r = run({"list", "--tsv", "--columns", "ColTitle,ColArtist,ColComment,ColComposer", song});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// The private frame and the audio are still there, byte for byte.
void expectUntouchedParts(const Bytes& file)
{
    // ID3v2.3 frame header: the four-byte id, a big-endian size of 8 (the length of kPriv), then
    // two zero flag bytes.
    const Bytes priv = concat({bytes("PRIV"), bytes({0, 0, 0, 8, 0, 0}), kPriv});
    EXPECT_NE(std::search(file.begin(), file.end(), priv.begin(), priv.end()), file.end());
    const Bytes sound = silentStream(FrameSpec{}, 3);
    ASSERT_GE(file.size(), sound.size());
    // The file must end with the exact audio, which shows that nothing was appended after it or
    // rewritten inside it.
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), file.end() - std::ptrdiff_t(sound.size())));
}

// Writes each UTF-16 code unit low byte first, with no byte order mark. A character outside the
// BMP comes out as its two surrogate units.
QByteArray utf16le(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

// Export in each Unicode form, then import the file unchanged: nothing to do. Then
// import an edited copy: the new texts are written, everything else stays.
TEST_F(CsvCommands, ExportThenImportInEveryUnicodeForm)
{
    // Song a exercises CSV quoting: a double quote in the title, a comma in the artist and a CRLF
    // in the comment. Song b has accented and emoji text and an empty composer.
    const QString a = write("桜 01.mp3", {u"桜の歌 \"春\"", u"アーティスト,名", u"一行目\r\n二行目", u"作曲者"});
    const QString b = write("Café.mp3", {u"Café 🎵", u"Björk", u"😀", u""});
    // Snapshot of both songs' fields. An import of an unchanged export must leave them as they
    // are.
    const QStringList before = fields(a) + fields(b);
    struct Form {
        const char* name;
        QStringList options;
        QByteArray start;
    };
    // Each form pairs CLI options with the bytes the export must begin with. That is the default
    // first header cell, タイトル, in the chosen encoding: after the mark when --bom is given, and
    // inside quotes with --quote.
    const Form forms[] = {
        {"utf16", {"--encoding", "utf16"}, utf16le("タイトル")},
        {"utf16 + mark", {"--encoding", "utf16", "--bom"}, "\xFF\xFE" + utf16le("タイトル")},
        {"utf8 quoted", {"--encoding", "utf8", "--quote"}, "\"タイトル\""},
        {"utf8 + mark", {"--encoding", "utf8", "--bom"}, "\xEF\xBB\xBF" "タイトル"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const QString csv = dir.path("out.csv");
        const CliRun e = run(QStringList{"csv-export", "--output", csv} + f.options + QStringList{a, b});
        ASSERT_EQ(e.exitCode, 0) << e.describe();
        EXPECT_TRUE(readData(csv).startsWith(f.start));
        // Raw bytes of a before the import, so the check below shows the import did not rewrite
        // the file at all.
        const Bytes fileA = readBytes(a);
        const CliRun i = run({"csv-import", "--v2", csv, a, b});
        EXPECT_EQ(i.exitCode, 0) << i.describe();
        // An import with nothing to change prints no change lines.
        EXPECT_TRUE(i.out.isEmpty()) << i.outText().toStdString();
        EXPECT_EQ(readBytes(a), fileA);
    }
    EXPECT_EQ(fields(a) + fields(b), before);

    // The UTF-8 export, edited: one title, a comment with a line break, and an artist
    // emptied in the last column.
    const QString csv = dir.path("edit.csv");
    // --items sets the columns and their order. name writes only the file name, not the folder.
    ASSERT_EQ(run({"csv-export", "--output", csv, "--encoding", "utf8", "--items", "name,title,comment,artist", a, b})
                  .exitCode,
              0);
    QByteArray text = readData(csv);
    // Header and rows are separated by CRLF, with no line end after the last row. The quoted cells
    // here hold a space, a comma, a quote or a line break, and inner quotes are doubled. 😀 and
    // Björk stay bare.
    EXPECT_EQ(text, QString("ファイル名,タイトル,コメント,アーティスト\r\n"
                            "\"桜 01.mp3\",\"桜の歌 \"\"春\"\"\",\"一行目\r\n二行目\",\"アーティスト,名\"\r\n"
                            "Café.mp3,\"Café 🎵\",😀,Björk")
                        .toUtf8());
    // Rewrites b's row. The title gains a comma and doubled quotes, the comment becomes a quoted a
    // CRLF b, and the artist cell is emptied by ending the line right after the last comma.
    text.replace("\"Café 🎵\",😀,Björk", "\"Café, \"\"2\"\"\",\"a\r\nb\",");
    {
        // Scoped so the QFile is closed, and its data written, before the import reads the file.
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    const CliRun r = run({"csv-import", "--v2", csv, a, b});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    // Each change prints one line: path, column, old text and new text, separated by tabs, with CR
    // and LF shown as \r and \n. Only b's three changed fields appear; a's identical row prints
    // nothing.
    EXPECT_EQ(r.outText(), b + "\tColTitle\tCafé 🎵\tCafé, \"2\"\n" + b + "\tColArtist\tBjörk\t\n" + b +
                               "\tColComment\t😀\ta\\r\\nb\n");
    EXPECT_EQ(fields(a), before.mid(0, 1));
    // The emptied artist cell clears the artist. The composer was already empty.
    EXPECT_EQ(fields(b), QStringList{"Café, \"2\"\t\ta\\r\\nb\t"});
    expectUntouchedParts(readBytes(a));
    expectUntouchedParts(readBytes(b));
}

// Shift-JIS is the default; text it cannot hold is named per field and nothing is
// written, while Japanese it can hold goes through.
TEST_F(CsvCommands, ShiftJisRefusesTextItWouldLose)
{
    const QString a = write("a.mp3", {u"日本語～", u"Café", u"", u"🎵"});
    const QString csv = dir.path("out.csv");
    const CliRun r = run({"csv-export", "--output", csv, a});
    // Exit 1 and no CSV file at all: the whole export is refused when any field cannot be encoded.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(csv));
    // Each failing field gets its own line, naming the file, the column header and the full text.
    // The title gets no line because it encodes.
    EXPECT_TRUE(r.errText().contains(a + ": アーティスト: Shift-JIS で表せない文字があります: Café\n")) << r.describe();
    EXPECT_TRUE(r.errText().contains(a + ": 作曲者: Shift-JIS で表せない文字があります: 🎵\n")) << r.describe();
    EXPECT_FALSE(r.errText().contains("タイトル:"));

    // With only encodable items, the default Shift-JIS export succeeds.
    const CliRun ok = run({"csv-export", "--output", csv, "--items", "title,name", a});
    ASSERT_EQ(ok.exitCode, 0) << ok.describe();
    // Expected: the header row, then a's row, with CRLF between them, none at the end and no mark.
    const QByteArray sjis = "\x83\x5E\x83\x43\x83\x67\x83\x8B,\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\r\n"
                            "\x93\xFA\x96\x7B\x8C\xEA\x81\x60,a.mp3";
    EXPECT_EQ(readData(csv), sjis);
    // Read back as Shift-JIS: nothing changes.
    const CliRun back = run({"csv-import", "--v2", csv, a});
    EXPECT_EQ(back.exitCode, 0) << back.describe();
    EXPECT_TRUE(back.out.isEmpty());
}

TEST_F(CsvCommands, ImportMatchesByPathOrOrderAndSaysWhatItSkips)
{
    const QString a = write("a.mp3", {u"A", u"x", u"", u""});
    const QString b = write("b.mp3", {u"B", u"x", u"", u""});
    const QString csv = dir.path("in.csv");
    const auto put = [&](const QByteArray& text) {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    };

    // Full paths (leading "/"), in UTF-16 without a mark, LF line ends; a line naming
    // no file is said and skipped, and does not fail the run.
    put(utf16le("ファイル名,タイトル\n" + b + ",B2\n/nowhere/a.mp3,zzz\n"));
    // --dry-run still prints the change it would make, in the same form as a real import.
    CliRun r = run({"csv-import", "--v2", "--dry-run", csv, a, b});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.outText(), b + "\tColTitle\tB\tB2\n");
    EXPECT_TRUE(r.errText().contains("2 件目の行に当たるファイルがありません: /nowhere/a.mp3")) << r.describe();
    EXPECT_EQ(fields(b), QStringList{"B\tx\t\t"}); // a dry run writes nothing

    // No file-name column: refused unless the order is asked for.
    put("タイトル\r\nfirst\r\nsecond\r\n");
    r = run({"csv-import", "--v2", csv, a, b});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // The refusal goes to stderr only, and nothing is changed.
    EXPECT_TRUE(r.errText().contains("確認: このCSVファイルには、ファイル名の指定が有りません。")) << r.describe();
    // --by-order pairs the first data row with the first path given, and the second row with the
    // second path.
    r = run({"csv-import", "--v2", "--by-order", csv, a, b});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.outText(), a + "\tColTitle\tA\tfirst\n" + b + "\tColTitle\tB\tsecond\n");
    EXPECT_EQ(fields(a) + fields(b), (QStringList{"first\tx\t\t", "second\tx\t\t"}));
}

TEST_F(CsvCommands, RefusalsAndFailures)
{
    const QString a = write("a.mp3", {u"A", u"x", u"", u""});
    struct Case {
        const char* name;
        QStringList args;
        int exit;
        const char* err;
    };
    // The parent folder does not exist, so the export cannot open its output.
    const QString unwritable = dir.path("no such folder/out.csv");
    const Case cases[] = {
        {"name and path together", {"csv-export", "--output", "x.csv", "--items", "name,path", a}, 2, "name と path"},
        {"unknown item", {"csv-export", "--output", "x.csv", "--items", "title,nosuch", a}, 2, "不明な項目です: nosuch"},
        {"no output", {"csv-export", a}, 2, "--output"},
        {"mark with Shift-JIS", {"csv-export", "--output", "x.csv", "--bom", a}, 2, "--bom"},
        {"bad encoding", {"csv-export", "--output", "x.csv", "--encoding", "latin1", a}, 2, "latin1"},
        {"unwritable output", {"csv-export", "--output", unwritable, a}, 1, "CSVファイルを書き出せませんでした"},
        {"missing CSV", {"csv-import", dir.path("missing.csv"), a}, 1, "missing.csv"},
        {"import without paths", {"csv-import", dir.path("missing.csv")}, 2, "使い方"},
    };
    // Exit 2 marks a usage error; exit 1 marks a failure while doing the work.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.describe();
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.err))) << r.describe();
    }
    // None of the refused exports left x.csv in the test process's current folder.
    EXPECT_FALSE(QFile::exists("x.csv"));
    const CliRun help = run({"csv-import", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.outText().startsWith("使い方: quillory-cli csv-import"));
}
