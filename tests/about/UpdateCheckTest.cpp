/*
 * Tests the update check's pure rules. These cover which file on the update page decides the
 * verdict against the running version, which names count as a plain file name, and how a download
 * is split into pieces and judged at its end. They also cover how the page and file addresses are
 * joined and how version strings become comparable digits.
 */
#include "about/UpdateCheck.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Sets only the version string and the no-check flag; every other field keeps its default.
VersionBoxInfo box(const QString& verStr, bool noCheck = false)
{
    VersionBoxInfo info;
    info.verStr = verStr;
    info.noChkDownLoad = noCheck;
    return info;
}

} // namespace

TEST(UpdateCheck, DecisionOnThePage)
{
    struct Case {
        const char* page;
        const char* verStr;
        bool noCheck;
        UpdateVerdict verdict;
        const char* fileName;
    };
    // With noCheck set, a file with the same number as the running version is still offered. An
    // empty page finds no file either way.
    const Case cases[] = {
        // The first file named ends the search: 3700 is not newer than 3782.
        {"<a href=\"Quillory_Up3700.zip\">old</a> <a href=\"Quillory_Up3790.zip\">new</a>", "3782", false,
         UpdateVerdict::Current, "Quillory_Up3700.zip"},
        {"<a href=\"Quillory_Up3790.zip\">", "3782", false, UpdateVerdict::Offer, "Quillory_Up3790.zip"},
        {"Quillory_Up3782.zip", "3782", false, UpdateVerdict::Current, "Quillory_Up3782.zip"},
        {"Quillory_Up3782.zip", "3782", true, UpdateVerdict::Offer, "Quillory_Up3782.zip"},
        // The extension in any case; the name is built with ".zip".
        {"Quillory_Up3790.ZIP", "3782", false, UpdateVerdict::Offer, "Quillory_Up3790.zip"},
        // The name only in other contexts, then once as a file further on.
        {"Quillory_Up news; Quillory_Up1234.txt; Quillory_Up3790.zip", "3782", false, UpdateVerdict::Offer,
         "Quillory_Up3790.zip"},
        {"Quillory_Up is our updater; see Quillory_Up37.zip", "3782", false, UpdateVerdict::NoUpdateFile, ""},
        {"nothing here", "3782", false, UpdateVerdict::NoUpdateFile, ""},
        {"Quillory_Up3790", "3782", false, UpdateVerdict::NoUpdateFile, ""},
        {"", "3782", true, UpdateVerdict::NoUpdateFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const UpdateDecision d = DecideUpdate(QString::fromUtf8(c.page), box(QString::fromUtf8(c.verStr), c.noCheck));
        EXPECT_EQ(d.verdict, c.verdict);
        // A file name exists only when a file was found, so NoUpdateFile cases check the verdict
        // alone.
        if (c.verdict != UpdateVerdict::NoUpdateFile)
            EXPECT_EQ(d.file.fileName, QString::fromUtf8(c.fileName));
    }
}

TEST(UpdateCheck, PlainFileNames)
{
    struct Case {
        QString name;
        bool plain;
    };
    // The length limit counts UTF-8 bytes, not characters. 255 ASCII characters pass, but 86
    // characters of U+3042, three bytes each, make 258 bytes and fail. Separators, "..", NUL and
    // line breaks fail too.
    const Case cases[] = {
        {"Quillory_Up0020.zip", true},
        {"アップデート.zip", true},
        {"..", false},
        {".", false},
        {"", false},
        {"Quillory_Up/../.zip", false},
        {"Quillory_Up..\\..zip", false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b.zip"), false},
        {"a\nb.zip", false},
        {QString(255, QLatin1Char('x')), true},
        {QString(256, QLatin1Char('x')), false},
        {QString(86, QChar(0x3042)), false}, // 258 bytes in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(IsPlainFileName(c.name), c.plain);
    }
}

TEST(UpdateCheck, PiecesAndProgress)
{
    // 2,500 bytes in pieces of 1,024 make three steps.
    EXPECT_EQ(DownloadPieceCount(2500, DownloadPieceSize(4096)), 3);
    // The count is a ceiling division: 2,500 over 1,024 gives 3, because 1,024 and 1,024 leave 452
    // for a third piece.
    EXPECT_EQ(DownloadPieceCount(2500, DownloadPieceSize(1024)), 3);
    EXPECT_EQ(DownloadPieceCount(2500, DownloadPieceSize(500)), 5);
    // Nothing available yet: a full piece, never a division by zero.
    EXPECT_EQ(DownloadPieceSize(0), 1024);
    EXPECT_EQ(DownloadPieceSize(-1), 1024);
    EXPECT_EQ(DownloadPieceCount(2500, DownloadPieceSize(0)), 3);
    // A piece size of zero passed straight to the count gives 3 for 2,500 bytes, the same as a
    // size of 1,024.
    EXPECT_EQ(DownloadPieceCount(2500, 0), 3);
    EXPECT_EQ(DownloadPieceCount(1024, 1024), 1);
    EXPECT_EQ(DownloadPieceCount(1025, 1024), 2);
    EXPECT_EQ(DownloadPieceCount(0, 1024), 0);
}

TEST(UpdateCheck, DownloadEnds)
{
    // The arguments are the stated length, the bytes received and two flags. The third flag gives
    // Stopped, and the fourth gives Failed even when every byte arrived.
    EXPECT_EQ(JudgeDownload(2500, 2500, false, false), DownloadEnd::Complete);
    EXPECT_EQ(JudgeDownload(2500, 1000, false, false), DownloadEnd::Failed);  // body cut short
    EXPECT_EQ(JudgeDownload(std::nullopt, 2500, false, false), DownloadEnd::Failed); // no length stated
    EXPECT_EQ(JudgeDownload(2500, 2500, false, true), DownloadEnd::Failed);
    EXPECT_EQ(JudgeDownload(2500, 1024, true, false), DownloadEnd::Stopped);
}

TEST(UpdateCheck, Addresses)
{
    VersionBoxInfo info;
    EXPECT_EQ(UpdatePageAddress({}, info), QString());
    EXPECT_EQ(UpdatePageAddress(QStringLiteral("http://127.0.0.1:8080"), info),
              QStringLiteral("http://127.0.0.1:8080/DownLoadHtml/UpdateFilePage.html"));
    // A folder name of one space is trimmed to nothing, so the page sits directly under the base.
    // " pages " is trimmed to "pages", and the base's trailing slash is not doubled.
    info.updateFolderName = QStringLiteral(" ");
    info.updateFileName = QStringLiteral("page.html");
    EXPECT_EQ(UpdatePageAddress(QStringLiteral("http://h/q/"), info), QStringLiteral("http://h/q/page.html"));
    info.updateFolderName = QStringLiteral(" pages ");
    EXPECT_EQ(UpdatePageAddress(QStringLiteral("http://h/q/"), info), QStringLiteral("http://h/q/pages/page.html"));
    EXPECT_EQ(UpdateFileAddress(QStringLiteral("http://h"), info, QStringLiteral("Quillory_Up0020.zip")),
              QStringLiteral("http://h/UpdateFile/Quillory_Up0020.zip"));
}

TEST(UpdateCheck, VersionDigitsCompareAsVersions)
{
    EXPECT_EQ(VersionDigits(QStringLiteral("0.1.0")), QStringLiteral("0100"));
    EXPECT_EQ(VersionDigits(QStringLiteral("1.2.13")), QStringLiteral("1213"));
    // The digit strings compare as plain byte strings, so 0.9.9 sorts below 1.0.0.
    EXPECT_LT(VersionDigits(QStringLiteral("0.9.9")).toUtf8(), VersionDigits(QStringLiteral("1.0.0")).toUtf8());
    EXPECT_EQ(UpdateUserAgent(QStringLiteral("0.1.0")), QStringLiteral("Quillory/0.1.0"));
    const VersionBoxInfo info = ProgramVersionBox(QStringLiteral("0.1.0"));
    EXPECT_EQ(info.verNoMain, QStringLiteral("[0.1.0]"));
    EXPECT_EQ(info.applicationTitle, QStringLiteral("Quillory"));
}
