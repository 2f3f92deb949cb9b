// quillory-cli set on .wma files, driven as a process: a file that cannot be written
// is named with its cause and makes the run fail, leaving the file as it was; a
// cleared field leaves no copy behind in any object.
#include "media/wma/AsfHeader.h"
#include "support/AsfBuilder.h"
#include "support/CliRunner.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {



// Fixture for .wma runs. Every run passes this test's config folder as the environment's config
// path.
class SetWma : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
    }

    CliRun run(const QString& command, const QStringList& args)
    {
        // The command name goes first, followed by its arguments, with the fixture's config folder
        // as the environment.
        return RunCli(QStringList{command} + args, {config.path()});
    }
};

// A bare ID3v1 block with only "TAG" and the title. The last byte, the genre, is set to 255.
Bytes id3v1Block(const char* title)
{
    Bytes v1(128, 0);
    std::memcpy(v1.data(), "TAG", 3);
    std::memcpy(v1.data() + 3, title, std::strlen(title));
    v1[127] = 255;
    return v1;
}

// One file that cannot be written. It has a label for the trace, the exact bytes written under a
// .wma name, and the cause expected in the error output (UTF-8).
struct UnwritableCase {
    const char* what;
    Bytes bytes;
    const char* cause;
};

} // namespace

TEST_F(SetWma, UnwritableFilesAreNamedWithTheirCause)
{
    const Bytes good = AsfFileBuilder::standard().child(contentDescription(QStringLiteral("T"))).build();
    Bytes damaged = good;
    // The ASF header object starts with a 16-byte GUID followed by its 64-bit size, so this
    // overwrites the size with a value 10 bytes past the end of the file.
    writeU64LE(damaged.data() + 16, good.size() + 10); // header larger than the file
    const UnwritableCase cases[] = {
        {"MPEG frames named .wma", silentStream(FrameSpec{}, 4), "WMA (ASF) 形式のファイルではありません"},
        {"MPEG frames and ID3v1 named .wma", concat({silentStream(FrameSpec{}, 4), id3v1Block("old")}),
         "WMA (ASF) 形式のファイルではありません"},
        {"ASF header larger than the file", damaged, "WMA (ASF) のヘッダが壊れています"},
    };
    // Each of the 3 cases runs twice, so n names six separate files, f0.wma to f5.wma.
    int n = 0;
    for (const UnwritableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides (the ID3v1 block is written on its own), then the WMA side alone,
        // which must leave the file as it was.
        for (const QStringList& which : {QStringList{}, QStringList{QStringLiteral("--v2")}}) {
            const QString path = dir.write(QStringLiteral("f%1.wma").arg(n++), c.bytes);
            const CliRun r = run(QStringLiteral("set"), which + QStringList{QStringLiteral("title=x"),
                                                                             QStringLiteral("--"), path});
            EXPECT_EQ(r.exitCode, 1) << r.errText().toStdString();
            // The path and the cause are on separate lines, with the cause on the line after the
            // path.
            EXPECT_TRUE(r.errText().contains(path + QLatin1Char('\n') + QString::fromUtf8(c.cause))) << r.errText().toStdString();
            // Only the --v2 run is required to leave the bytes as they were. With both sides, the
            // ID3v1 block may still be written on its own.
            if (!which.isEmpty()) {
                EXPECT_TRUE(readBytes(path) == c.bytes) << "the file was changed";
            }
        }
    }
}

TEST_F(SetWma, ClearedFieldsLeaveNoCopyInAnyObject)
{
    // ffmpeg's layout: the three fields in both description objects.
    const Bytes original =
        AsfFileBuilder::standard()
            .child(contentDescription(QStringLiteral("T1"), QStringLiteral("A1"), QStringLiteral("C1")))
            .child(extendedContent({stringRecord(u"WM/AlbumTitle", u"Al"), stringRecord(u"title", u"T1"),
                                    stringRecord(u"Author", u"A1"), stringRecord(u"copyright", u"C1")}))
            .build();
    const QString path = dir.write(QStringLiteral("ff.wma"), original);
    // Each field is given an empty value, which clears it.
    const CliRun r = run(QStringLiteral("set"), {QStringLiteral("title="), QStringLiteral("artist="),
                                                 QStringLiteral("copyright="), QStringLiteral("--"), path});
    // Clearing all three fields must succeed with exit 0.
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();

    asf::ParsedHeader parsed = asf::ParseHeader(readBytes(path));
    ASSERT_TRUE(parsed.header) << parsed.damage.toStdString();
    QStringList left;
    // Every attribute of every header object is collected as name=value. A cleared field left in
    // either description object would therefore show up in the joined string.
    for (const asf::Object& o : parsed.header->objects)
        for (const asf::Attribute& a : o.attributes)
            left << a.name + QLatin1Char('=') + asf::DecodeUtf16z(a.value);
    EXPECT_EQ(left.join(QLatin1Char(',')).toStdString(), "WM/AlbumTitle=Al");

    const CliRun listed = run(QStringLiteral("list"), {QStringLiteral("--json"), path});
    ASSERT_EQ(listed.exitCode, 0) << listed.errText().toStdString();
    // For one file, list --json prints a single object keyed by column name.
    const QJsonObject row = QJsonDocument::fromJson(listed.outText().toUtf8()).object();
    for (const char* column : {"ColTitle", "ColArtist", "ColCopyright"})
        EXPECT_EQ(row.value(QLatin1String(column)).toString(), QString()) << column;
    EXPECT_EQ(row.value(QLatin1String("ColAlbum")).toString(), QStringLiteral("Al"));
}
