// Reading fields straight from a file: the text of each field asked for, and whether
// the file's format can hold it, on both sides of every kind of file.
#include "tags/FieldRead.h"

#include "model/Genres.h"
#include "support/AsfBuilder.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace quillory;
using namespace quillory::test;

namespace {

// Builds a bare 128-byte ID3v1 block with "TAG", the title "V1 Title" from offset 3 and zeros
// elsewhere, then the track byte at 126 and the genre byte at 127. Byte 125 stays zero, so a
// nonzero track byte reads as a track number: v1Block(17, 4) gives TRCK "4" on the V1 side.
Bytes v1Block(std::uint8_t genre, std::uint8_t track)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    std::memcpy(b.data() + 3, "V1 Title", 8);
    b[126] = track;
    b[127] = genre;
    return b;
}

// One requested field id and the text expected back. possible defaults to true, so only fields
// that a format cannot hold need to say false.
struct Expect {
    const char* id;
    const char16_t* text;
    bool possible = true;
};

// The file name belongs to the case because its extension decides how the bytes are read: ASF
// bytes saved as k.mp3 yield no title. side picks which of the file's tags is read.
struct ReadCase {
    const char* name;
    Bytes file;
    const char* fileName;
    PrimarySide side;
    std::vector<Expect> fields;
};

TEST(ReadFileFields, GivesEachFieldAsStored)
{
    // Two silent MPEG frames are the audio of every MPEG-based case; ID3v2 tags go before them and
    // ID3v1 blocks after.
    const Bytes mpeg = silentStream(FrameSpec{}, 2);
    // A field that a tag can hold but lacks comes back empty and possible, as TALB and USLT do.
    // Only a format that cannot hold a field marks it impossible, as the RIFF INFO list does for
    // TRCK, TCOM, WXXX, TPOS and TEXT. Text is returned as stored: TCON "(17)" is not turned into
    // a name. The 2.2 frames TT2 and TP1 answer to TIT2 and TPE1. On the V1 side a genre byte of
    // 255 still gives a fixed text, while a zero track byte gives none.
    const ReadCase cases[] = {
        {"2.3 unsynchronised",
         concat({Id3v2Builder(3)
                     .text("TIT2", 1, u"\u00ff\u00e0")
                     .text("TPE1", 0, u"Artist")
                     .comment("COMM", 0, "jpn", u"", u"Note")
                     .url(0, u"", "http://example.jp/")
                     .unsynchronised()
                     .build(),
                 mpeg}),
         "a.mp3", PrimarySide::V2,
         {{"TIT2", u"\u00ff\u00e0"}, {"TPE1", u"Artist"}, {"COMM", u"Note"}, {"WXXX", u"http://example.jp/"},
          {"TALB", u""}}},
        {"2.3 with an extended header and genre reference",
         concat({Id3v2Builder(3).extendedHeader().text("TCON", 0, u"(17)").build(), mpeg}), "b.mp3",
         PrimarySide::V2, {{"TCON", u"(17)"}, {"TIT2", u""}}},
        {"2.2 tag", concat({Id3v2Builder(2).text("TT2", 0, u"Old").text("TP1", 0, u"Band").build(), mpeg}), "c.mp3",
         PrimarySide::V2, {{"TIT2", u"Old"}, {"TPE1", u"Band"}}},
        {"2.4 unsynchronised frames", concat({Id3v2Builder(4).text("TIT2", 1, u"\u00ff").unsynchronised().build(), mpeg}),
         "d.mp3", PrimarySide::V2, {{"TIT2", u"\u00ff"}}},
        {"RIFF MP3: INFO fields and the ones it cannot hold",
         riffMp3(mpeg, InfoListBuilder().entry("INAM", "Name").entry("ICOP", "(C)"), v1Block(17, 4), false),
         "e.rmp", PrimarySide::V2,
         {{"TIT2", u"Name"}, {"TRCK", u"", false}, {"TCOP", u"(C)"}, {"TCOM", u"", false}, {"TPE1", u""},
          {"WXXX", u"", false}, {"TPOS", u"", false}, {"TEXT", u"", false}, {"USLT", u""}}},
        {"RIFF MP3: its ID3v1 side", riffMp3(mpeg, InfoListBuilder().entry("INAM", "Name"), v1Block(17, 4), false),
         "f.rmp", PrimarySide::V1, {{"TIT2", u"V1 Title"}, {"TRCK", u"4"}}},
        {"WAVE without LIST", simpleWave(1, 8000, 8), "g.wav", PrimarySide::V2,
         {{"TIT2", u""}, {"TRCK", u"", false}}},
        {"ID3v1 genre byte without a genre", concat({mpeg, v1Block(255, 0)}), "h.mp3", PrimarySide::V1,
         {{"TCON", u"分類不能"}, {"TIT2", u"V1 Title"}, {"TRCK", u""}, {"TCOM", u""}}},
        {"no ID3v1 block", concat({mpeg}), "i.mp3", PrimarySide::V1, {{"TIT2", u""}}},
        {"WMA attributes",
         AsfFileBuilder::standard()
             .child(contentDescription(QStringLiteral("WTitle"), QStringLiteral("WAuthor")))
             .child(extendedContent({stringRecord(u"WM/Composer", u"作曲")}))
             .build(),
         "j.wma", PrimarySide::V2, {{"TIT2", u"WTitle"}, {"TPE1", u"WAuthor"}, {"TCOM", u"作曲"}, {"TALB", u""}}},
        {"ASF bytes under another name have no tag side",
         AsfFileBuilder::standard().child(contentDescription(QStringLiteral("WTitle"))).build(), "k.mp3",
         PrimarySide::V2, {{"TIT2", u""}}},
    };
    // Each case is written under its own file name so that its extension is in place when the file
    // is read.
    ScratchFolder dir;
    TagOptions options;
    GenreTable genres;
    // Ids are passed in table order, and ReadFileFields answers with one entry per id in the same
    // order; the indexed comparison below relies on that.
    for (const ReadCase& c : cases) {
        const QString path = dir.write(QString::fromUtf8(c.fileName), c.file);
        std::vector<std::string_view> ids;
        for (const Expect& e : c.fields)
            ids.push_back(e.id);
        const std::vector<FileFieldText> got = ReadFileFields(path, ids, c.side, options, &genres);
        // ASSERT rather than EXPECT, because a short result would make got[i] read past its end.
        ASSERT_EQ(got.size(), ids.size()) << c.name;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(got[i].text, QString::fromUtf16(c.fields[i].text)) << c.name << " " << ids[i];
            EXPECT_EQ(got[i].possible, c.fields[i].possible) << c.name << " " << ids[i];
        }
    }
}

// Unlike the .rmp case above, where TRCK is impossible on the V2 side, a path that cannot be
// opened reports every field as possible, on both sides.
TEST(ReadFileFields, AFileThatCannotBeOpenedHasEmptyPossibleFields)
{
    TagOptions options;
    GenreTable genres;
    const std::string_view ids[] = {"TIT2", "TRCK"};
    for (PrimarySide side : {PrimarySide::V2, PrimarySide::V1}) {
        const auto got = ReadFileFields(QStringLiteral("/nonexistent/x.rmp"), ids, side, options, &genres);
        ASSERT_EQ(got.size(), 2u);
        for (const FileFieldText& f : got) {
            EXPECT_TRUE(f.text.isEmpty());
            EXPECT_TRUE(f.possible);
        }
    }
}

// A file without a tag and a file that cannot be read both give empty texts; only the
// readable flag tells them apart.
TEST(ReadFileFields, TellsAnUnreadableFileFromOneWithoutATag)
{
    ScratchFolder dir;
    TagOptions options;
    GenreTable genres;
    const Bytes mpeg = silentStream(FrameSpec{}, 2);
    const std::string_view ids[] = {"TIT2"};
    // Empty text alone cannot tell these cases apart; readable can. A file too short for an ID3v1
    // block still counts as readable. A .wma holding MPEG bytes is unreadable, while an ASF file
    // without attributes is readable.
    struct Case {
        const char* name;
        QString path;
        PrimarySide side;
        bool readable;
    } cases[] = {
        {"no tag", dir.write(QStringLiteral("plain.mp3"), mpeg), PrimarySide::V2, true},
        {"no ID3v1 block", dir.write(QStringLiteral("plain1.mp3"), mpeg), PrimarySide::V1, true},
        {"shorter than an ID3v1 block", dir.write(QStringLiteral("tiny.mp3"), Bytes(20, 0)), PrimarySide::V1, true},
        {"missing", dir.path(QStringLiteral("missing.mp3")), PrimarySide::V2, false},
        {"missing, v1", dir.path(QStringLiteral("missing.mp3")), PrimarySide::V1, false},
        {"wma that is no ASF file", dir.write(QStringLiteral("fake.wma"), mpeg), PrimarySide::V2, false},
        {"wma without attributes", dir.write(QStringLiteral("empty.wma"), AsfFileBuilder::standard().build()),
         PrimarySide::V2, true},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value proves that ReadFileFields sets the
        // flag rather than leaving it as it was.
        bool readable = !c.readable;
        const auto got = ReadFileFields(c.path, ids, c.side, options, &genres, &readable);
        EXPECT_EQ(readable, c.readable) << c.name;
        // front() is the single TIT2 entry, since only one id is asked for.
        EXPECT_TRUE(got.front().text.isEmpty()) << c.name;
    }
}

} // namespace
