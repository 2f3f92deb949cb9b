#include "tools/Csv.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillory;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

std::string show(const QStringList& l)
{
    std::string out = "[";
    for (const QString& s : l)
        out += "<" + s.toStdString() + ">";
    return out + "]";
}

Bytes bytesOf(std::initializer_list<int> b)
{
    Bytes out;
    for (int x : b)
        out.push_back(std::uint8_t(x));
    return out;
}

Bytes utf16le(const QString& s, bool bom)
{
    Bytes out;
    if (bom)
        out = {0xFF, 0xFE};
    for (QChar c : s) {
        out.push_back(std::uint8_t(c.unicode() & 0xFF));
        out.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return out;
}

Bytes raw(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

std::vector<CsvItem> itemsNamed(std::initializer_list<const char*> names)
{
    const CsvItemList list = CsvItemList::Defaults();
    std::vector<CsvItem> out;
    for (const char* n : names) {
        const int i = list.indexOfCliName(QString::fromLatin1(n));
        EXPECT_GE(i, 0) << n;
        if (i >= 0)
            out.push_back(list.items()[std::size_t(i)]);
    }
    return out;
}

} // namespace

// The field reader on one line: quotes anywhere before the comma, doubled quotes,
// text after a closing quote, fields that never close.
TEST(CsvFieldReader, Fields)
{
    struct Case {
        const char* name;
        QString line;
        QStringList fields;
    };
    const Case cases[] = {
        {"plain", "a,b,c", {"a", "b", "c"}},
        {"nothing", "", {}},
        {"empty field between commas", "a,,b", {"a", "", "b"}},
        {"a comma at the end adds an empty field", "a,", {"a", ""}},
        {"... after a quoted field too", "\"a\",", {"a", ""}},
        {"only a comma", ",", {"", ""}},
        {"comma inside quotes", "\"a,b\",c", {"a,b", "c"}},
        {"doubled quotes stand for one", "\"Say \"\"Hi\"\"\",x", {"Say \"Hi\"", "x"}},
        {"a field that is only quotes", "\"\"\"a\"\"\"", {"\"a\""}},
        {"empty quoted field", "\"\"", {""}},
        {"empty quoted then more", "\"\",x,\"\"", {"", "x", ""}},
        {"a quote before the comma starts the field", "ab\"cd\",x", {"cd", "x"}},
        {"text after the closing quote is skipped", "\"ab\"cd,x", {"ab", "x"}},
        {"the closing quote may be past a comma", "a\"b,c\"d,e", {"b,c", "e"}},
        {"a quote only in a later field", "ab,\"c\"", {"ab", "c"}},
        {"no closing quote: no such field", "a,\"open,b", {"a"}},
        {"no closing quote at the start", "\"open,b", {}},
        {"a trailing lone quote", "a,b\"", {"a"}},
        {"blanks are kept", " a , b ", {" a ", " b "}},
        {"ideographic space kept", "\"\u3000曲\u3000\"", {"\u3000曲\u3000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList got = CsvFields(c.line);
        EXPECT_EQ(got, c.fields) << show(got);
    }
}

// Records of a whole text: every line end, empty lines, line breaks inside quotes.
TEST(CsvFieldReader, Records)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<QStringList> records;
    };
    const Case cases[] = {
        {"CR LF", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"lone CR", "a\rb\r", {{"a"}, {"b"}}},
        {"mixed, empty lines dropped", "a\r\n\r\n\nb\r\r\nc", {{"a"}, {"b"}, {"c"}}},
        {"CR LF inside quotes is text", "\"x\r\ny\",z\r\nw", {{"x\r\ny", "z"}, {"w"}}},
        {"LF inside quotes is text", "t,\"1\n2\n\"\nn", {{"t", "1\n2\n"}, {"n"}}},
        {"a comma before the line end", "a,\r\nb", {{"a", ""}, {"b"}}},
        {"an open quote ends its line only", "\"open\r\nx,y", {{"x", "y"}}},
        {"quoted empty line is a record", "\"\"\r\nx", {{""}, {"x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QStringList> got = CsvRecords(c.text);
        ASSERT_EQ(got.size(), c.records.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.records[i]) << show(got[i]);
    }
}

TEST(CsvFieldReader, FindByName)
{
    const QStringList header = {"No", "Title", "artist", "ファイル名"};
    EXPECT_EQ(CsvFindField(header, "TITLE"), 1);
    EXPECT_EQ(CsvFindField(header, "ARTIST"), 2); // the field is upper-cased, not the name
    EXPECT_EQ(CsvFindField(header, "ファイル"), 3); // contains, not equals
    EXPECT_EQ(CsvFindField(header, "アルバム"), -1);
    // An empty name finds the first title column under any of its names.
    EXPECT_EQ(CsvFindField(header, {}), 1);
    EXPECT_EQ(CsvFindField({"x", "曲名", "TITLE"}, {}), 1);
    EXPECT_EQ(CsvFindField({"x", "y"}, {}), -1);
    EXPECT_EQ(CsvFieldAt(header, 3), std::optional<QString>("ファイル名"));
    EXPECT_EQ(CsvFieldAt(header, 4), std::nullopt);
    EXPECT_EQ(CsvFieldAt(header, -1), std::nullopt);
}

// Every encoding the export writes, and what other programs write, decodes to the text.
TEST(CsvDecode, EncodingGuess)
{
    const QString text = QStringLiteral("タイトル,ファイル名\r\nCafé 🎵,a.mp3");
    const QString sjisText = QStringLiteral("タイトル,ファイル名\r\n曲～名,a.mp3");
    const QByteArray sjis = QByteArray::fromStdString(CodePage::fromUnicode(sjisText));
    struct Case {
        const char* name;
        Bytes bytes;
        QString text;
    };
    const Case cases[] = {
        {"UTF-16 LE with mark", utf16le(text, true), text},
        {"UTF-16 LE without mark", utf16le(text, false), text},
        {"UTF-16 LE, ASCII only", utf16le("a,b\r\nc", false), "a,b\r\nc"},
        {"UTF-16 BE with mark", bytesOf({0xFE, 0xFF, 0x30, 0xBF, 0, ',', 0, 'x'}), "タ,x"},
        {"UTF-8 with mark", raw("\xEF\xBB\xBF" + text.toUtf8()), text},
        {"UTF-8 without mark", raw(text.toUtf8()), text},
        {"Shift-JIS", raw(sjis), sjisText},
        {"ASCII", raw("a,b\r\n1,2"), "a,b\r\n1,2"},
        // An odd length is never UTF-16, zero bytes or not.
        {"odd length with a zero at an odd offset", bytesOf({'a', 0, 'b'}), QString::fromUtf16(u"a\0b", 3)},
        {"empty", {}, ""},
        {"a mark and nothing else", bytesOf({0xFF, 0xFE}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvDecode(c.bytes), c.text);
    }
}

TEST(CsvExport, QuotingOfValues)
{
    struct Case {
        const char* name;
        QString value;
        bool quoteAll;
        QString written;
    };
    const Case cases[] = {
        {"ends with a quoted word", "Say \"Hi\"", false, "\"Say \"\"Hi\"\"\""},
        {"begins with a quoted word", "\"Hi\"there", false, "\"\"\"Hi\"\"there\""},
        {"comma", "a,b", false, "\"a,b\""},
        {"blank", "a b", false, "\"a b\""},
        {"ideographic space", "曲\u3000名", false, "\"曲\u3000名\""},
        {"line break", "1\r\n2", false, "\"1\r\n2\""},
        {"lone LF", "1\n2", false, "\"1\n2\""},
        {"track, quoting off", "3", false, "3"},
        {"track, quoting on", "3", true, "\"3\""},
        {"empty, quoting on", "", true, "\"\""},
        {"empty, quoting off", "", false, ""},
        {"tab is not special", "a\tb", false, "a\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvQuoteValue(c.value, c.quoteAll), c.written);
        // What is written reads back as the value.
        const QStringList back = CsvFields(c.written + QStringLiteral(",end"));
        ASSERT_EQ(back.size(), 2);
        EXPECT_EQ(back[0], c.value);
    }
}

TEST(CsvExport, Layout)
{
    RowStore store;
    ListRow& r = store.AddPlaceholderRow("/music/a b/01 曲.mp3", {}, false);
    r.sub[ColTitle] = "Song";
    r.sub[ColTrack] = "3";
    r.sub[ColTitleV1] = "v1 title";
    const std::vector<const ListRow*> rows = {&r, &r};

    CsvExportOptions plain;
    EXPECT_EQ(CsvExportText(rows, itemsNamed({"title", "track", "name"}), plain),
              "タイトル,トラック,ファイル名\r\nSong,3,\"01 曲.mp3\"\r\nSong,3,\"01 曲.mp3\"");
    CsvExportOptions quoted;
    quoted.quoteAll = true;
    // The track caption stays bare; the path column is headed "ファイル名".
    EXPECT_EQ(CsvExportText({&r}, itemsNamed({"title", "track", "path"}), quoted),
              "\"タイトル\",トラック,\"ファイル名\"\r\n\"Song\",\"3\",\"/music/a b/01 曲.mp3\"");
    // The other block when asked for; per-row fields and the path are the same.
    EXPECT_EQ(CsvExportText({&r}, itemsNamed({"title"}), plain, kOtherBase), "タイトル\r\n\"v1 title\"");
}

TEST(CsvExport, ByteOrderMark)
{
    const QString text = QStringLiteral("タイトル\r\nx");
    CsvExportOptions o;
    o.encoding = CsvEncoding::Utf16Le;
    o.byteOrderMark = true;
    EXPECT_EQ(CsvEncode(text, o), utf16le(text, true));
    o.byteOrderMark = false;
    const Bytes bare = CsvEncode(text, o);
    ASSERT_GE(bare.size(), 2u);
    EXPECT_EQ(bare[0], 0xBF); // タ U+30BF
    EXPECT_EQ(bare[1], 0x30);
    o.encoding = CsvEncoding::Utf8;
    o.byteOrderMark = true;
    EXPECT_EQ(CsvEncode(text, o), raw("\xEF\xBB\xBF" + text.toUtf8()));
    // Shift-JIS has no mark, and a character it lacks becomes "?".
    o.encoding = CsvEncoding::ShiftJis;
    EXPECT_EQ(CsvEncode(QStringLiteral("é🎵x"), o), raw("??x"));
}

// Values Shift-JIS cannot carry are named (row, item, text) before anything is written.
TEST(CsvExport, ShiftJisLosses)
{
    RowStore store;
    const QString texts[] = {"日本語～", "Café", "🎵", "波\u301Cダッシュ", "ﾊﾝｶｸ", "한국"};
    std::vector<const ListRow*> rows;
    for (const QString& t : texts) {
        ListRow& r = store.AddPlaceholderRow("/m/" + t + ".mp3", {}, false);
        r.sub[ColArtist] = t;
        rows.push_back(&r);
    }
    const auto items = itemsNamed({"artist", "name"});
    const std::vector<CsvLoss> losses = CsvShiftJisLosses(rows, items);
    // é, the emoji and Hangul have no code; U+301C maps one way only (it would come
    // back as U+FF5E). The artist and the file name of each row.
    std::vector<std::pair<int, int>> got;
    for (const CsvLoss& l : losses) {
        got.emplace_back(l.row, l.item);
        EXPECT_EQ(l.text, CsvItemValue(*rows[std::size_t(l.row)], items[std::size_t(l.item)]));
    }
    const std::vector<std::pair<int, int>> want = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {5, 0}, {5, 1}};
    EXPECT_EQ(got, want);
}

// Export then import in every encoding: every value comes back exactly, so the
// import would change nothing.
TEST(CsvRoundTrip, EveryEncodingKeepsTheText)
{
    RowStore store;
    struct Song {
        QString path, title, artist, comment, track;
    };
    const Song songs[] = {
        {"/m/日本/01 桜.mp3", "桜の歌 \"春\"", "アーティスト,名", "一行目\r\n二行目", "1"},
        {"/m/x/Café 🎵.mp3", "Café \"Noël\"", "Björk 🎵", "emoji 😀 and ß", "2/12"},
        {"/m/x/empty.mp3", "", "", "", ""},
        {"/m/y/q.mp3", "\"quoted\"", "a\u3000b", "line\nLF", "03"},
    };
    for (const Song& s : songs) {
        ListRow& r = store.AddPlaceholderRow(s.path, {}, false);
        r.sub[ColTitle] = s.title;
        r.sub[ColArtist] = s.artist;
        r.sub[ColComment] = s.comment;
        r.sub[ColTrack] = s.track;
    }
    struct Mode {
        const char* name;
        CsvEncoding encoding;
        bool bom;
        int rows; // the first rows Shift-JIS can carry
    };
    const Mode modes[] = {
        {"UTF-16", CsvEncoding::Utf16Le, false, 4}, {"UTF-16 + mark", CsvEncoding::Utf16Le, true, 4},
        {"UTF-8", CsvEncoding::Utf8, false, 4},     {"UTF-8 + mark", CsvEncoding::Utf8, true, 4},
        {"Shift-JIS", CsvEncoding::ShiftJis, false, 1},
    };
    for (const Mode& m : modes)
        for (const char* pathItem : {"name", "path"})
            for (bool quoteAll : {false, true}) {
                SCOPED_TRACE(std::string(m.name) + " " + pathItem + (quoteAll ? " quoted" : ""));
                std::vector<const ListRow*> rows;
                for (int i = 0; i < m.rows; ++i)
                    rows.push_back(&store.row(i));
                const auto items = itemsNamed({"title", "artist", "comment", "track", pathItem});
                const CsvExportOptions o{quoteAll, m.encoding, m.bom};
                if (m.encoding == CsvEncoding::ShiftJis) {
                    EXPECT_TRUE(CsvShiftJisLosses(rows, items).empty());
                }
                const CsvImportTable table = CsvParseImport(CsvDecode(CsvEncode(CsvExportText(rows, items, o), o)));
                EXPECT_EQ(table.byFullPath, QString(pathItem) == "path");
                ASSERT_EQ(int(table.lines.size()), m.rows);
                CsvRowMatcher matcher(table);
                for (int i = 0; i < store.count(); ++i) {
                    const int line = matcher.lineForRow(store.row(i).path());
                    EXPECT_EQ(line, i < m.rows ? i : -1);
                    const std::vector<CsvFieldValue> values = CsvLineValues(table, line);
                    if (line < 0)
                        continue;
                    ASSERT_EQ(values.size(), 4u);
                    for (const CsvFieldValue& v : values)
                        EXPECT_EQ(v.text, store.row(i).sub[std::size_t(v.column)]) << v.column;
                }
            }
}

TEST(CsvImport, MatchingRows)
{
    RowStore store;
    for (const char* p : {"/a/x.mp3", "/b/x.mp3", "/a/y.mp3", "/c/x.mp3"})
        store.AddPlaceholderRow(p, {}, false);
    const auto lineOfEach = [&](const QString& csv) {
        const CsvImportTable table = CsvParseImport(csv);
        CsvRowMatcher matcher(table);
        std::vector<int> out;
        for (int i = 0; i < store.count(); ++i)
            out.push_back(matcher.lineForRow(store.row(i).path()));
        return out;
    };
    // The same name twice: the first row of the name takes the first line, the next
    // row of that name the second; a third row of the name finds none left.
    EXPECT_EQ(lineOfEach("ファイル名,タイトル\r\nx.mp3,1\r\nx.mp3,2\r\nnone.mp3,3\r\ny.mp3,4"),
              (std::vector<int>{0, 1, 3, -1}));
    // A leading "/" in the first line compares whole paths, exactly.
    EXPECT_EQ(lineOfEach("タイトル,ファイル名\r\nt,/c/x.mp3\r\nt,/a/y.mp3\r\nt,/A/x.mp3"),
              (std::vector<int>{-1, -1, 1, 0}));
    // File names are compared case-sensitively.
    EXPECT_EQ(lineOfEach("ファイル名\r\nX.mp3\r\ny.mp3"), (std::vector<int>{-1, -1, 1, -1}));
    // No file-name column: the lines go to the rows in order.
    EXPECT_EQ(lineOfEach("タイトル\r\na\r\nb"), (std::vector<int>{0, 1, -1, -1}));
}

TEST(CsvImport, ColumnsAndShortLines)
{
    const CsvImportTable table = CsvParseImport(
        QStringLiteral("\"ファイル名\",URL,\"タイトル\",トラック,作曲者,Other\r\n"
                       "a.mp3,http://x,T,5,C,zzz\r\n"
                       "b.mp3,u\r\n"
                       "c.mp3,,,,"));
    EXPECT_EQ(table.fileNameField, 0);
    EXPECT_FALSE(table.byFullPath);
    const auto values = [&](int line) {
        std::vector<std::pair<int, QString>> out;
        for (const CsvFieldValue& v : CsvLineValues(table, line))
            out.emplace_back(v.column, v.text);
        return out;
    };
    using V = std::vector<std::pair<int, QString>>;
    // In the order of the import's names, whatever the header's order.
    EXPECT_EQ(values(0), (V{{ColTitle, "T"}, {ColTrack, "5"}, {ColComposer, "C"}, {ColUrl, "http://x"}}));
    // Fields the line does not reach are left out, not emptied.
    EXPECT_EQ(values(1), (V{{ColUrl, "u"}}));
    // Empty fields that are there empty the field.
    EXPECT_EQ(values(2), (V{{ColTitle, ""}, {ColTrack, ""}, {ColComposer, ""}, {ColUrl, ""}}));
    EXPECT_TRUE(values(3).empty());
}

TEST(CsvItems, DefaultsAndExclusion)
{
    CsvItemList list = CsvItemList::Defaults();
    ASSERT_EQ(list.size(), 13);
    EXPECT_EQ(list.storedText().split("\r\n").join('|'),
              "タイトル=0|アーティスト=1|アルバム=2|ジャンル=3|トラック=4|年=5|コメント=7|作曲者=18|作詞者=19|"
              "レーベル=20|URL=26|ファイル名=23|パス=23");
    const int name = list.indexOfCliName("name");
    const int path = list.indexOfCliName("path");
    const int title = list.indexOfCliName("title");
    list.setChecked(title, true);
    list.setChecked(name, true);
    list.setChecked(path, true);
    EXPECT_FALSE(list.items()[std::size_t(name)].checked);
    EXPECT_TRUE(list.items()[std::size_t(path)].checked);
    EXPECT_TRUE(list.items()[std::size_t(title)].checked);
    list.setChecked(name, true);
    EXPECT_FALSE(list.items()[std::size_t(path)].checked);
    // Unchecking one leaves the other alone.
    list.setChecked(name, false);
    EXPECT_FALSE(list.items()[std::size_t(path)].checked);

    EXPECT_TRUE(list.move(title, 1));
    EXPECT_EQ(list.items()[1].caption, "タイトル");
    EXPECT_FALSE(list.move(0, -1));
    EXPECT_FALSE(list.move(list.size() - 1, 1));
}

TEST(CsvItems, StoredForm)
{
    // A stored order with check bytes; an older list without "パス=23" gets it appended
    // (unchecked).
    const CsvItemList stored = CsvItemList::FromStored("URL=26\r\nファイル名=23\r\nnonsense\r\nタイトル=0\r\n",
                                                        QByteArray("\x01\x01\x00", 3));
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored.items()[0].caption, "URL");
    EXPECT_EQ(stored.items()[3].caption, "パス");
    EXPECT_EQ(stored.storedChecks(), QByteArray("\x01\x01\x00\x00", 4));
    // Of two checked naming columns (a list from before they excluded each other) only
    // the first stays checked.
    EXPECT_EQ(CsvItemList::FromStored("ファイル名=23\r\nパス=23", QByteArray("\x01\x01", 2)).storedChecks(),
              QByteArray("\x01\x00", 2));
    // Without stored checks nothing is appended.
    EXPECT_EQ(CsvItemList::FromStored("タイトル=0", std::nullopt).size(), 1);
    // The stored form reads back as it was.
    CsvItemList list = CsvItemList::Defaults();
    list.setChecked(list.indexOfCliName("path"), true);
    list.move(0, 1);
    const CsvItemList back = CsvItemList::FromStored(list.storedText(), list.storedChecks());
    EXPECT_EQ(back.storedText(), list.storedText());
    EXPECT_EQ(back.storedChecks(), list.storedChecks());
}

TEST(CsvFiles, WriteFailureIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("out.csv");
    EXPECT_EQ(CsvWriteFile(good, bytesOf({'a', ',', 'b'})), QString());
    Bytes back;
    EXPECT_EQ(CsvReadFile(good, back), QString());
    EXPECT_EQ(back, bytesOf({'a', ',', 'b'}));
    // Truncated, not appended to.
    EXPECT_EQ(CsvWriteFile(good, bytesOf({'c'})), QString());
    EXPECT_EQ(CsvReadFile(good, back), QString());
    EXPECT_EQ(back, bytesOf({'c'}));

    EXPECT_FALSE(CsvWriteFile(dir.filePath("no such folder/out.csv"), bytesOf({'a'})).isEmpty());
    EXPECT_FALSE(CsvWriteFile(dir.path(), bytesOf({'a'})).isEmpty()); // a folder
    EXPECT_FALSE(CsvReadFile(dir.filePath("missing.csv"), back).isEmpty());
}
