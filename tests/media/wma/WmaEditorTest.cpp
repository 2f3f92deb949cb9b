/*
 * Exercises the WMA tag editor end to end: each test builds an ASF file in a scratch folder with
 * AsfFileBuilder and opens it with OpenWmaEditor. It reads values through ReadWmaAttribute,
 * GetWmaFrameText, ReadWmaPicture or ReadWmaAudioValues. Edits made by the Write, Delete and
 * Remove calls are held in the editor and are visible at once. CommitWmaEditor writes them back
 * and leaves the editor closed, while CloseWmaEditor drops them. After a commit the tests reopen
 * the file or parse its header with asf::ParseHeader, to check where each record was stored and
 * that bytes outside the edited objects stayed the same.
 */
#include "media/wma/WmaEditor.h"

#include "media/wma/AsfHeader.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "support/AsfBuilder.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/RiffBuilder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillory {
namespace {

using namespace quillory::test;

// Returns a zeroed struct when stat fails; the tests only read st_mode, st_mtime and st_ino from
// it.
struct stat statOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Sets access and modification time alike to `when` seconds with no fraction, so later st_mtime
// checks can use exact equality.
void setMtime(const QString& path, time_t when)
{
    struct timespec t[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
}

// The bytes after the Header Object: the Data Object and whatever follows it.
Bytes afterHeader(const Bytes& file)
{
    // An ASF object begins with a 16-byte GUID and then its 64-bit little-endian size, and that
    // size counts those 24 bytes too. So this size is also the offset of the first byte after the
    // Header Object. Comparing this tail before and after a commit shows that the packets and
    // everything after them were copied unchanged.
    std::uint64_t size = readU64LE(file.data() + 16);
    return Bytes(file.begin() + std::ptrdiff_t(size), file.end());
}

// A parse failure is recorded as a non-fatal test failure carrying the damage text. An empty
// Header is then returned, so callers' loops over its objects simply find nothing.
asf::Header headerOf(const Bytes& file)
{
    asf::ParsedHeader p = asf::ParseHeader(file);
    EXPECT_TRUE(p.header) << p.damage.toStdString();
    return p.header ? *p.header : asf::Header{};
}

class WmaEditorTest : public ::testing::Test {
protected:
    ScratchFolder folder;

    // Loops below give each case its own numbered name, so the files of earlier cases are still
    // there for later checks, as PictureIsReadOnlyForJpegAndPng relies on when it reopens p0.wma
    // and p1.wma.
    QString put(const Bytes& file, const QString& name = QStringLiteral("a.wma"))
    {
        return folder.write(name, file);
    }
    // When opening fails, this records a non-fatal failure with the damage text and errno and
    // still returns the result's editor. Each caller must therefore ASSERT_TRUE on it before
    // dereferencing.
    std::unique_ptr<WmaEditor> open(const QString& path)
    {
        WmaOpenResult r = OpenWmaEditor(path);
        EXPECT_TRUE(r) << r.damage.toStdString() << " errno " << r.error;
        return std::move(r.editor);
    }
    // Always uses the default name a.wma, so it suits tests that work on a single file.
    std::unique_ptr<WmaEditor> openBytes(const Bytes& file) { return open(put(file)); }
};

// ---- reading: one row per data type and place ----------------------------------

struct ReadCase {
    const char* what;
    AsfRecord record;
    // Where the test puts the record: Ecd is a top-level Extended Content Description, while Meta
    // and Library go inside a Header Extension as a Metadata or Metadata Library object.
    enum { Ecd, Meta, Library } place;
    bool found;
    const char* text;
    // Byte length of the stored value as the editor reports it, not the text length. A string
    // counts two bytes per UTF-16 code unit, plus two for the terminator when one is stored.
    std::uint32_t length;
    WmaType type;
};

// Runs GivesTheEditorsText once for each entry of kReadCases, given through ValuesIn.
class WmaReadConversion : public WmaEditorTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WmaReadConversion, GivesTheEditorsText)
{
    const ReadCase& c = GetParam();
    AsfFileBuilder b = AsfFileBuilder::standard();
    // Only one object holds the record, so each case tests a single place and type.
    if (c.place == ReadCase::Ecd)
        b.child(extendedContent({c.record}));
    else if (c.place == ReadCase::Meta)
        b.child(headerExtension({metadataObject({c.record})}));
    else
        b.child(headerExtension({metadataLibraryObject({c.record})}));
    auto editor = openBytes(b.build());
    ASSERT_TRUE(editor);
    WmaValue v = ReadWmaAttribute(*editor, c.record.name);
    EXPECT_EQ(v.found, c.found);
    EXPECT_EQ(v.text, QString::fromUtf8(c.text));
    EXPECT_EQ(v.length, c.length);
    // The type is compared only for found values, since the not-found case has no stored record to
    // take a type from.
    if (c.found)
        EXPECT_EQ(v.type, c.type);
}

// Takes the record by value and returns the copy with its stream number set. Per the read cases, a
// Metadata record counts as a file attribute only on stream 0.
AsfRecord withStream(AsfRecord r, std::uint16_t stream)
{
    r.stream = stream;
    return r;
}

// Worked lengths: "ロック" is three UTF-16 units plus a terminator, 3*2+2 = 8; "calm" gives 4*2+2 =
// 10 and "K" gives 1*2+2 = 4. The string stored without a terminator keeps its 4 bytes. The
// two-byte DWORD 34 12 is read little-endian as 0x1234 = 4660 with length 2, so reading stops at
// the value's end. DWORD 0xFFFFFFFF prints as 4294967295, not -1. BOOL takes 4 bytes in Extended
// Content Description and 2 in Metadata. Type 9 comes back as WmaType(16) with empty text.
const ReadCase kReadCases[] = {
    {"DWORD", dwordRecord(u"WM/Track", 5), ReadCase::Ecd, true, "5", 4, WmaType::Dword},
    {"DWORD is unsigned", dwordRecord(u"X", 0xFFFFFFFFu), ReadCase::Ecd, true, "4294967295", 4, WmaType::Dword},
    {"string", stringRecord(u"WM/Genre", u"ロック"), ReadCase::Ecd, true, "ロック", 8, WmaType::String},
    {"string without its terminator", {QStringLiteral("S"), kAsfString, bytes({'a', 0, 'b', 0})}, ReadCase::Ecd,
     true, "ab", 4, WmaType::String},
    {"BOOL true, 4 bytes", boolRecord(u"IsVBR", true), ReadCase::Ecd, true, "1", 4, WmaType::Bool},
    {"BOOL false", boolRecord(u"IsVBR", false), ReadCase::Ecd, true, "0", 4, WmaType::Bool},
    {"BOOL of the Metadata object, 2 bytes", boolRecord(u"IsVBR", true, 2), ReadCase::Meta, true, "1", 2,
     WmaType::Bool},
    {"QWORD in full", qwordRecord(u"WM/EncodingTime", 128547236135150000ull), ReadCase::Ecd, true,
     "128547236135150000", 8, WmaType::Qword},
    {"WORD", wordRecord(u"W", 65535), ReadCase::Ecd, true, "65535", 2, WmaType::Word},
    {"GUID reads as empty text", {QStringLiteral("WM/MediaClassPrimaryID"), kAsfGuid, Bytes(16, 7)},
     ReadCase::Library, true, "", 16, WmaType::Guid},
    {"other binary: bytes without text", binaryRecord(u"WM/MCDI", bytes({1, 2, 3})), ReadCase::Ecd, true, "", 3,
     WmaType::Binary},
    {"present but empty reads as nothing", {QStringLiteral("WM/Lyrics"), kAsfString, {}}, ReadCase::Ecd, true, "",
     0, WmaType::String},
    {"short DWORD is never read past", {QStringLiteral("D"), kAsfDword, bytes({0x34, 0x12})}, ReadCase::Ecd, true,
     "4660", 2, WmaType::Dword},
    {"unknown type reads as empty text", {QStringLiteral("U"), 9, bytes({1, 2})}, ReadCase::Ecd, true, "", 2,
     WmaType(16)},
    {"Metadata record of stream 0", withStream(stringRecord(u"WM/Mood", u"calm"), 0), ReadCase::Meta, true, "calm",
     10, WmaType::String},
    {"Metadata record of another stream is not a file attribute",
     withStream(stringRecord(u"DeviceConformanceTemplate", u"L2"), 1), ReadCase::Meta, false, "", 0,
     WmaType::String},
    {"Metadata Library string", stringRecord(u"WM/Conductor", u"K"), ReadCase::Library, true, "K", 4,
     WmaType::String},
};
// Each row becomes its own test under the WmaTypes prefix.
INSTANTIATE_TEST_SUITE_P(WmaTypes, WmaReadConversion, ::testing::ValuesIn(kReadCases));

TEST_F(WmaEditorTest, MissingAndEmptyAttributesBothReadEmpty)
{
    // Title is left out of Content Description while Author is given as empty text, and WM/Year is
    // an Extended Content Description string of zero bytes.
    auto editor = openBytes(AsfFileBuilder::standard()
                                .child(contentDescription(std::nullopt, QString(), std::nullopt))
                                .child(extendedContent({{QStringLiteral("WM/Year"), kAsfString, {}}}))
                                .build());
    ASSERT_TRUE(editor);
    WmaValue missing = ReadWmaAttribute(*editor, QStringLiteral("Title"));
    WmaValue emptyCd = ReadWmaAttribute(*editor, QStringLiteral("Author"));
    WmaValue emptyEcd = ReadWmaAttribute(*editor, QStringLiteral("WM/Year"));
    // Absent and present-but-empty differ only in found; all three give empty frame text below.
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(emptyCd.found);
    EXPECT_TRUE(emptyEcd.found);
    EXPECT_EQ(emptyEcd.length, 0u);
    TagOptions o;
    for (const char* id : {"TIT2", "TPE1", "TYER"})
        EXPECT_EQ(GetWmaFrameText(*editor, id, o), QString()) << id;
    // An empty name matches nothing, even though some records here have empty values.
    EXPECT_EQ(ReadWmaAttribute(*editor, QString()).found, false);
}

TEST_F(WmaEditorTest, ContentDescriptionFieldsComeFirst)
{
    // Both objects carry a title, the extended one spelt in lower case; the Content Description
    // value is the one shown.
    auto editor = openBytes(AsfFileBuilder::standard()
                                .child(extendedContent({stringRecord(u"title", u"ecd title"),
                                                        stringRecord(u"Description", u"ecd comment")}))
                                .child(contentDescription(QStringLiteral("cd title"), QStringLiteral("cd author"),
                                                          QStringLiteral("(C)")))
                                .build());
    ASSERT_TRUE(editor);
    TagOptions o;
    EXPECT_EQ(GetWmaFrameText(*editor, "TIT2", o), QStringLiteral("cd title"));
    EXPECT_EQ(GetWmaFrameText(*editor, "TPE1", o), QStringLiteral("cd author"));
    EXPECT_EQ(GetWmaFrameText(*editor, "TCOP", o), QStringLiteral("(C)"));
    // Content Description has no description here: the extended one stands in.
    EXPECT_EQ(GetWmaFrameText(*editor, "COMM", o), QStringLiteral("ecd comment"));
}

// ---- derived values --------------------------------------------------------------

struct DerivedCase {
    const char* what;
    // Bitrate of stream 1 as stored in the Stream Bitrate Properties object.
    std::uint32_t streamBitrate;
    AsfFileProps props;
    // Expected bitrate text as ReadWmaAudioValues gives it.
    std::optional<QString> bitrate;
    // Expected duration in the 100-nanosecond units of playDuration, or nullopt where none is
    // derived.
    std::optional<std::uint64_t> duration;
};

// flags defaults to 2; in the cases below only flags 1 makes the duration absent.
AsfFileProps props(std::uint64_t duration, std::uint64_t preroll, std::uint32_t flags = 2)
{
    AsfFileProps p;
    p.playDuration = duration;
    p.preroll = preroll;
    p.flags = flags;
    return p;
}

TEST_F(WmaEditorTest, BitrateAndDurationAreDerived)
{
    // Worked numbers: a stream bitrate of 128000 reads as "127", 64008 as "63" and 999 as "0".
    // Preroll is in milliseconds while playDuration is in 100-ns units, so 3100 ms is 31,000,000
    // units and 40,000,000 - 31,000,000 = 9,000,000. With preroll 0 the duration equals
    // playDuration.
    const DerivedCase cases[] = {
        {"128000 shows as 127", 128000, props(2'400'000'000ull, 0), QStringLiteral("127"), 2'400'000'000ull},
        {"64008", 64008, props(37'120'000, 0), QStringLiteral("63"), 37'120'000},
        {"below 1000 stays at 0", 999, props(10'000'000, 0), QStringLiteral("0"), 10'000'000},
        {"preroll is not play time", 128000, props(40'000'000, 3100), QStringLiteral("127"), 9'000'000},
        {"broadcast: no duration", 128000, props(40'000'000, 0, 1), QStringLiteral("127"), std::nullopt},
    };
    int n = 0;
    for (const DerivedCase& c : cases) {
        // Stream 1 is both the audio stream and the stream that the bitrate record names.
        Bytes file = AsfFileBuilder()
                         .fileProperties(c.props)
                         .child(audioStreamObject(1, 44100, 2, 16000))
                         .child(streamBitrateObject({{1, c.streamBitrate}}))
                         .build();
        // Each case writes its own file d0.wma, d1.wma and so on.
        auto editor = open(put(file, QStringLiteral("d%1.wma").arg(n++)));
        ASSERT_TRUE(editor);
        WmaAudioValues v = ReadWmaAudioValues(*editor);
        EXPECT_EQ(v.bitrate, c.bitrate) << c.what;
        EXPECT_EQ(v.duration, c.duration) << c.what;
        // The derived Bitrate also reads through ReadWmaAttribute, typed as a DWORD.
        EXPECT_EQ(ReadWmaAttribute(*editor, QStringLiteral("Bitrate")).type, WmaType::Dword);
    }
}

TEST_F(WmaEditorTest, DerivedValuesCannotBeWrittenOrDeleted)
{
    auto editor = openBytes(AsfFileBuilder::standard().build());
    ASSERT_TRUE(editor);
    // Bitrate and Duration are derived from the stream and file properties, so writes and deletes
    // under those names return false.
    EXPECT_FALSE(WriteWmaNumber(*editor, QStringLiteral("Bitrate"), 5));
    EXPECT_FALSE(WriteWmaText(*editor, QStringLiteral("Duration"), QStringLiteral("1")));
    EXPECT_FALSE(DeleteWmaAttribute(*editor, QStringLiteral("Duration")));
    // The refused write left the derived value as it was.
    EXPECT_EQ(ReadWmaAttribute(*editor, QStringLiteral("Bitrate")).text, QStringLiteral("127"));
}

// ---- the two binary structures --------------------------------------------------------

struct PictureCase {
    const char* what;
    Bytes value;
    // Whether ReadWmaPicture should find the picture; the raw attribute length and the APIC text
    // follow the same outcome.
    bool accepted;
};

TEST_F(WmaEditorTest, PictureIsReadOnlyForJpegAndPng)
{
    // 0xFF 0xD8 starts a JPEG and 0x89 'PNG' starts a PNG; the remaining bytes are filler.
    Bytes jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4});
    Bytes png = bytes({0x89, 'P', 'N', 'G', 5, 6});
    // A WM/Picture value starts with a 1-byte picture type and a 32-bit little-endian data length,
    // then the UTF-16 MIME type with its terminator. This one gives type 3 and length 8, then "im"
    // with no terminator.
    Bytes unterminated = bytes({3, 8, 0, 0, 0, 'i', 0, 'm', 0});
    // In two cases the fifth argument of pictureValue overrides the data length. One sets it equal
    // to the whole value's size; the other sets 20 against an 8-byte image. Each is more than the
    // value can hold. bytes({3, 0, 0}) is shorter than the 5-byte type-plus-length part.
    const PictureCase cases[] = {
        {"JPEG", pictureValue(u"image/jpeg", u"Front", jpeg), true},
        {"PNG", pictureValue(u"image/png", u"", png), true},
        {"GIF is not shown", pictureValue(u"image/gif", u"", jpeg), false},
        {"the MIME type must match exactly", pictureValue(u"image/JPEG", u"", jpeg), false},
        {"image/jpg is not image/jpeg", pictureValue(u"image/jpg", u"", jpeg), false},
        {"data length not below the value length",
         pictureValue(u"image/jpeg", u"", jpeg, 3, std::uint32_t(pictureValue(u"image/jpeg", u"", jpeg).size())),
         false},
        {"data length past the value's end", pictureValue(u"image/jpeg", u"", jpeg, 3, 20), false},
        {"MIME type without terminator", unterminated, false},
        {"shorter than the fixed part", bytes({3, 0, 0}), false},
    };
    int n = 0;
    for (const PictureCase& c : cases) {
        auto editor = open(put(AsfFileBuilder::standard().child(extendedContent({binaryRecord(u"WM/Picture", c.value)})).build(),
                               QStringLiteral("p%1.wma").arg(n++)));
        ASSERT_TRUE(editor);
        WmaValue v = ReadWmaAttribute(*editor, QStringLiteral("WM/Picture"));
        WmaPicture p = ReadWmaPicture(*editor);
        EXPECT_EQ(p.found, c.accepted) << c.what;
        // A rejected picture is hidden from ReadWmaAttribute too: its length reads as 0.
        EXPECT_EQ(v.length != 0, c.accepted) << c.what;
        // When the picture is accepted, the APIC frame text is its byte count, e.g. "8" for the
        // 8-byte JPEG; otherwise it is empty.
        QString count = GetWmaFrameText(*editor, "APIC", TagOptions{});
        if (c.accepted) {
            EXPECT_EQ(v.length, p.data.size()) << c.what;
            EXPECT_EQ(count, QString::number(p.data.size())) << c.what;
        } else {
            EXPECT_TRUE(p.data.empty()) << c.what;
            EXPECT_EQ(count, QString()) << c.what;
        }
    }
    // p0.wma holds the JPEG case with description "Front"; the arg call only passes the path
    // through.
    auto editor = open(QStringLiteral("%1").arg(folder.path(QStringLiteral("p0.wma"))));
    WmaPicture front = ReadWmaPicture(*editor);
    EXPECT_EQ(front.data, jpeg);
    EXPECT_EQ(front.description, QStringLiteral("Front"));
    // The path overload opens the file itself; p1.wma is the PNG case.
    WmaPicture byPath = ReadWmaPicture(folder.path(QStringLiteral("p1.wma")));
    EXPECT_EQ(byPath.data, png);
}

TEST_F(WmaEditorTest, WebLinkGivesItsAddress)
{
    // A description with its terminator is followed by an address cut off after "ht" with no
    // terminator, so the read stops at the value's end and gives "ht".
    Bytes cut = utf16z(u"desc");
    cut.insert(cut.end(), {'h', 0, 't', 0});
    // The address is found both in the binary form (description, then address) and in a plain
    // string record, and WXXX shows the same text.
    const struct {
        const char* what;
        AsfRecord record;
        const char* url;
    } cases[] = {
        {"binary structure", binaryRecord(u"WM/UserWebURL", webLinkValue(u"Home", u"http://example.jp/")),
         "http://example.jp/"},
        {"stored as a string", stringRecord(u"WM/UserWebURL", u"http://a.b/"), "http://a.b/"},
        {"address cut by the value's end", binaryRecord(u"WM/UserWebURL", cut), "ht"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto editor = open(put(AsfFileBuilder::standard().child(extendedContent({c.record})).build(),
                               QStringLiteral("u%1.wma").arg(n++)));
        ASSERT_TRUE(editor);
        WmaValue v = ReadWmaAttribute(*editor, QStringLiteral("WM/UserWebURL"));
        EXPECT_EQ(v.text, QString::fromLatin1(c.url)) << c.what;
        EXPECT_EQ(GetWmaFrameText(*editor, "WXXX", TagOptions{}), QString::fromLatin1(c.url)) << c.what;
    }
}

// ---- the field map ---------------------------------------------------------------------

TEST(WmaAttributeMap, NamesEveryField)
{
    // TXXX and the empty id have no attribute, so both map to empty text. With default options,
    // WmaAttributeFor with true gives the same names, including WM/TrackNumber for TRCK.
    const std::pair<const char*, const char*> table[] = {
        {"TIT2", "Title"},         {"TPE1", "Author"},        {"TALB", "WM/AlbumTitle"}, {"TYER", "WM/Year"},
        {"COMM", "Description"},   {"TCON", "WM/Genre"},      {"TCOM", "WM/Composer"},   {"TEXT", "WM/Writer"},
        {"TPUB", "WM/Publisher"},  {"TPOS", "WM/PartOfSet"},  {"APIC", "WM/Picture"},    {"USLT", "WM/Lyrics"},
        {"WXXX", "WM/UserWebURL"}, {"TCOP", "Copyright"},     {"TSSE", "WM/EncodingSettings"},
        {"TRCK", "WM/TrackNumber"}, {"TXXX", ""},             {"", ""},
    };
    for (auto [id, name] : table) {
        EXPECT_EQ(WmaAttributeName(id), QString::fromLatin1(name)) << id;
        EXPECT_EQ(WmaAttributeFor(id, true, TagOptions{}), QString::fromLatin1(name)) << id;
    }
}

TEST(WmaAttributeMap, TrackFollowsTheTwoOptions)
{
    // Covers all four option pairs. With false the choice follows only wmaShowOldTrack; with true
    // it follows only wmaTrackNumberAttr. For example, showOld true with numberAttr false gives
    // WM/Track both ways.
    for (bool showOld : {false, true})
        for (bool numberAttr : {false, true}) {
            TagOptions o;
            o.wmaShowOldTrack = showOld;
            o.wmaTrackNumberAttr = numberAttr;
            EXPECT_EQ(WmaAttributeFor("TRCK", false, o), showOld ? "WM/Track" : "WM/TrackNumber");
            EXPECT_EQ(WmaAttributeFor("TRCK", true, o), numberAttr ? "WM/TrackNumber" : "WM/Track");
        }
}

TEST_F(WmaEditorTest, TrackIsReadFromTheChosenAttribute)
{
    // Both attributes exist with different values, so the text shows which one was read. Default
    // options read WM/TrackNumber, while wmaShowOldTrack reads the DWORD WM/Track.
    auto editor = openBytes(AsfFileBuilder::standard()
                                .child(extendedContent({dwordRecord(u"WM/Track", 5), stringRecord(u"WM/TrackNumber", u"6/15")}))
                                .build());
    ASSERT_TRUE(editor);
    TagOptions o;
    EXPECT_EQ(GetWmaFrameText(*editor, "TRCK", o), QStringLiteral("6/15"));
    o.wmaShowOldTrack = true;
    EXPECT_EQ(GetWmaFrameText(*editor, "TRCK", o), QStringLiteral("5"));
}

// ---- writing ------------------------------------------------------------------------------

TEST_F(WmaEditorTest, WrittenValuesReadBackAfterCommit)
{
    // Starts with Title "Old" in Content Description, plus a genre and a DWORD track in Extended
    // Content Description. This covers both replacing and adding: Author, the lyrics and the web
    // link are new.
    const QString path = put(AsfFileBuilder::standard()
                                 .child(contentDescription(QStringLiteral("Old")))
                                 .child(extendedContent({stringRecord(u"WM/Genre", u"Pop"), dwordRecord(u"WM/TrackNumber", 2)}))
                                 .build());
    {
        auto e = open(path);
        ASSERT_TRUE(e);
        EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Title"), QStringLiteral("新しい題名")));
        EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Author"), QStringLiteral("歌手")));
        EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/Genre"), QStringLiteral("Jazz")));
        EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/Lyrics"), QStringLiteral("一行目\r\n二行目")));
        EXPECT_TRUE(WriteWmaNumber(*e, QStringLiteral("WM/TrackNumber"), 12));
        EXPECT_TRUE(WriteWmaWebLink(*e, QStringLiteral("http://example.jp/ページ")));
        // Changes are visible before the commit too.
        EXPECT_EQ(ReadWmaAttribute(*e, QStringLiteral("Title")).text, QStringLiteral("新しい題名"));
        // Commit both writes the file and closes the editor.
        WmaStatus s = CommitWmaEditor(*e);
        EXPECT_TRUE(s.ok);
        EXPECT_TRUE(s.written);
        EXPECT_FALSE(e->isOpen());
    }
    auto e = open(path);
    ASSERT_TRUE(e);
    TagOptions o;
    EXPECT_EQ(GetWmaFrameText(*e, "TIT2", o), QStringLiteral("新しい題名"));
    EXPECT_EQ(GetWmaFrameText(*e, "TPE1", o), QStringLiteral("歌手"));
    EXPECT_EQ(GetWmaFrameText(*e, "TCON", o), QStringLiteral("Jazz"));
    EXPECT_EQ(GetWmaFrameText(*e, "USLT", o), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(GetWmaFrameText(*e, "TRCK", o), QStringLiteral("12"));
    // The number write left WM/TrackNumber a DWORD, as it was before.
    EXPECT_EQ(ReadWmaAttribute(*e, QStringLiteral("WM/TrackNumber")).type, WmaType::Dword);
    EXPECT_EQ(GetWmaFrameText(*e, "WXXX", o), QStringLiteral("http://example.jp/ページ"));

    // The stored forms: Title in Content Description, the web link as description + address.
    asf::Header h = headerOf(test::readBytes(path));
    const asf::Object* cd = nullptr;
    const asf::Object* ecd = nullptr;
    // If a kind appeared twice, the last object would be kept; the built file has one of each.
    for (const asf::Object& obj : h.objects) {
        if (obj.kind == asf::ObjectKind::ContentDescription)
            cd = &obj;
        if (obj.kind == asf::ObjectKind::ExtendedContentDescription)
            ecd = &obj;
    }
    ASSERT_TRUE(cd && ecd);
    // Title is the first Content Description field, and its value is the UTF-16 text with its
    // terminator.
    EXPECT_EQ(cd->attributes[0].name, QStringLiteral("Title"));
    EXPECT_EQ(cd->attributes[0].value, utf16z(u"新しい題名"));
    bool sawLink = false;
    for (const asf::Attribute& a : ecd->attributes)
        if (a.name == QStringLiteral("WM/UserWebURL")) {
            sawLink = true;
            EXPECT_EQ(a.type, asf::StoredType::Binary);
            // Written through WriteWmaWebLink, the link is stored as the binary structure with an
            // empty description, not as a string.
            EXPECT_EQ(a.value, webLinkValue(u"", u"http://example.jp/ページ"));
        }
    EXPECT_TRUE(sawLink);
}

TEST_F(WmaEditorTest, EmptyTextAndMinusOneDelete)
{
    const QString path = put(AsfFileBuilder::standard()
                                 .child(contentDescription(QStringLiteral("T")))
                                 .child(extendedContent({dwordRecord(u"WM/TrackNumber", 3), stringRecord(u"WM/Year", u"1999")}))
                                 .build());
    auto e = open(path);
    ASSERT_TRUE(e);
    // Each of the three forms deletes: empty text, the number -1, and a binary write of length 0,
    // even for a string attribute like WM/Year.
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Title"), QString()));
    EXPECT_TRUE(WriteWmaNumber(*e, QStringLiteral("WM/TrackNumber"), -1));
    EXPECT_TRUE(WriteWmaBinary(*e, QStringLiteral("WM/Year"), {}, std::size_t(0)));
    // Deletion counts as a change, so the commit writes the file.
    EXPECT_TRUE(CommitWmaEditor(*e).written);
    auto again = open(path);
    for (const char* n : {"Title", "WM/TrackNumber", "WM/Year"})
        EXPECT_FALSE(ReadWmaAttribute(*again, QString::fromLatin1(n)).found) << n;
}

TEST_F(WmaEditorTest, WritingReplacesEveryCopyOfTheName)
{
    // Other tools leave the same field twice, e.g. in both description objects:
    // after a write only the new value may be seen by any reader.
    const QString path = put(AsfFileBuilder::standard()
                                 .child(contentDescription(QStringLiteral("Old"), QStringLiteral("Art")))
                                 .child(extendedContent({stringRecord(u"title", u"Old"), stringRecord(u"Author", u"Art"),
                                                         stringRecord(u"WM/Genre", u"A"), stringRecord(u"WM/Genre", u"B")}))
                                 .build());
    auto e = open(path);
    // Title matches the Content Description field and the lower-case ECD "title" alike. The Author
    // copies are left alone, since only Title and Genre are written.
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Title"), QStringLiteral("New")));
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/Genre"), QStringLiteral("C")));
    ASSERT_TRUE(CommitWmaEditor(*e).written);
    asf::Header h = headerOf(test::readBytes(path));
    QStringList names;
    // Only top-level objects are listed; this file has no Header Extension.
    for (const asf::Object& obj : h.objects)
        for (const asf::Attribute& a : obj.attributes)
            names << a.name + QLatin1Char('=') + asf::DecodeUtf16z(a.value);
    // Two Author=Art lines stay, one per object. Both Genre records collapse to the single new
    // value, and the ECD title is gone.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Title=New"), QStringLiteral("Author=Art"), QStringLiteral("Author=Art"),
                                  QStringLiteral("WM/Genre=C")}));
}

// Every attribute record of the file, in file order, as "object|name|stream|type|value".
QStringList recordsOf(const Bytes& file)
{
    QStringList out;
    // The value is written out as hex so binary data compares as text, and the object kind as its
    // number.
    auto add = [&](const asf::Object& o) {
        for (const asf::Attribute& a : o.attributes)
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(int(o.kind))
                       .arg(a.name)
                       .arg(a.stream)
                       .arg(int(a.type))
                       .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(a.value.data()),
                                                           qsizetype(a.value.size()))
                                                    .toHex()));
    };
    asf::Header h = headerOf(file);
    // Walks the top-level objects and one level of children, which is where the Metadata and
    // Metadata Library objects sit inside the Header Extension.
    for (const asf::Object& o : h.objects) {
        add(o);
        for (const asf::Object& c : o.children)
            add(c);
    }
    return out;
}

struct ClearCase {
    const char* what;
    // The edit under test, applied to a freshly opened editor.
    std::function<void(WmaEditor&)> clear;
    std::vector<const char16_t*> cleared; // names that no copy of may be left on stream 0
};

TEST_F(WmaEditorTest, ClearingRemovesEveryStreamZeroCopy)
{
    // The layout ffmpeg writes: title, author and copyright both in Content
    // Description and (spelt its own way) in Extended Content Description; here also
    // copies in the Metadata objects, and one on stream 1 that is no file attribute.
    const Bytes jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    // Besides the copies, the file holds WM/Mood in the Metadata Library and a stream-1 Title,
    // which no case may remove.
    const Bytes original =
        AsfFileBuilder::standard()
            .child(contentDescription(QStringLiteral("T1"), QStringLiteral("A1"), QStringLiteral("C1"),
                                      QStringLiteral("Cm")))
            .child(extendedContent({stringRecord(u"WM/AlbumTitle", u"Al"), stringRecord(u"title", u"T1"),
                                    stringRecord(u"Author", u"A1"), stringRecord(u"copyright", u"C1"),
                                    dwordRecord(u"WM/TrackNumber", 3),
                                    binaryRecord(u"WM/Picture", pictureValue(u"image/jpeg", u"a", jpeg)),
                                    stringRecord(u"WM/EncodingSettings", u"Lavf59.27.100")}))
            .child(headerExtension(
                {metadataObject({stringRecord(u"Title", u"T1"), withStream(stringRecord(u"Title", u"S1"), 1),
                                 wordRecord(u"WM/TrackNumber", 3)}),
                 metadataLibraryObject({binaryRecord(u"WM/Picture", pictureValue(u"image/png", u"b", jpeg)),
                                        stringRecord(u"WM/Mood", u"calm")})}))
            .build();
    // The RemoveWmaAttributes case clears its full list of known names, including Description from
    // Content Description; every other case clears only the one name it writes.
    const ClearCase cases[] = {
        {"empty title", [](WmaEditor& e) { EXPECT_TRUE(WriteWmaText(e, QStringLiteral("Title"), QString())); },
         {u"Title"}},
        {"empty author", [](WmaEditor& e) { EXPECT_TRUE(WriteWmaText(e, QStringLiteral("Author"), QString())); },
         {u"Author"}},
        {"empty copyright",
         [](WmaEditor& e) { EXPECT_TRUE(WriteWmaText(e, QStringLiteral("Copyright"), QString())); },
         {u"Copyright"}},
        {"track -1", [](WmaEditor& e) { EXPECT_TRUE(WriteWmaNumber(e, QStringLiteral("WM/TrackNumber"), -1)); },
         {u"WM/TrackNumber"}},
        {"picture of length 0",
         [](WmaEditor& e) { EXPECT_TRUE(WriteWmaBinary(e, QStringLiteral("WM/Picture"), {}, std::size_t(0))); },
         {u"WM/Picture"}},
        {"deleting the picture",
         [](WmaEditor& e) { EXPECT_TRUE(DeleteWmaAttribute(e, QStringLiteral("WM/Picture"))); }, {u"WM/Picture"}},
        {"removing the tag", [](WmaEditor& e) { EXPECT_TRUE(RemoveWmaAttributes(e).written); },
         {u"Title", u"Author", u"Copyright", u"Description", u"WM/AlbumTitle", u"WM/TrackNumber", u"WM/Picture",
          u"WM/EncodingSettings"}},
    };
    int n = 0;
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(original, QStringLiteral("clear%1.wma").arg(n++));
        auto e = open(path);
        ASSERT_TRUE(e);
        c.clear(*e);
        // RemoveWmaAttributes commits and closes the editor itself, so only the editors of the
        // other cases, still open, need a commit.
        if (e->isOpen())
            ASSERT_TRUE(CommitWmaEditor(*e).written);
        const Bytes after = test::readBytes(path);
        // Only the header may change; the packets and everything after them are copied as they
        // were.
        EXPECT_EQ(afterHeader(after), afterHeader(original));

        QStringList want = recordsOf(original);
        want.removeIf([&](const QString& r) {
            const QStringList parts = r.split(QLatin1Char('|'));
            for (const char16_t* name : c.cleared)
                if (parts[1].compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0 && parts[2] == u"0")
                    return true;
            return false;
        });
        // Each list is joined into one string, so a mismatch prints both full lists.
        EXPECT_EQ(recordsOf(after).join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
        auto again = open(path);
        ASSERT_TRUE(again);
        // Reading back confirms that no copy is left anywhere the editor reads.
        for (const char16_t* name : c.cleared)
            EXPECT_FALSE(ReadWmaAttribute(*again, QString::fromUtf16(name)).found) << QString::fromUtf16(name).toStdString();
    }
}

TEST_F(WmaEditorTest, CommitOfNoChangeWritesNothing)
{
    const QString path = put(AsfFileBuilder::standard().child(contentDescription(QStringLiteral("Same"))).build());
    setMtime(path, 1'000'000'000);
    const Bytes before = test::readBytes(path);
    // An unchanged inode shows the file was not replaced by a new one.
    const ino_t inode = statOf(path).st_ino;

    auto e = open(path);
    // A commit with no edits succeeds without writing.
    WmaStatus s = CommitWmaEditor(*e);
    EXPECT_TRUE(s.ok);
    EXPECT_FALSE(s.written);

    // Writing what is already there changes nothing either.
    auto e2 = open(path);
    // The write itself reports success; only the commit finds that nothing differs.
    EXPECT_TRUE(WriteWmaText(*e2, QStringLiteral("Title"), QStringLiteral("Same")));
    EXPECT_FALSE(CommitWmaEditor(*e2).written);

    EXPECT_EQ(test::readBytes(path), before);
    EXPECT_EQ(statOf(path).st_ino, inode);
    EXPECT_EQ(statOf(path).st_mtime, 1'000'000'000);
}

TEST_F(WmaEditorTest, CloseDiscardsAndClosedEditorDoesNothing)
{
    const QString path = put(AsfFileBuilder::standard().child(contentDescription(QStringLiteral("Kept"))).build());
    const Bytes before = test::readBytes(path);
    auto e = open(path);
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Title"), QStringLiteral("Dropped")));
    // Close drops the pending Title and leaves the editor closed. After it, reads find nothing, a
    // write still returns true but goes nowhere, and commit writes nothing.
    CloseWmaEditor(*e);
    EXPECT_FALSE(e->isOpen());
    EXPECT_FALSE(ReadWmaAttribute(*e, QStringLiteral("Title")).found);
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Title"), QStringLiteral("Later")));
    EXPECT_FALSE(CommitWmaEditor(*e).written);
    EXPECT_EQ(test::readBytes(path), before);
}

TEST_F(WmaEditorTest, OnlyTheEditedObjectAndTheFileSizeChange)
{
    // After the Data Object come a Simple Index Object and a 128-byte ID3v1 block, 'TAG' followed
    // by spaces, so the tail check covers more than the packets.
    Bytes trailing = simpleIndexObject(3);
    Bytes id3v1(128, 0x20);
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    trailing.insert(trailing.end(), id3v1.begin(), id3v1.end());
    Bytes packets(3000);
    // i * 7 wraps to a byte and gives a pattern in which a shifted copy would not match.
    for (std::size_t i = 0; i < packets.size(); ++i)
        packets[i] = std::uint8_t(i * 7);
    // Besides the edited ECD, the header holds a stream-1 Metadata record inside a Header
    // Extension and an object with an unknown GUID; all must come out byte for byte.
    const Bytes original = AsfFileBuilder::standard()
                               .child(extendedContent({stringRecord(u"WM/AlbumTitle", u"Album"), binaryRecord(u"WM/MCDI", bytes({1, 2})),
                                                       boolRecord(u"IsVBR", false)}))
                               .child(headerExtension({metadataObject({withStream(stringRecord(u"X", u"y"), 1)})}))
                               .child(asfObject("01234567-89AB-CDEF-0123-456789ABCDEF", bytes("unknown")))
                               .packets(packets)
                               .trailing(trailing)
                               .build();
    const QString path = put(original);
    auto e = open(path);
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/AlbumTitle"), QStringLiteral("A much longer album title")));
    ASSERT_TRUE(CommitWmaEditor(*e).written);

    const Bytes after = test::readBytes(path);
    EXPECT_EQ(afterHeader(after), afterHeader(original)); // data, index and ID3v1 untouched
    asf::Header was = headerOf(original), now = headerOf(after);
    // An equal count, with the index-by-index compare below, shows that no object was added,
    // dropped or reordered.
    ASSERT_EQ(was.objects.size(), now.objects.size());
    for (std::size_t i = 0; i < was.objects.size(); ++i) {
        const asf::Object& a = was.objects[i];
        const asf::Object& b = now.objects[i];
        if (a.kind == asf::ObjectKind::ExtendedContentDescription) {
            ASSERT_EQ(a.attributes.size(), b.attributes.size());
            // WM/AlbumTitle is the first ECD record, so only attributes[0] may differ; the others
            // are compared by their raw bytes.
            EXPECT_NE(a.attributes[0].value, b.attributes[0].value);
            for (std::size_t k = 1; k < a.attributes.size(); ++k)
                EXPECT_EQ(a.attributes[k].raw, b.attributes[k].raw);
        } else if (a.kind == asf::ObjectKind::FileProperties) {
            // In File Properties the 64-bit file size sits at offset 40, after the 16-byte GUID,
            // the 8-byte size and the 16-byte File ID. It must equal the new file length, and with
            // that field zeroed on both sides the rest must match.
            Bytes x = a.raw, y = b.raw;
            EXPECT_EQ(readU64LE(y.data() + 40), after.size());
            writeU64LE(x.data() + 40, 0);
            writeU64LE(y.data() + 40, 0);
            EXPECT_EQ(x, y);
        } else {
            EXPECT_EQ(a.raw, b.raw) << "object " << i;
        }
    }
}

TEST_F(WmaEditorTest, KeepsModeAndTimeUnlessStamped)
{
    const Bytes file = AsfFileBuilder::standard().build();
    const QString keep = put(file, QStringLiteral("keep.wma"));
    const QString stamp = put(file, QStringLiteral("stamp.wma"));
    // Both files start with mode 0640 and mtime 1,000,000,000; the second argument of
    // CommitWmaEditor decides whether the time is renewed.
    for (const QString& p : {keep, stamp}) {
        ::chmod(QFile::encodeName(p).constData(), 0640);
        setMtime(p, 1'000'000'000);
    }
    auto a = open(keep);
    EXPECT_TRUE(WriteWmaText(*a, QStringLiteral("Title"), QStringLiteral("x")));
    ASSERT_TRUE(CommitWmaEditor(*a, false).written);
    auto b = open(stamp);
    EXPECT_TRUE(WriteWmaText(*b, QStringLiteral("Title"), QStringLiteral("x")));
    ASSERT_TRUE(CommitWmaEditor(*b, true).written);

    // The mode survives either way.
    EXPECT_EQ(statOf(keep).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(stamp).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(keep).st_mtime, 1'000'000'000);
    EXPECT_GT(statOf(stamp).st_mtime, 1'000'000'000);
}

TEST_F(WmaEditorTest, PicturesAreStoredWholeAndTyped)
{
    // 100,000 bytes is more than 65,535, the most that a 16-bit length in Extended Content
    // Description can hold. i % 251 fills the data with a pattern, and the first four bytes make
    // it start like a PNG.
    Bytes bigPng(100'000);
    for (std::size_t i = 0; i < bigPng.size(); ++i)
        bigPng[i] = std::uint8_t(i % 251);
    bigPng[0] = 0x89, bigPng[1] = 'P', bigPng[2] = 'N', bigPng[3] = 'G';
    Bytes bmp = bytes({'B', 'M', 1, 2, 3, 4, 5, 6});

    const QString path = put(AsfFileBuilder::standard()
                                 .child(extendedContent({binaryRecord(u"WM/Picture", pictureValue(u"image/jpeg", u"", bytes({0xFF, 0xD8, 0xFF, 1})))}))
                                 .build());
    auto e = open(path);
    // Replaces the small JPEG held in ECD; the stored MIME type follows the data, here image/png.
    EXPECT_TRUE(WriteWmaBinary(*e, QStringLiteral("WM/Picture"), bigPng, bigPng.size(), QStringLiteral("ジャケット")));
    ASSERT_TRUE(CommitWmaEditor(*e).written);

    auto r = open(path);
    WmaPicture p = ReadWmaPicture(*r);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.data, bigPng);
    EXPECT_EQ(p.description, QStringLiteral("ジャケット"));
    // The APIC text is the byte count, 100000.
    EXPECT_EQ(GetWmaFrameText(*r, "APIC", TagOptions{}), QStringLiteral("100000"));
    // Too large for the 16-bit lengths of Extended Content Description: it went to
    // the Metadata Library, and the small copy it replaced is gone.
    asf::Header h = headerOf(test::readBytes(path));
    int pictures = 0;
    for (const asf::Object& o : h.objects) {
        // Top-level matches count too, so an ECD copy left behind would make the total 2 rather
        // than 1.
        for (const asf::Attribute& a : o.attributes)
            pictures += a.name == QStringLiteral("WM/Picture");
        for (const asf::Object& c : o.children)
            for (const asf::Attribute& a : c.attributes)
                if (a.name == QStringLiteral("WM/Picture")) {
                    ++pictures;
                    EXPECT_EQ(c.kind, asf::ObjectKind::MetadataLibrary);
                    // Stored as the full picture structure, with image/png, the description and
                    // the whole data.
                    EXPECT_EQ(a.value, pictureValue(u"image/png", u"ジャケット", bigPng, 0));
                }
    }
    EXPECT_EQ(pictures, 1);

    // Anything not PNG is written as JPEG; a length of 0 deletes the picture.
    EXPECT_TRUE(WriteWmaPicture(*r, bmp, QString()));
    // The BMP bytes become the picture data as they are, 8 bytes.
    EXPECT_EQ(ReadWmaAttribute(*r, QStringLiteral("WM/Picture")).length, bmp.size());
    EXPECT_TRUE(WriteWmaBinary(*r, QStringLiteral("WM/Picture"), bmp, std::size_t(0)));
    EXPECT_FALSE(ReadWmaAttribute(*r, QStringLiteral("WM/Picture")).found);
}

TEST_F(WmaEditorTest, WebLinkFromCodePageText)
{
    auto e = openBytes(AsfFileBuilder::standard().build());
    // CodePage::fromUnicode gives the text's bytes in the platform code page. With no length
    // given, those bytes are taken as code-page text, and the address reads back as the same
    // Unicode string.
    std::string sjis = CodePage::fromUnicode(u"http://例え.jp/");
    EXPECT_TRUE(WriteWmaBinary(*e, QStringLiteral("WM/UserWebURL"), viewOf(sjis), std::nullopt));
    EXPECT_EQ(ReadWmaAttribute(*e, QStringLiteral("WM/UserWebURL")).text, QStringLiteral("http://例え.jp/"));
    // Binary writes under any other name do nothing.
    EXPECT_TRUE(WriteWmaBinary(*e, QStringLiteral("WM/MCDI"), bytes({1}), std::size_t(1)));
    // WM/MCDI was not stored even though the call returned true.
    EXPECT_FALSE(ReadWmaAttribute(*e, QStringLiteral("WM/MCDI")).found);
}

TEST_F(WmaEditorTest, RemovesTheKnownAttributes)
{
    std::vector<AsfRecord> records;
    for (const char16_t* n : {u"WM/AlbumTitle", u"WM/Year", u"WM/Genre", u"WM/Composer", u"WM/Writer",
                              u"WM/Publisher", u"WM/PartOfSet", u"WM/Lyrics", u"WM/EncodingSettings", u"WM/TrackNumber"})
        records.push_back(stringRecord(n, u"v"));
    records.push_back(dwordRecord(u"WM/Track", 1));
    records.push_back(binaryRecord(u"WM/Picture", pictureValue(u"image/jpeg", u"", bytes({0xFF, 0xD8}))));
    records.push_back(binaryRecord(u"WM/UserWebURL", webLinkValue(u"", u"http://x/")));
    records.push_back(boolRecord(u"IsVBR", true));
    records.push_back(stringRecord(u"WM/AlbumArtist", u"kept"));
    // Content Description gets all five fields; the fifth, "r", is read back below as Rating and
    // must survive.
    const QString path = put(AsfFileBuilder::standard()
                                 .child(contentDescription(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("c"),
                                                           QStringLiteral("d"), QStringLiteral("r")))
                                 .child(extendedContent(records))
                                 .build());
    auto e = open(path);
    WmaStatus s = RemoveWmaAttributes(*e);
    EXPECT_TRUE(s.written);
    auto r = open(path);
    // These are the names removed. IsVBR, WM/AlbumArtist and Rating are not among them and keep
    // their values.
    for (const char* n : {"Title", "Author", "WM/AlbumTitle", "WM/Track", "WM/TrackNumber", "WM/Year", "Description",
                          "WM/Genre", "WM/Composer", "WM/Writer", "WM/Publisher", "WM/PartOfSet", "WM/Picture",
                          "WM/Lyrics", "WM/UserWebURL", "Copyright", "WM/EncodingSettings"})
        EXPECT_FALSE(ReadWmaAttribute(*r, QString::fromLatin1(n)).found) << n;
    EXPECT_EQ(ReadWmaAttribute(*r, QStringLiteral("IsVBR")).text, QStringLiteral("1"));
    EXPECT_EQ(ReadWmaAttribute(*r, QStringLiteral("WM/AlbumArtist")).text, QStringLiteral("kept"));
    EXPECT_EQ(ReadWmaAttribute(*r, QStringLiteral("Rating")).text, QStringLiteral("r"));
}

TEST_F(WmaEditorTest, RemovingFromAFileWithoutThemClosesWithoutSaving)
{
    const QString path = put(AsfFileBuilder::standard().child(extendedContent({boolRecord(u"IsVBR", true)})).build());
    const Bytes before = test::readBytes(path);
    auto e = open(path);
    // With none of the names present there is nothing to write, yet the editor still ends up
    // closed and the file unchanged.
    WmaStatus s = RemoveWmaAttributes(*e);
    EXPECT_TRUE(s.ok);
    EXPECT_FALSE(s.written);
    EXPECT_FALSE(e->isOpen());
    EXPECT_EQ(test::readBytes(path), before);
}

TEST_F(WmaEditorTest, NewAttributesGoWhereTheyBelong)
{
    // No description objects and no Header Extension at all: they are made.
    const QString path = put(AsfFileBuilder::standard().build());
    auto e = open(path);
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("Copyright"), QStringLiteral("(C) 2024")));
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/Composer"), QStringLiteral("作曲者")));
    EXPECT_TRUE(WriteWmaText(*e, QStringLiteral("WM/Lyrics"), QString(40000, QLatin1Char('x')))); // 80002 bytes
    ASSERT_TRUE(CommitWmaEditor(*e).written);
    asf::Header h = headerOf(test::readBytes(path));
    QStringList where;
    for (const asf::Object& o : h.objects) {
        for (const asf::Attribute& a : o.attributes)
            where << QString::number(int(o.kind)) + a.name;
        for (const asf::Object& c : o.children)
            for (const asf::Attribute& a : c.attributes)
                where << QString::number(int(c.kind)) + a.name;
    }
    // Keys each record by object kind number plus name, as collected above, so one contains()
    // checks both place and name.
    auto tag = [](asf::ObjectKind k, const char* n) { return QString::number(int(k)) + QLatin1String(n); };
    EXPECT_TRUE(where.contains(tag(asf::ObjectKind::ContentDescription, "Copyright"))) << where.join(',').toStdString();
    EXPECT_TRUE(where.contains(tag(asf::ObjectKind::ExtendedContentDescription, "WM/Composer")));
    EXPECT_TRUE(where.contains(tag(asf::ObjectKind::MetadataLibrary, "WM/Lyrics")));
    auto r = open(path);
    // All 40000 characters read back.
    EXPECT_EQ(ReadWmaAttribute(*r, QStringLiteral("WM/Lyrics")).text.size(), 40000);
    EXPECT_EQ(GetWmaFrameText(*r, "TCOP", TagOptions{}), QStringLiteral("(C) 2024"));
}

struct OpenFailCase {
    const char* what;
    Bytes bytes;
    // Expected failure kind; the message check below is based on it.
    WmaOpenFailure failure;
    // Expected text of WmaOpenFailureText, taken from the wmamsg constants.
    const char16_t* cause;
};

TEST_F(WmaEditorTest, OpenFailsOnFilesItCannotReadAndSaysWhy)
{
    Bytes good = AsfFileBuilder::standard().child(extendedContent({stringRecord(u"A", u"b")})).build();
    Bytes hugeHeader = good;
    // The Header Object's size at offset 16 claims one byte more than the file holds.
    writeU64LE(hugeHeader.data() + 16, good.size() + 1);
    Bytes zeroObject = good;
    // The Header Object's fixed part is 30 bytes: GUID 16, size 8, child count 4 and two reserved
    // bytes. So its first child starts at 30, and that child's size field at 30 + 16 is set to 0.
    writeU64LE(zeroObject.data() + 30 + 16, 0);
    // The builder is given 40000 as the attribute count while only one record follows.
    Bytes tooMany = AsfFileBuilder::standard().child(extendedContent({stringRecord(u"A", u"b")}, 40000)).build();
    // An MP3 whose first bytes, read as an ASF header, claim a size inside the file.
    Bytes mp3(64, 0);
    // 0xFF 0xFB begins an MP3 frame. Byte 16 is the low byte of the little-endian size field, so
    // the size reads 40, inside the 64-byte file.
    mp3[0] = 0xFF, mp3[1] = 0xFB, mp3[2] = 0x90, mp3[16] = 40;
    // The empty file and the MP3 are not ASF at all; the other four start as ASF but are damaged.
    const OpenFailCase cases[] = {
        {"empty file", {}, WmaOpenFailure::NotAsf, wmamsg::kNotAsf},
        {"an MP3 named .wma", mp3, WmaOpenFailure::NotAsf, wmamsg::kNotAsf},
        {"header cut short", Bytes(good.begin(), good.begin() + 100), WmaOpenFailure::Damaged, wmamsg::kHeaderDamaged},
        {"header size beyond the file", hugeHeader, WmaOpenFailure::Damaged, wmamsg::kHeaderDamaged},
        {"object size 0", zeroObject, WmaOpenFailure::Damaged, wmamsg::kHeaderDamaged},
        {"absurd attribute count", tooMany, WmaOpenFailure::Damaged, wmamsg::kHeaderDamaged},
    };
    int n = 0;
    for (const OpenFailCase& c : cases) {
        WmaOpenResult r = OpenWmaEditor(put(c.bytes, QStringLiteral("f%1.wma").arg(n++)));
        EXPECT_FALSE(r) << c.what;
        // None of these parse failures carries an errno, but each has damage text.
        EXPECT_EQ(r.error, 0) << c.what;
        EXPECT_FALSE(r.damage.isEmpty()) << c.what;
        EXPECT_EQ(r.failure, c.failure) << c.what;
        EXPECT_EQ(WmaOpenFailureText(r), QString::fromUtf16(c.cause)) << c.what;
    }
    // A missing file is a System failure carrying ENOENT, and its message is the system's text for
    // that errno.
    WmaOpenResult missing = OpenWmaEditor(folder.path(QStringLiteral("none.wma")));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.failure, WmaOpenFailure::System);
    EXPECT_EQ(WmaOpenFailureText(missing), systemErrorText(ENOENT));
    // The path overload of ReadWmaPicture reports not found for a missing file.
    EXPECT_FALSE(ReadWmaPicture(folder.path(QStringLiteral("none.wma"))).found);
}

} // namespace
} // namespace quillory
