// Shift-JIS names from Windows archives get their UTF-8 names: found on a real
// tree made from raw bytes, renamed contents first, never over an existing name.
#include "tools/FixNames.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "support/Files.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// Shift-JIS bytes of a few names.
const QByteArray kTesuto("\x83\x65\x83\x58\x83\x67");   // テスト
const QByteArray kOngaku("\x89\xb9\x8a\x79");           // 音楽
const QByteArray kHyou("\x95\x5c");                     // 表 (its second byte is a backslash)
const QByteArray kA("\x83\x41");                        // ア

// Each test builds a folder "tree" inside a scratch folder. Because the names need not be UTF-8,
// it is made, read and removed with POSIX calls on raw bytes.
class FixNamesTree : public ::testing::Test {
protected:
    ScratchFolder dir;
    QByteArray root;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        // Every helper resolves under root, so the test stops here if the folder cannot be made.
        root = nativePath(dir.path(QStringLiteral("tree")));
        ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    }
    // QTemporaryDir cannot name what is not UTF-8: the tree goes by its bytes.
    void TearDown() override { RemoveTree(root); }

    // Joins root and a raw byte path with one slash. That is the same form FindNameFixes reports
    // in path and newPath, so the tests compare against it directly.
    QByteArray at(const QByteArray& relative) const { return root + '/' + relative; }

    void makeFile(const QByteArray& relative, const QByteArray& content)
    {
        // O_EXCL makes a name that already exists fail instead of being overwritten. An ASSERT
        // inside a helper returns only from the helper, not from the test.
        const int fd = ::open(at(relative).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), std::size_t(content.size())), content.size());
        ::close(fd);
    }
    void makeFolder(const QByteArray& relative) { ASSERT_EQ(::mkdir(at(relative).constData(), 0755), 0); }

    // lstat does not follow a link, so a link counts as existing whatever its target.
    bool exists(const QByteArray& relative) const
    {
        struct stat st{};
        return ::lstat(at(relative).constData(), &st) == 0;
    }
    // Reads at most 256 bytes, which is enough for the short contents written here. A missing file
    // gives "<missing>", so a failed comparison shows why; a read error gives an empty result.
    QByteArray content(const QByteArray& relative) const
    {
        const int fd = ::open(at(relative).constData(), O_RDONLY);
        if (fd < 0)
            return "<missing>";
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        return QByteArray(buffer, n > 0 ? qsizetype(n) : 0);
    }

    static const NameFix* find(const std::vector<NameFix>& fixes, const QByteArray& path)
    {
        for (const NameFix& f : fixes)
            if (f.path == path)
                return &f;
        return nullptr;
    }
    static std::ptrdiff_t indexOf(const std::vector<NameFix>& fixes, const QByteArray& path)
    {
        for (std::size_t i = 0; i < fixes.size(); ++i)
            if (fixes[i].path == path)
                return std::ptrdiff_t(i);
        return -1;
    }
};

} // namespace

TEST(IsUtf8Name, TellsUtf8FromOtherBytes)
{
    EXPECT_TRUE(IsUtf8Name("plain.mp3"));
    EXPECT_TRUE(IsUtf8Name(QStringLiteral("テスト.mp3").toUtf8()));
    EXPECT_FALSE(IsUtf8Name(kTesuto));
    EXPECT_FALSE(IsUtf8Name(kHyou));
    EXPECT_FALSE(IsUtf8Name("a\xff"));
    EXPECT_FALSE(IsUtf8Name("\xed\xa0\x80")); // a surrogate in UTF-8 form
}

// Four names are Shift-JIS: the outer folder, its mp3, the inner folder and its txt. ok.txt and
// the UTF-8 name are left out, which gives four fixes.
TEST_F(FixNamesTree, RenamesFilesAndFoldersContentsFirst)
{
    makeFolder(kTesuto);
    makeFile(kTesuto + '/' + kOngaku + ".mp3", "music");
    makeFile(kTesuto + "/ok.txt", "ok");
    makeFolder(kTesuto + '/' + kTesuto);
    makeFile(kTesuto + '/' + kTesuto + '/' + kHyou + ".txt", "table");
    makeFile("utf8 ア.txt", "keep");

    std::vector<NameFix> fixes = FindNameFixes({root});
    ASSERT_EQ(fixes.size(), 4u);
    for (const NameFix& f : fixes)
        EXPECT_EQ(f.state, NameFix::State::Proposed) << f.path.toStdString();
    const NameFix* music = find(fixes, at(kTesuto + '/' + kOngaku + ".mp3"));
    ASSERT_NE(music, nullptr);
    // newPath keeps the parent folder in its old bytes. The folder is renamed later in the list,
    // so the file is renamed while its old parent name still exists.
    EXPECT_EQ(music->newPath, at(kTesuto + '/' + QStringLiteral("音楽.mp3").toUtf8()));
    const NameFix* table = find(fixes, at(kTesuto + '/' + kTesuto + '/' + kHyou + ".txt"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->newPath, at(kTesuto + '/' + kTesuto + '/' + QStringLiteral("表.txt").toUtf8()));
    // Contents come before their folder, so that every path is valid when its turn comes.
    EXPECT_LT(indexOf(fixes, at(kTesuto + '/' + kTesuto + '/' + kHyou + ".txt")), indexOf(fixes, at(kTesuto + '/' + kTesuto)));
    EXPECT_LT(indexOf(fixes, at(kTesuto + '/' + kTesuto)), indexOf(fixes, at(kTesuto)));
    EXPECT_LT(indexOf(fixes, at(kTesuto + '/' + kOngaku + ".mp3")), indexOf(fixes, at(kTesuto)));

    // false means a real run: every state must become Renamed. The rescan at the end finding
    // nothing shows that no Shift-JIS name is left.
    ApplyNameFixes(fixes, false);
    for (const NameFix& f : fixes)
        EXPECT_EQ(f.state, NameFix::State::Renamed) << f.path.toStdString() << " " << f.reason.toStdString();
    const QByteArray tesuto = QStringLiteral("テスト").toUtf8();
    EXPECT_EQ(content(tesuto + "/" + QStringLiteral("音楽.mp3").toUtf8()), QByteArray("music"));
    EXPECT_EQ(content(tesuto + "/ok.txt"), QByteArray("ok"));
    EXPECT_EQ(content(tesuto + "/" + tesuto + "/" + QStringLiteral("表.txt").toUtf8()), QByteArray("table"));
    EXPECT_EQ(content("utf8 ア.txt"), QByteArray("keep"));
    EXPECT_FALSE(exists(kTesuto));
    EXPECT_TRUE(FindNameFixes({root}).empty());
}

// In a dry run the fixes stay Proposed and the file is still found under its Shift-JIS path.
TEST_F(FixNamesTree, DryRunRenamesNothing)
{
    makeFolder(kTesuto);
    makeFile(kTesuto + '/' + kOngaku, "m");
    std::vector<NameFix> fixes = FindNameFixes({root});
    ApplyNameFixes(fixes, true);
    ASSERT_EQ(fixes.size(), 2u);
    for (const NameFix& f : fixes)
        EXPECT_EQ(f.state, NameFix::State::Proposed);
    EXPECT_EQ(content(kTesuto + '/' + kOngaku), QByteArray("m"));
}

TEST_F(FixNamesTree, NeverReplacesAnExistingName)
{
    makeFile(kA + ".txt", "shift-jis");
    makeFile(QStringLiteral("ア.txt").toUtf8(), "utf-8");
    // The dry run goes first and changes nothing, so the real run sees the same clash. The refusal
    // is already set in a dry run, so a preview shows it.
    for (const bool dryRun : {true, false}) {
        std::vector<NameFix> fixes = FindNameFixes({root});
        ASSERT_EQ(fixes.size(), 1u);
        ApplyNameFixes(fixes, dryRun);
        EXPECT_EQ(fixes[0].state, NameFix::State::Refused);
        EXPECT_EQ(fixes[0].reason, kFixClashReason);
    }
    EXPECT_EQ(content(kA + ".txt"), QByteArray("shift-jis"));
    EXPECT_EQ(content(QStringLiteral("ア.txt").toUtf8()), QByteArray("utf-8"));
}

// Code page 932 has two codes for some characters (NEC and IBM rows): two names in
// one folder can come to the same UTF-8 name. The second is refused, dry run or not.
TEST_F(FixNamesTree, TwoNamesThatBecomeOneAreNotBothRenamed)
{
    // Whether both codes decode to one text is checked by the strict decoding below rather than
    // assumed.
    const QByteArray nec("\x81\xe0"), ibm("\x87\x90"); // both ≒
    const auto a = CodePage::toUnicodeStrict(ByteView(reinterpret_cast<const std::uint8_t*>(nec.data()), 2));
    const auto b = CodePage::toUnicodeStrict(ByteView(reinterpret_cast<const std::uint8_t*>(ibm.data()), 2));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(*a, *b);
    makeFile(nec, "nec");
    makeFile(ibm, "ibm");
    for (const bool dryRun : {true, false}) {
        std::vector<NameFix> fixes = FindNameFixes({root});
        ASSERT_EQ(fixes.size(), 2u);
        ApplyNameFixes(fixes, dryRun);
        // In the dry run nothing is renamed, yet the second fix is still refused. So the clash is
        // found among the fixes themselves, not only on disk.
        EXPECT_EQ(fixes[0].state, dryRun ? NameFix::State::Proposed : NameFix::State::Renamed);
        EXPECT_EQ(fixes[1].state, NameFix::State::Refused);
        EXPECT_EQ(fixes[1].reason, kFixClashReason);
    }
    EXPECT_EQ(content(a->toUtf8()), QByteArray("nec")); // names are taken in byte order
    // After the real run only the first file has the new name; the second keeps its old bytes.
    EXPECT_EQ(content(ibm), QByteArray("ibm"));
}

// One name decodes as neither encoding. The other fits in Shift-JIS, but each of its 2-byte
// characters becomes 3 bytes in UTF-8, which goes over 255. Both are listed as Refused, and the
// real run leaves them in place.
TEST_F(FixNamesTree, NamesThatCannotBeConvertedAreReported)
{
    makeFile("bad\xff.txt", "x");                     // neither UTF-8 nor Shift-JIS
    makeFile(kA.repeated(127), "x");                  // 254 bytes, 381 in UTF-8
    std::vector<NameFix> fixes = FindNameFixes({root});
    ASSERT_EQ(fixes.size(), 2u);
    const NameFix* bad = find(fixes, at("bad\xff.txt"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->state, NameFix::State::Refused);
    EXPECT_EQ(bad->reason, kNotShiftJisReason);
    const NameFix* tooLong = find(fixes, at(kA.repeated(127)));
    ASSERT_NE(tooLong, nullptr);
    EXPECT_EQ(tooLong->state, NameFix::State::Refused);
    EXPECT_EQ(tooLong->reason, kFixTooLongReason);
    ApplyNameFixes(fixes, false);
    EXPECT_TRUE(exists("bad\xff.txt"));
    EXPECT_TRUE(exists(kA.repeated(127)));
}

TEST_F(FixNamesTree, SymbolicLinksAreRenamedButNotFollowed)
{
    makeFolder("sub");
    makeFile("sub/" + kOngaku, "m");
    // A loop back to the root, and a link with a Shift-JIS name to the folder.
    ASSERT_EQ(::symlink("..", at("sub/loop").constData()), 0);
    ASSERT_EQ(::symlink("sub", at(kTesuto).constData()), 0);
    std::vector<NameFix> fixes = FindNameFixes({root});
    // Two fixes means neither link was walked into. Afterwards lstat shows that the renamed name
    // is still a link.
    ASSERT_EQ(fixes.size(), 2u); // the file once, and the link's own name
    EXPECT_NE(find(fixes, at("sub/" + kOngaku)), nullptr);
    EXPECT_NE(find(fixes, at(kTesuto)), nullptr);
    ApplyNameFixes(fixes, false);
    struct stat st{};
    ASSERT_EQ(::lstat(at(QStringLiteral("テスト").toUtf8()).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file given directly is examined by its own name, not only as a folder's contents. A missing
// path becomes a Refused fix with the system's ENOENT text. The fixes keep the order of the paths
// given.
TEST_F(FixNamesTree, APathGivenIsItselfExaminedAndMissingPathsReported)
{
    makeFile(kOngaku, "m");
    std::vector<NameFix> fixes = FindNameFixes({at(kOngaku), at("missing")});
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].newPath, at(QStringLiteral("音楽").toUtf8()));
    EXPECT_EQ(fixes[1].state, NameFix::State::Refused);
    EXPECT_EQ(fixes[1].reason, systemErrorText(ENOENT));
}

namespace {

// Builds a fix by hand, so the text functions are tested without a file tree.
NameFix fixOf(const QByteArray& path, const QByteArray& newPath, NameFix::State state, const QString& reason = {})
{
    NameFix f;
    f.path = path;
    f.newPath = newPath;
    f.state = state;
    f.reason = reason;
    return f;
}

} // namespace

// The window's offer: nothing to offer without a proposal; the preview names old and
// new, lists what cannot be renamed with its reason, and is cut with the count left.
TEST(NameFixTexts, QuestionAndReport)
{
    // With no Proposed fix there is nothing to ask, even if some are Refused, and the question is
    // empty.
    EXPECT_EQ(NameFixQuestion({}), QString());
    EXPECT_EQ(NameFixQuestion({fixOf("/m/\xff.mp3", {}, NameFix::State::Refused, kNotShiftJisReason)}), QString());

    const std::vector<NameFix> fixes = {
        fixOf("/m/" + kTesuto + ".mp3", "/m/テスト.mp3", NameFix::State::Proposed),
        fixOf("/m/" + kOngaku, "/m/音楽", NameFix::State::Proposed),
        fixOf("/m/\xff.mp3", {}, NameFix::State::Refused, kNotShiftJisReason),
    };
    const QString q = NameFixQuestion(fixes);
    EXPECT_TRUE(q.startsWith(QStringLiteral("名前が Shift-JIS のファイル・フォルダが 2 個あります。"))) << q.toStdString();
    // Shift-JIS bytes are shown as \x escapes; the new name follows on the next line after a
    // full-width space and an arrow.
    EXPECT_TRUE(q.contains(QStringLiteral("/m/\\x83\\x65\\x83\\x58\\x83\\x67.mp3\n　→ /m/テスト.mp3\n"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("→ /m/音楽\n")));
    EXPECT_TRUE(q.contains(QStringLiteral("変更できないもの:\n/m/\\xff.mp3: ") + kNotShiftJisReason)) << q.toStdString();
    EXPECT_TRUE(q.endsWith(QStringLiteral("名前を変更しますか？（既に有る名前に置き換えることはしません）")));

    // The second argument caps how many proposals are listed; the rest are only counted.
    const QString cut = NameFixQuestion(fixes, 1);
    EXPECT_TRUE(cut.contains(QStringLiteral("→ /m/テスト.mp3\n…ほか 1 個\n"))) << cut.toStdString();
    EXPECT_FALSE(cut.contains(QStringLiteral("/m/音楽")));

    std::vector<NameFix> done = fixes;
    done[0].state = NameFix::State::Renamed;
    done[1].state = NameFix::State::Failed;
    done[1].reason = QStringLiteral("Permission denied");
    // The report counts the Renamed fixes, then lists Failed and Refused together, each with its
    // reason. When all fixes are Renamed, only the count line is left.
    const QString r = NameFixReport(done);
    EXPECT_TRUE(r.startsWith(QStringLiteral("1 個の名前を UTF-8 に変更しました。\n\n変更できなかったもの 2 個:\n"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral(": Permission denied\n")));
    EXPECT_EQ(NameFixReport({done[0]}), QStringLiteral("1 個の名前を UTF-8 に変更しました。"));
}
