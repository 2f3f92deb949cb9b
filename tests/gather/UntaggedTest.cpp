// The untagged search: which files its filter lets into the list (over byte fixtures
// of every kind), that each file is read once for all fields, the dialog's boxes, and
// the filter as the folder walk uses it.
#include "gather/Untagged.h"

#include "gather/Gather.h"
#include "model/Genres.h"
#include "model/RowStore.h"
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

// Builds a 128-byte ID3v1 block from a zero fill: "TAG" at 0, the title cut to 30 bytes at 3, then
// fixed artist, album, year and comment. The track goes at 126 and the genre index at 127. Byte
// 125 stays zero, so a non-zero track reads in the ID3v1.1 layout, e.g. track 3.
Bytes v1Block(std::string_view title, std::uint8_t genre, std::uint8_t track = 0)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    std::memcpy(b.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
    std::memcpy(b.data() + 33, "Artist", 6);
    std::memcpy(b.data() + 63, "Album", 5);
    std::memcpy(b.data() + 93, "2001", 4);
    std::memcpy(b.data() + 97, "Comment", 7);
    b[126] = track;
    b[127] = genre;
    return b;
}

// The audio body of each MPEG fixture: silentStream with a default FrameSpec and a count of 2.
Bytes audio() { return silentStream(FrameSpec{}, 2); }

// Ticks each listed index in fields and sets the type list. Types default to every type, so a test
// names them only to narrow them.
UntaggedChoice choiceOf(std::initializer_list<int> tags, QString types = UntaggedAllTypes())
{
    UntaggedChoice c;
    for (int t : tags)
        c.fields[std::size_t(t)] = true;
    c.types = std::move(types);
    return c;
}

// Box Tags, by caption.
enum : int { Artist = 0, Album, Title, Genre, Track, Year, Comment, Composer, Lyricist, Label, DiscSet,
             Copyright, Encoder, Url, Lyrics };

// One file case: the fixture, the boxes ticked, which tag side is viewed and whether the filter
// should let the file into the list.
struct FilterCase {
    const char* name;
    const char* file; // fixture name in the table below
    std::vector<int> tags;
    PrimarySide view;
    bool added;
};
// Gives gtest the case name for its messages in place of a byte dump of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class UntaggedFilterFiles : public ::testing::TestWithParam<FilterCase> {
protected:
    // The fixtures are written once for the whole suite into one ScratchFolder. It is a static
    // pointer so it outlives each test, and TearDownTestSuite frees it.
    static void SetUpTestSuite()
    {
        dir = new ScratchFolder;
        // The genre is a reference to number 17 in parentheses, which the genre case expects to
        // count as set.
        const Bytes full = Id3v2Builder(3)
                               .text("TIT2", 1, u"曲名")
                               .text("TPE1", 0, u"歌手")
                               .text("TCON", 0, u"(17)")
                               .build();
        dir->write("plain.mp3", concat({audio()}));
        dir->write("titled.mp3", concat({full, audio()}));
        dir->write("LOUD.MP3", concat({full, audio()}));
        dir->write("lyrics.mp3", concat({Id3v2Builder(3)
                                             .text("TIT2", 1, u"曲名")
                                             .comment("USLT", 1, "jpn", u"", u"歌詞の行")
                                             .build(),
                                         audio()}));
        // Unsynchronised 2.3 tag: the title's FF bytes get stuffed zeros, so the artist
        // frame is found only when the stuffing is undone.
        dir->write("unsync23.mp3", concat({Id3v2Builder(3)
                                               .text("TIT2", 1, u"\u00ff\u00ff\u00ff")
                                               .text("TPE1", 0, u"Artist")
                                               .unsynchronised()
                                               .build(),
                                           audio()}));
        dir->write("v24.mp3", concat({Id3v2Builder(4)
                                          .text("TIT2", 3, u"題名")
                                          .text("TDRC", 0, u"2004")
                                          .build(),
                                      audio()}));
        dir->write("v1only.mp3", concat({audio(), v1Block("v1 title", 17, 3)}));
        // Genre index 255 is the one the v1-view cases expect to count as unnamed and so as
        // missing.
        dir->write("v1nogenre.mp3", concat({audio(), v1Block("v1 title", 255, 3)}));
        // Same bytes as titled.mp3; under the v1 view it has no v1 block to read.
        dir->write("v2only.mp3", concat({full, audio()}));
        // RIFF MP3 with title and artist in its INFO list, no ID3v1 block.
        dir->write("info.rmp", riffMp3(audio(), InfoListBuilder().entry("INAM", "Name").entry("IART", "Art")));
        // A WAVE with no INFO list, so a title reads as empty while Track cannot exist at all.
        dir->write("nolist.wav", simpleWave(1, 8000, 8));
        dir->write("riff_named.mp3",
                   riffMp3(audio(), InfoListBuilder().entry("INAM", "Name").entry("IGNR", "Rock")));
        dir->write("song.wma", AsfFileBuilder::standard()
                                   .child(contentDescription(QStringLiteral("Title"), QStringLiteral("Author")))
                                   .child(extendedContent({stringRecord(u"WM/AlbumTitle", u"Album")}))
                                   .build());
        // A WMA name on bytes that are no ASF file: the editor cannot open it.
        dir->write("broken.wma", concat({audio()}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static ScratchFolder* dir;
};
ScratchFolder* UntaggedFilterFiles::dir = nullptr;

// Runs the real filter with the real file reader and checks only its yes or no for the fixture.
TEST_P(UntaggedFilterFiles, AddsExactlyTheFilesMissingAField)
{
    const FilterCase& c = GetParam();
    UntaggedChoice choice;
    for (int t : c.tags)
        choice.fields[std::size_t(t)] = true;
    choice.types = UntaggedAllTypes();
    TagOptions options;
    GenreTable genres;
    UntaggedFilter filter(choice, c.view, FileUntaggedReader(options, genres));
    EXPECT_EQ(filter(dir->path(QString::fromUtf8(c.file))), c.added) << c.name;
}

const PrimarySide V2 = PrimarySide::V2;
const PrimarySide V1 = PrimarySide::V1;

// The info.rmp rows show that fields RIFF INFO cannot hold are passed over, not counted as
// missing. Track alone is never added, yet Track with Album is added because Album is empty. The
// last row shows that under the v1 view the same file's track is sought on the v1 side, where it
// is missing. Cases are named by index because the descriptive names have spaces, which gtest test
// names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, UntaggedFilterFiles,
    ::testing::Values(
        FilterCase{"mp3 without ID3v2, title", "plain.mp3", {Title}, V2, true},
        FilterCase{"title filled", "titled.mp3", {Title}, V2, false},
        FilterCase{"any one of several unset", "titled.mp3", {Title, Artist, Album}, V2, true},
        FilterCase{"genre reference counts as set", "titled.mp3", {Genre}, V2, false},
        FilterCase{"upper-case extension", "LOUD.MP3", {Title}, V2, false},
        FilterCase{"upper-case extension, unset", "LOUD.MP3", {Album}, V2, true},
        FilterCase{"no USLT frame, lyrics", "titled.mp3", {Lyrics}, V2, true},
        FilterCase{"USLT present, lyrics", "lyrics.mp3", {Lyrics}, V2, false},
        FilterCase{"2.3 unsynchronised, artist after stuffed title", "unsync23.mp3", {Title, Artist}, V2, false},
        FilterCase{"2.4 year in TDRC", "v24.mp3", {Title, Year}, V2, false},
        FilterCase{"RIFF track alone is never missing", "info.rmp", {Track}, V2, false},
        FilterCase{"RIFF fields INFO cannot hold", "info.rmp", {Track, Composer, Lyricist, DiscSet, Url}, V2,
                   false},
        FilterCase{"RIFF title set, track skipped", "info.rmp", {Title, Track, Artist}, V2, false},
        FilterCase{"RIFF album missing", "info.rmp", {Track, Album}, V2, true},
        FilterCase{"WAVE without LIST, title", "nolist.wav", {Title}, V2, true},
        FilterCase{"WAVE without LIST, track alone", "nolist.wav", {Track}, V2, false},
        FilterCase{"RIFF content under .mp3 name", "riff_named.mp3", {Title, Genre, Track}, V2, false},
        FilterCase{"WMA title and album set", "song.wma", {Title, Artist, Album}, V2, false},
        FilterCase{"WMA composer missing", "song.wma", {Title, Composer}, V2, true},
        FilterCase{"WMA that cannot be opened", "broken.wma", {Title}, V2, true},
        FilterCase{"missing file counts as empty", "nowhere.mp3", {Title}, V2, true},
        FilterCase{"v1 view: v1 fields set", "v1only.mp3", {Title, Artist, Album, Year, Comment, Genre, Track}, V1,
                   false},
        FilterCase{"v1 view: genre without a name", "v1nogenre.mp3", {Genre}, V1, true},
        FilterCase{"v1 view: unnamed genre, other fields", "v1nogenre.mp3", {Title, Track}, V1, false},
        FilterCase{"v1 view: file with ID3v2 only", "v2only.mp3", {Title}, V1, true},
        FilterCase{"v2 view ignores the v1 block", "v1only.mp3", {Title}, V2, true},
        FilterCase{"v1 view: RIFF track from the v1 side", "info.rmp", {Track}, V1, true}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return "case" + std::to_string(info.index); });

// Reads nothing; records every call.
struct CountingReader {
    // What one read asked for: the path, the field ids in order and the tag side.
    struct Call {
        QString path;
        std::vector<std::string> ids;
        PrimarySide side;
    };
    // Shared so the copy captured in each reader writes to the list the test inspects after the
    // filter was built.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    // Leading answers; the reader pads any further fields with a set, possible "x".
    std::vector<FileFieldText> answer;

    UntaggedReader reader()
    {
        // With an empty answer every field reads as set and possible, so the filter adds nothing
        // unless a test says otherwise.
        return [calls = calls, answer = answer](const QString& path, std::span<const std::string_view> ids,
                                                PrimarySide side) {
            Call c{path, {}, side};
            for (std::string_view id : ids)
                c.ids.emplace_back(id);
            calls->push_back(c);
            std::vector<FileFieldText> out = answer;
            // resize also cuts answer down when fewer ids are asked for than it holds.
            out.resize(ids.size(), FileFieldText{QStringLiteral("x"), true});
            return out;
        };
    }
};

// The boxes are ticked out of order, yet the ids come in box order: Artist, Title, Track, Url,
// Lyrics. The .wma path gets the same ids as the .mp3, one read per file.
TEST(UntaggedFilter, ReadsEachFileOnceForAllFieldsInBoxOrder)
{
    CountingReader r;
    UntaggedFilter filter(choiceOf({Lyrics, Artist, Track, Url, Title}), PrimarySide::V2, r.reader());
    EXPECT_FALSE(filter(QStringLiteral("/x/a.mp3")));
    EXPECT_FALSE(filter(QStringLiteral("/x/b.wma")));
    ASSERT_EQ(r.calls->size(), 2u);
    const std::vector<std::string> order = {"TPE1", "TIT2", "TRCK", "WXXX", "USLT"};
    EXPECT_EQ((*r.calls)[0].ids, order);
    EXPECT_EQ((*r.calls)[0].path, QStringLiteral("/x/a.mp3"));
    EXPECT_EQ((*r.calls)[1].ids, order);
}

// The side passed to the reader is the view given to the filter, for both sides.
TEST(UntaggedFilter, ExaminesTheSideOfTheView)
{
    for (PrimarySide view : {PrimarySide::V2, PrimarySide::V1}) {
        CountingReader r;
        UntaggedFilter filter(choiceOf({Title}), view, r.reader());
        filter(QStringLiteral("/x/a.mp3"));
        ASSERT_EQ(r.calls->size(), 1u);
        EXPECT_EQ((*r.calls)[0].side, view);
    }
}

// Each answer is a text and whether the field can exist in that file. An impossible field is
// skipped rather than counted as missing. The unclassifiable genre text counts as missing only on
// the v1 side; on the v2 side it is an ordinary value.
TEST(UntaggedFilter, ImpossibleFieldsAndTheUnnamedGenre)
{
    struct Case {
        const char* name;
        std::vector<FileFieldText> answer;
        PrimarySide view;
        bool added;
    };
    const QString none = GenreTable::unclassifiable();
    const Case cases[] = {
        {"impossible field is passed over", {{QString(), false}, {QStringLiteral("t"), true}}, PrimarySide::V2, false},
        {"empty field after an impossible one", {{QString(), false}, {QString(), true}}, PrimarySide::V2, true},
        {"unnamed genre on the v1 side", {{QStringLiteral("t"), true}, {none, true}}, PrimarySide::V1, true},
        {"the same text on the v2 side is a value", {{QStringLiteral("t"), true}, {none, true}}, PrimarySide::V2,
         false},
    };
    for (const Case& c : cases) {
        CountingReader r;
        r.answer = c.answer;
        UntaggedFilter filter(choiceOf({Title, Genre}), c.view, r.reader());
        EXPECT_EQ(filter(QStringLiteral("/x/a.mp3")), c.added) << c.name;
    }
}

// The type list is a run of dot-led extensions, matched without regard to case (".Rmp" matches
// ".rmp"). A file whose extension is absent from it, or that has none, is refused before any read,
// and an empty list refuses every file. The reader answers the title as empty, so the filter's
// answer equals whether a read happened.
TEST(UntaggedFilter, TypesDecideBeforeAnyRead)
{
    struct Case {
        QString types;
        const char* path;
        bool read;
    };
    const Case cases[] = {
        {UntaggedAllTypes(), "/x/a.mp3", true},  {UntaggedAllTypes(), "/x/A.WAV", true},
        {QStringLiteral(".wav"), "/x/a.mp3", false}, {QString(), "/x/a.mp3", false},
        {UntaggedAllTypes(), "/x/noext", false}, {QStringLiteral(".rmp.wav"), "/x/a.Rmp", true},
    };
    for (const Case& c : cases) {
        CountingReader r;
        r.answer = {{QString(), true}};
        UntaggedFilter filter(choiceOf({Title}, c.types), PrimarySide::V2, r.reader());
        EXPECT_EQ(filter(QString::fromUtf8(c.path)), c.read) << c.path << " " << c.types.toStdString();
        EXPECT_EQ(r.calls->size(), c.read ? 1u : 0u) << c.path;
    }
}

// With no box ticked the filter answers no without reading the file.
TEST(UntaggedFilter, NoFieldChosenAddsNothing)
{
    CountingReader r;
    UntaggedFilter filter(choiceOf({}), PrimarySide::V2, r.reader());
    EXPECT_FALSE(filter(QStringLiteral("/x/a.mp3")));
    EXPECT_TRUE(r.calls->empty());
}

// Only b_unset.mp3 reaches the store. The .wav is refused by type although its title is empty, and
// a_set.mp3 because its TIT2 is filled.
TEST(UntaggedFilter, TheFolderWalkAddsOnlyWhatItLetsThrough)
{
    ScratchFolder dir;
    dir.write("a_set.mp3", concat({Id3v2Builder(3).text("TIT2", 0, u"T").build(), audio()}));
    dir.write("b_unset.mp3", audio());
    dir.write("c_unset.wav", simpleWave(1, 8000, 8));
    TagOptions options;
    GenreTable genres;
    GatherOptions gather;
    gather.untaggedFilter = UntaggedFilter(choiceOf({Title}, QStringLiteral(".mp3")), PrimarySide::V2,
                                           FileUntaggedReader(options, genres));
    RowStore store;
    GatherPaths(store, QString(), {dir.path(QString())}, gather, nullptr);
    ASSERT_EQ(store.count(), 1);
    EXPECT_TRUE(store.row(0).path().endsWith(QStringLiteral("b_unset.mp3")));
}

// The dialog's boxes.

TEST(UntaggedDialog, OnlyRiffTypesDisableTheFieldsInfoCannotHold)
{
    struct Case {
        std::array<bool, 4> types; // mp3 rmp wma wav
        bool disabled;
    };
    // Types are clicked by index in the order mp3, rmp, wma, wav. The five fields INFO cannot hold
    // are disabled only when at least one RIFF type (rmp or wav) is ticked and no other type is;
    // ticking nothing disables nothing.
    const Case cases[] = {
        {{false, false, false, true}, true}, {{false, true, false, false}, true}, {{false, true, false, true}, true},
        {{true, false, false, true}, false}, {{false, false, true, true}, false}, {{false, false, false, false}, false},
        {{true, true, true, true}, false},
    };
    for (const Case& c : cases) {
        UntaggedChoice choice = choiceOf({Track, Composer, Title});
        UntaggedDialogState dlg(choice, PrimarySide::V2);
        for (int i = 0; i < 4; ++i)
            dlg.clickType(i, c.types[std::size_t(i)]);
        for (int t = 0; t < kUntaggedFieldCount; ++t) {
            // The five fields a RIFF INFO list cannot hold; every other box stays enabled in every
            // case.
            const bool riffLess = t == Track || t == Composer || t == Lyricist || t == DiscSet || t == Url;
            EXPECT_EQ(dlg.fieldEnabled(t), !(c.disabled && riffLess)) << "box " << t;
        }
        EXPECT_TRUE(dlg.fieldChecked(Track)); // the check marks stay
        EXPECT_TRUE(dlg.fieldChecked(Composer));
    }
}

// Under the v1 view only indexes up to Comment are enabled: Artist through Comment, seven boxes,
// matching the ID3v1 fields. The others are unticked in the caller's choice itself, not just
// greyed out, and a later type click does not enable them again.
TEST(UntaggedDialog, V1ViewClearsTheFieldsId3v1LacksAndKeepsThemOff)
{
    UntaggedChoice choice = choiceOf({Title, Comment, Composer, Lyrics});
    UntaggedDialogState dlg(choice, PrimarySide::V1);
    for (int t = 0; t < kUntaggedFieldCount; ++t)
        EXPECT_EQ(dlg.fieldEnabled(t), t <= Comment) << t;
    EXPECT_FALSE(choice.fields[Composer]);
    EXPECT_FALSE(choice.fields[Lyrics]);
    EXPECT_FALSE(dlg.fieldChecked(Lyrics));
    EXPECT_TRUE(dlg.fieldChecked(Comment));
    dlg.clickType(0, true); // a type click does not bring them back
    EXPECT_FALSE(dlg.fieldEnabled(Composer));
}

// A default choice shows all four types ticked. Confirming with no field ticked returns false and
// leaves the choice alone, so its empty types still open as the defaults. A confirmed choice
// stores the ticked types as extensions joined in box order: rmp and wav give ".rmp.wav", and all
// four give ".mp3.rmp.wma.wav".
TEST(UntaggedDialog, ChoiceIsOfferedAgainAndTypesRebuiltInBoxOrder)
{
    UntaggedChoice choice; // the program's start: nothing chosen
    {
        UntaggedDialogState dlg(choice, PrimarySide::V2);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(dlg.typeChecked(i));
        EXPECT_EQ(dlg.checkedFieldCount(), 0);
        dlg.clickType(0, false);
        dlg.clickType(1, false);
        EXPECT_FALSE(dlg.confirm()); // no field ticked: nothing runs
        EXPECT_TRUE(choice.types.isEmpty());
    }
    {
        UntaggedDialogState dlg(choice, PrimarySide::V2);
        EXPECT_TRUE(dlg.typeChecked(0)); // still the default types
        dlg.clickType(0, false);
        dlg.clickType(2, false);
        dlg.setFieldChecked(Album, true);
        dlg.setFieldChecked(Url, true);
        EXPECT_EQ(dlg.checkedFieldCount(), 2);
        EXPECT_TRUE(dlg.confirm());
        EXPECT_EQ(choice.types, QStringLiteral(".rmp.wav"));
    }
    UntaggedDialogState again(choice, PrimarySide::V2);
    EXPECT_FALSE(again.typeChecked(0));
    EXPECT_TRUE(again.typeChecked(1));
    EXPECT_FALSE(again.typeChecked(2));
    EXPECT_TRUE(again.typeChecked(3));
    EXPECT_TRUE(again.fieldChecked(Album));
    EXPECT_TRUE(again.fieldChecked(Url));
    EXPECT_FALSE(again.fieldChecked(Title));
    again.clickType(0, true);
    again.clickType(2, true);
    EXPECT_TRUE(again.confirm());
    EXPECT_EQ(choice.types, QStringLiteral(".mp3.rmp.wma.wav"));
}

} // namespace
