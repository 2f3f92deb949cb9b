/*
 * Checks how settings move between an ini file and the Settings struct. ReadSettings fills table
 * defaults and drops stored values that do not fit. WriteSettings stores each table entry with the
 * stored kind its type calls for, and ApplySettingOverride parses text by type. The SettingsTest
 * fixture gives each test a temporary folder, Folders computed inside it, and a fresh numbered ini
 * for every newIni call, so no two cases share a file. Most tests write through a SettingsStore
 * that a scope closes, then read the file back with readFrom; the loops walk SettingTable, so
 * adding an entry without a listed default or test value fails here.
 */
#include "app/Settings.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace quillory;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // QTemporaryDir removes the folder and every ini in it when the fixture is destroyed.
    QTemporaryDir dir;
    Folders folders;
    // Counter behind newIni; the prefix increment makes the first file s1.ini.
    int files_ = 0;

    void SetUp() override
    {
        // Folders come from bin and share paths under the temporary folder; tests compare defaults
        // against folders.sharedData and folders.program.
        folders = ComputeFolders(dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("share")),
                                 QStringLiteral("tester"));
    }
    QString newIni() { return dir.filePath(QStringLiteral("s%1.ini").arg(++files_)); }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void.
    QString makeFolder(const QString& name)
    {
        QString p = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(p));
        return p;
    }
    // The store lives only for this call, and ReadSettings fills a default-constructed Settings,
    // so anything not stored keeps its default.
    Settings readFrom(const QString& ini)
    {
        SettingsStore store(ini);
        Settings s;
        ReadSettings(store, s, folders);
        return s;
    }
};

// The value each setting has when nothing is stored.
TEST_F(SettingsTest, AbsentValuesLeaveTheTableDefaults)
{
    // std::nullopt marks a setting that FormatSetting reports as absent when nothing is stored,
    // such as the window size and the values other dialogs own.
    const std::map<QString, std::optional<QString>> defaults = {
        {"window WH", std::nullopt},
        {"Mp3InfoPath", folders.sharedData},
        {"file-dir", ""},
        {"playlist-dir", ""},
        {"grp-keepdir", ""},
        {"grp-select_on", ""},
        {"copywritedir", ""},
        {"list check", "false"},
        {"exclusion list", ""},
        {"str0", "-"},
        {"str1", "／"},
        {"str2", "／"},
        {"str3", "／-"},
        {"itemstr", ""},
        {"Genre", "true"},
        {"listline", "false"},
        {"writescroll", "false"},
        {"fontsizeup", "false"},
        {"double check", "false"},
        {"dlgfrg1", "true"},
        {"tool ber", "false"},
        {"list title name", "04040404"},
        {"main tag box", "true"},
        {"comment tag box", "false"},
        {"be-le", "true"},
        {"ver id", "2"},
        {"lng id", "1"},
        {"TconSortV1", "false"},
        {"TconNoInp", "false"},
        {"Asyn", "false"},
        {"v1-riff", "true"},
        {"chgext", "false"},
        {"backno", "0"},
        {"tagadd", "0"},
        {"setmog3", "-"},
        {"paddig", "128"},
        {"listback", "false"},
        {"urlpg", kDefaultUrlPage},
        {"directedit", "false"},
        {"pluniok", "false"},
        {"listimg", "false"},
        {"adminchk", "false"},
        {"notepad_edit", "false"},
        {"print-opt", "0000000000000000"},
        {"grpnamemask", ""},
        {"csvdub", std::nullopt},
        {"csvunicode", std::nullopt},
        {"byteoder", std::nullopt},
        {"csv item list", std::nullopt},
        {"list chk frg", std::nullopt},
        {"list1", std::nullopt},
        {"updatebase", ""},
    };
    // The ini does not exist yet, so every value comes from the defaults.
    const Settings s = readFrom(newIni());
    int readable = 0;
    for (const SettingInfo& info : SettingTable()) {
        if (!info.readBack)
            continue;
        ++readable;
        SCOPED_TRACE(info.name.toStdString());
        auto it = defaults.find(info.name);
        // Fails on any readable table entry that has no expected default listed.
        ASSERT_NE(it, defaults.end()) << "no default listed";
        EXPECT_EQ(FormatSetting(s, info.name), it->second);
    }
    // Equal counts also catch a name in the map that is no longer a readable table entry.
    EXPECT_EQ(readable, int(defaults.size()));
    // The update path is checked on its own: with nothing stored it is the program folder.
    EXPECT_EQ(s.updatePath, folders.program);
}

// A value for each setting that differs from its default, by type.
QString testValue(const SettingInfo& info, const std::function<QString(const QString&)>& folder)
{
    // Entries whose generic value would be refused or is not a change: "ver id" accepts 3 but not
    // 4, "list title name" must hold four bytes and "print-opt" eight.
    static const std::map<QString, QString> special = {
        {"window WH", QString::number(PackWindowSize(1024, 700))},
        {"ver id", "3"},
        {"lng id", "2"},
        {"backno", "4"},
        {"tagadd", "2047"},
        {"paddig", "0"},
        {"list title name", "00010203"},
        {"print-opt", "01000100000038ff"},
        {"list chk frg", "0100010100"},
    };
    if (auto it = special.find(info.name); it != special.end())
        return it->second;
    switch (info.type) {
    // The empty text is replaced by the caller with the opposite of the current value.
    case SettingType::Bool: return QString(); // flipped by the caller
    case SettingType::Integer: return QStringLiteral("7");
    // Including the setting's name makes every string distinct and different from its default.
    case SettingType::String: return QStringLiteral("値 ") + info.name + QStringLiteral(", dword:1");
    // A wide path must name an existing folder, because reading drops paths to missing folders;
    // the caller creates one for each setting.
    case SettingType::WidePath: return folder(info.name);
    case SettingType::Binary: return QStringLiteral("ff00");
    }
    return {};
}

TEST_F(SettingsTest, EveryValueRoundTripsWithItsType)
{
    // Collects a non-default value for every readable entry, writes them all, checks the stored
    // kind of every table entry, and reads a copy back for comparison.
    Settings written;
    int n = 0;
    for (const SettingInfo& info : SettingTable()) {
        if (!info.readBack)
            continue;
        SCOPED_TRACE(info.name.toStdString());
        QString v = testValue(info, [&](const QString& name) {
            // The counter n makes each folder name unique; dashes are removed from the setting
            // name before it is appended.
            return makeFolder(QStringLiteral("フォルダ%1").arg(++n) + QString(name).remove(QLatin1Char('-')));
        });
        if (info.type == SettingType::Bool) {
            std::optional<QString> cur = FormatSetting(written, info.name);
            // Table names are unique, so written still holds this entry's default here, and the
            // flip always yields a changed value.
            v = cur == QStringLiteral("true") ? QStringLiteral("false") : QStringLiteral("true");
        }
        // A value equal to the default would pass the round trip even if it were never written, so
        // such a value stops the test.
        ASSERT_NE(FormatSetting(Settings(), info.name), std::optional<QString>(v)) << "not a changed value";
        QString error;
        ASSERT_TRUE(ApplySettingOverride(written, info.name, v, &error)) << error.toStdString();
    }
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        ASSERT_TRUE(WriteSettings(store, written));
        for (const SettingInfo& info : SettingTable()) {
            SCOPED_TRACE(info.name.toStdString());
            // Bool and Integer entries are stored as dwords, String entries as strings, and
            // WidePath and Binary entries as binary values.
            const SettingKind expected = info.type == SettingType::Bool || info.type == SettingType::Integer
                                             ? SettingKind::Dword
                                             : info.type == SettingType::String ? SettingKind::String
                                                                                : SettingKind::Binary;
            EXPECT_EQ(store.kindOf(info.name), expected);
        }
    }
    QString copy = newIni();
    // Reading a byte copy compares only what reached the file.
    ASSERT_TRUE(QFile::copy(ini, copy));
    const Settings read = readFrom(copy);
    for (const SettingInfo& info : SettingTable()) {
        if (!info.readBack)
            continue;
        SCOPED_TRACE(info.name.toStdString());
        EXPECT_EQ(FormatSetting(read, info.name), FormatSetting(written, info.name));
    }
}

// The first write of an empty ini stores the program folder as the update path and sets
// desktoppathchkfrg. A later write keeps an update path already stored, even when Settings holds
// another one, but sets the flag back to true.
TEST_F(SettingsTest, UpdatePathIsWrittenOnlyWhenMissing)
{
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        Settings s = readFrom(ini);
        ASSERT_TRUE(WriteSettings(store, s));
        EXPECT_EQ(store.readString(QStringLiteral("updatepath")), folders.program);
        EXPECT_EQ(store.readBool(QStringLiteral("desktoppathchkfrg")), true);
        store.writeString(QStringLiteral("updatepath"), QStringLiteral("/older/place"));
        store.writeBool(QStringLiteral("desktoppathchkfrg"), false);
        s.updatePath = QStringLiteral("/new/place");
        ASSERT_TRUE(WriteSettings(store, s));
        EXPECT_EQ(store.readString(QStringLiteral("updatepath")), QStringLiteral("/older/place"));
        EXPECT_EQ(store.readBool(QStringLiteral("desktoppathchkfrg")), true);
    }
}

TEST_F(SettingsTest, WindowSizePacksWidthLowHeightHigh)
{
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        // Height goes in the high 16 bits and width in the low: (500 << 16) | 988 reads back as
        // 988 by 500.
        store.writeInt(QStringLiteral("window WH"), (500 << 16) | 988);
        ASSERT_TRUE(store.sync());
    }
    const Settings s = readFrom(ini);
    ASSERT_TRUE(s.windowWH.has_value());
    EXPECT_EQ(WindowWidth(*s.windowWH), 988);
    EXPECT_EQ(WindowHeight(*s.windowWH), 500);
    // 0x01F4 is 500 and 0x03DC is 988.
    EXPECT_EQ(PackWindowSize(988, 500), 0x01F403DC);
    // A height of 0xFFFF comes back as 65535, not as a negative number.
    EXPECT_EQ(WindowHeight(PackWindowSize(1920, 0xFFFF)), 0xFFFF);
}

// With windowWH empty, WriteSettings leaves the size already stored untouched.
TEST_F(SettingsTest, MaximisedWindowLeavesTheStoredSize)
{
    const QString ini = newIni();
    SettingsStore store(ini);
    store.writeInt(QStringLiteral("window WH"), PackWindowSize(800, 600));
    Settings s;
    s.windowWH.reset();
    ASSERT_TRUE(WriteSettings(store, s));
    EXPECT_EQ(store.readInt(QStringLiteral("window WH")), PackWindowSize(800, 600));
}

// Both wide paths point at a folder that is deleted before reading. Mp3InfoPath falls back to the
// shared data folder and file-dir to an empty string.
TEST_F(SettingsTest, WidePathToADeletedFolderLeavesTheDefault)
{
    const QString gone = makeFolder(QStringLiteral("gone"));
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        store.writeWidePath(QStringLiteral("Mp3InfoPath"), gone);
        store.writeWidePath(QStringLiteral("file-dir"), gone);
        ASSERT_TRUE(store.sync());
    }
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const Settings s = readFrom(ini);
    EXPECT_EQ(s.mp3InfoPath, folders.sharedData);
    EXPECT_EQ(s.fileDir, QString());
}

// A path stored as a plain string rather than a wide path is still accepted.
TEST_F(SettingsTest, OldStringPathsAreRead)
{
    const QString there = makeFolder(QStringLiteral("pictures"));
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        store.writeString(QStringLiteral("grp-keepdir"), there);
        ASSERT_TRUE(store.sync());
    }
    EXPECT_EQ(readFrom(ini).grpKeepDir, there);
}

// Stored values that do not fit leave the default.
struct StoredCase {
    const char* name;
    // Writes the raw stored value for one case into the store it is given.
    std::function<void(SettingsStore&)> store;
    QString expected;
};

TEST_F(SettingsTest, UnfitStoredValuesLeaveTheDefault)
{
    // Both helpers return lambdas that capture by value, so the name and bytes outlive the helper
    // call.
    auto dword = [](const char* n, int v) { return [=](SettingsStore& s) { s.writeInt(QLatin1String(n), v); }; };
    auto bin = [](const char* n, QByteArray b) { return [=](SettingsStore& s) { s.writeBinary(QLatin1String(n), b); }; };
    // Out-of-range dwords and values stored with the wrong kind fall back to the default, while 4
    // for backno and 100 for paddig are kept. A four-byte title list keeps valid bytes and
    // replaces bad ones with 04, so 00 09 02 ff reads as 00040204. Short lists are padded and a
    // five-byte one is refused whole. print-opt pads one byte with zeros and refuses nine. A
    // window size stored as a string stays absent.
    const StoredCase cases[] = {
        {"ver id", dword("ver id", 4), "2"},
        {"ver id", dword("ver id", -1), "2"},
        {"lng id", dword("lng id", 3), "1"},
        // A stored Shift-JIS choice is the user's: the new default does not replace it.
        {"lng id", dword("lng id", 0), "0"},
        {"backno", dword("backno", 5), "0"},
        {"backno", dword("backno", 4), "4"},
        {"Genre", [](SettingsStore& s) { s.writeString(QStringLiteral("Genre"), QStringLiteral("0")); }, "true"},
        {"str0", dword("str0", 1), "-"},
        {"list title name", bin("list title name", QByteArray("\x00\x09\x02\xff", 4)), "00040204"},
        {"list title name", bin("list title name", QByteArray("\x01\x02", 2)), "01020404"},
        {"list title name", bin("list title name", QByteArray(5, '\x01')), "04040404"},
        {"print-opt", bin("print-opt", QByteArray("\x01\x00\x00\x00\x01\x00\xf6\xff", 8)), "010000000100f6ff"},
        {"print-opt", bin("print-opt", QByteArray("\x01", 1)), "0100000000000000"},
        {"print-opt", bin("print-opt", QByteArray(9, '\x01')), "0000000000000000"},
        {"paddig", dword("paddig", 100), "100"},
        {"window WH", [](SettingsStore& s) { s.writeString(QStringLiteral("window WH"), QStringLiteral("988")); }, ""},
    };
    // Each case gets its own ini, so earlier cases cannot leak values into it.
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.expected.toStdString());
        const QString ini = newIni();
        {
            SettingsStore store(ini);
            c.store(store);
            ASSERT_TRUE(store.sync());
        }
        const Settings s = readFrom(ini);
        std::optional<QString> got = FormatSetting(s, QLatin1String(c.name));
        // value_or turns an absent setting into the empty text the window-size case expects.
        EXPECT_EQ(got.value_or(QString()), c.expected);
    }
}

// The eight bytes form four little-endian 16-bit words, so f6 ff becomes 0xFFF6; spaces between
// the hex bytes are accepted.
TEST_F(SettingsTest, PrintOptionsAreLittleEndianWords)
{
    Settings s;
    ASSERT_TRUE(ApplySettingOverride(s, QStringLiteral("print-opt"), QStringLiteral("01 00 00 00 01 00 f6 ff"), nullptr));
    EXPECT_EQ(s.printOpt, (std::array<std::uint16_t, 4>{1, 0, 1, 0xFFF6}));
}

TEST_F(SettingsTest, OtherDialogsValuesStayAbsentOrRoundTrip)
{
    const QString ini = newIni();
    {
        SettingsStore store(ini);
        Settings s = readFrom(ini);
        ASSERT_TRUE(WriteSettings(store, s));
        // Writing a freshly read Settings stores none of the values owned by other dialogs.
        for (const char* n : {"csvdub", "csvunicode", "byteoder", "csv item list", "list chk frg", "list1"})
            EXPECT_FALSE(store.contains(QLatin1String(n))) << n;
        store.writeBool(QStringLiteral("csvdub"), true);
        // The stored text includes a CR LF pair, which must survive both the read and the write.
        store.writeString(QStringLiteral("list1"), QStringLiteral("第\r\n曲目"));
        store.writeBinary(QStringLiteral("list chk frg"), QByteArray("\x01\x00", 2));
        ASSERT_TRUE(store.sync());
    }
    const QString copy = newIni();
    ASSERT_TRUE(QFile::copy(ini, copy));
    Settings s = readFrom(copy);
    EXPECT_EQ(s.csvDub, true);
    EXPECT_EQ(s.list1, QStringLiteral("第\r\n曲目"));
    EXPECT_EQ(s.listChkFrg, QByteArray("\x01\x00", 2));
    // A second write into a new file shows that values that were read are written again, while
    // csvunicode, never set, stays absent.
    const QString again = newIni();
    {
        SettingsStore store(again);
        ASSERT_TRUE(WriteSettings(store, s));
    }
    SettingsStore r(again);
    EXPECT_EQ(r.readBool(QStringLiteral("csvdub")), true);
    EXPECT_EQ(r.readString(QStringLiteral("list1")), QStringLiteral("第\r\n曲目"));
    EXPECT_EQ(r.readBinary(QStringLiteral("list chk frg")), QByteArray("\x01\x00", 2));
    EXPECT_FALSE(r.contains(QStringLiteral("csvunicode")));
}

struct OverrideCase {
    const char* name;
    const char* value;
    // Whether ApplySettingOverride accepts the name and value; a refusal must fill the error text.
    bool ok;
    const char* formatted; // the value afterwards (for ok cases)
};

// Names match without regard to case ("genre"). Bools take 0, 1 or true and false in any case, but
// not "yes". Hex byte lists may use spaces, colons or commas, and odd or non-hex text is refused.
// A wrong-length or out-of-range title list is refused too. "updatepath" and unknown names cannot
// be overridden.
TEST(SettingOverride, ParsesByTypeAndRefusesNonsense)
{
    const OverrideCase cases[] = {
        {"Genre", "0", true, "false"},
        {"genre", "TRUE", true, "true"},
        {"double check", "1", true, "true"},
        {"double check", "yes", false, nullptr},
        {"ver id", "3", true, "3"},
        {"ver id", "4", false, nullptr},
        {"ver id", "x", false, nullptr},
        {"paddig", "-5", true, "-5"},
        {"window WH", "32768988", true, "32768988"},
        {"str0", "＿", true, "＿"},
        {"list title name", "04 04 00 01", true, "04040001"},
        {"list title name", "0405", false, nullptr},
        {"list title name", "04040405", false, nullptr},
        {"print-opt", "0100:0000:0100:0500", true, "0100000001000500"},
        {"print-opt", "01", false, nullptr},
        {"list chk frg", "zz", false, nullptr},
        {"list chk frg", "abc", false, nullptr},
        {"list chk frg", "01,01", true, "0101"},
        {"csvdub", "false", true, "false"},
        {"updatepath", "/x", false, nullptr},
        {"no such value", "1", false, nullptr},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Settings s;
        QString error;
        EXPECT_EQ(ApplySettingOverride(s, QString::fromUtf8(c.name), QString::fromUtf8(c.value), &error), c.ok);
        if (c.ok)
            EXPECT_EQ(FormatSetting(s, QString::fromUtf8(c.name)), QString::fromUtf8(c.formatted));
        else
            EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    Settings s;
    // The error for an unknown name starts with the fixed message prefix checked below.
    ApplySettingOverride(s, QStringLiteral("nope"), QStringLiteral("1"), &error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("不明な設定名です"))) << error.toStdString();
}

struct TagOptionCase {
    const char* name;
    const char* value;
    // Holds for the options derived from the overridden value.
    std::function<bool(const TagOptions&)> holds;
};

// Each case changes one setting and requires its predicate to hold on the derived TagOptions and
// fail on the defaults, so a pass proves the value flows through. Padding is clamped: 100000000
// becomes 8192 and -1 becomes 0, while 100 and 4096 stay.
TEST(TagOptionsFromSettings, CarriesTheValuesThatSteerTags)
{
    const TagOptionCase cases[] = {
        {"Genre", "0", [](const TagOptions& o) { return !o.japaneseGenres; }},
        {"tagadd", "1024", [](const TagOptions& o) { return o.columnMask == 1024 && o.audioFormatShown(); }},
        {"listimg", "1", [](const TagOptions& o) { return o.listPictures; }},
        {"ver id", "3", [](const TagOptions& o) { return o.versionIndex == 3; }},
        {"lng id", "2", [](const TagOptions& o) { return o.encodingIndex == 2; }},
        {"be-le", "0", [](const TagOptions& o) { return !o.littleEndian; }},
        {"Asyn", "1", [](const TagOptions& o) { return o.unsynchronise; }},
        {"paddig", "4096", [](const TagOptions& o) { return o.padding == 4096; }},
        {"paddig", "100", [](const TagOptions& o) { return o.padding == 100; }},
        {"paddig", "100000000", [](const TagOptions& o) { return o.padding == 8192; }},
        {"paddig", "-1", [](const TagOptions& o) { return o.padding == 0; }},
        {"TconNoInp", "1", [](const TagOptions& o) { return o.genreAsReference; }},
        {"v1-riff", "0", [](const TagOptions& o) { return !o.v1InsideRiff; }},
        {"chgext", "1", [](const TagOptions& o) { return o.renameToRmp; }},
    };
    for (const TagOptionCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Settings s;
        ASSERT_TRUE(ApplySettingOverride(s, QLatin1String(c.name), QLatin1String(c.value), nullptr));
        EXPECT_TRUE(c.holds(TagOptionsFrom(s)));
        // If the default already satisfied the predicate, the first check would prove nothing
        // about the override.
        EXPECT_FALSE(c.holds(TagOptionsFrom(Settings()))) << "the default already holds";
    }
    Settings s;
    // These two WMA flags are set on Settings directly and must be copied unchanged into
    // TagOptions.
    s.wmaShowOldTrack = true;
    s.wmaTrackNumberAttr = false;
    TagOptions o = TagOptionsFrom(s);
    EXPECT_TRUE(o.wmaShowOldTrack);
    EXPECT_FALSE(o.wmaTrackNumberAttr);
}

// Overrides look names up without regard to case, so two names differing only in case would
// collide; every pair is compared.
TEST(SettingTableNames, AreUniqueIgnoringCase)
{
    const auto& table = SettingTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].name.compare(table[j].name, Qt::CaseInsensitive), 0) << table[i].name.toStdString();
}

} // namespace
