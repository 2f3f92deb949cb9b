// Names that are Shift-JIS bytes (unpacked from a Windows archive) are skipped by the
// gathering; the window offers their UTF-8 names and, once renamed, adds the files.
#include "GuiTestSupport.h"

#include "support/MpegFrames.h"
#include "tools/FixNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillory::test {
namespace {

const QByteArray kTesuto("\x83\x65\x83\x58\x83\x67"); // テスト in Shift-JIS

// Fixture: a temporary library holding one plainly named file and one whose name is raw Shift-JIS
// bytes, plus a shown window. The files are made with POSIX calls on byte paths, so the odd name
// reaches the file system unchanged.
class NameFixOffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later step writes into this folder, so a temporary directory that failed to appear
        // stops the test here.
        ASSERT_TRUE(lib_.isValid());
        root_ = QFile::encodeName(lib_.path());
        // Four silent MPEG frames give both files the same playable body. They are copied into a
        // QByteArray for write().
        const Bytes audio = silentStream(FrameSpec{}, 4);
        audio_ = QByteArray(reinterpret_cast<const char*>(audio.data()), qsizetype(audio.size()));
        make(root_ + "/plain.mp3");
        // root_ holds bytes, so appending kTesuto keeps the name's Shift-JIS bytes exactly as they
        // are.
        make(root_ + '/' + kTesuto + ".mp3");
        h_ = std::make_unique<WindowHarness>();
        h_->showAndSettle();
    }
    void TearDown() override
    {
        // The window goes first; the file is then removed by its raw name. After a Yes round it no
        // longer exists, and unlink simply fails.
        h_.reset();
        // QTemporaryDir cannot remove what it cannot name.
        ::unlink((root_ + '/' + kTesuto + ".mp3").constData());
    }
    void make(const QByteArray& path)
    {
        // O_EXCL makes creation fail if the name already exists, so each fixture starts from fresh
        // files.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        // The whole body must go out in one write; a short write fails the setup.
        ASSERT_EQ(::write(fd, audio_.constData(), std::size_t(audio_.size())), audio_.size());
        ::close(fd);
    }
    // Checks existence by raw bytes, which is how the Shift-JIS name is tested.
    bool exists(const QByteArray& path) const { return ::access(path.constData(), F_OK) == 0; }
    // File names of every row in the window's store, sorted so the checks do not depend on row
    // order.
    QStringList rowNames()
    {
        QStringList out;
        for (int i = 0; i < h_->window().rowStore().count(); ++i)
            out << QFileInfo(h_->window().rowStore().row(i).path()).fileName();
        out.sort();
        return out;
    }

    QTemporaryDir lib_;
    QByteArray root_;
    QByteArray audio_;
    std::unique_ptr<WindowHarness> h_;
};

TEST_F(NameFixOffer, YesRenamesAndAddsNoLeavesTheName)
{
    // No runs first, on the fixture's window. A fresh window then lets Yes gather the same folder,
    // which still holds the unrenamed file.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(int(answer));
        // The scripted prompt is cleared each round so the counts refer only to this gathering.
        // The single answer replies to the offer.
        h_->prompt().questions.clear();
        h_->prompt().messages.clear();
        h_->prompt().answers = {answer};
        h_->window().GatherPaths(lib_.path());
        ASSERT_TRUE(h_->waitForFetch());
        // Exactly one question: the offer, asked once for the one unreadable name.
        ASSERT_EQ(h_->prompt().questions.size(), 1);
        const Question& q = h_->prompt().questions.front();
        EXPECT_EQ(q.title, kNameFixTitle);
        EXPECT_TRUE(q.text.startsWith(QStringLiteral("1 個のファイル・フォルダを読めませんでした（名前が UTF-8 ではないもの 1 個）")))
            << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(QStringLiteral("→ ") + lib_.filePath(QStringLiteral("テスト.mp3")))) << q.text.toStdString();
        if (answer == Answer::No) {
            EXPECT_TRUE(exists(root_ + '/' + kTesuto + ".mp3"));
            EXPECT_FALSE(QFileInfo::exists(lib_.filePath(QStringLiteral("テスト.mp3"))));
            // With No, the file keeps its bytes name, no UTF-8 twin appears, and only the plain
            // file becomes a row.
            EXPECT_EQ(rowNames(), QStringList{QStringLiteral("plain.mp3")});
            // A fresh window for the second answer.
            h_ = std::make_unique<WindowHarness>();
            h_->showAndSettle();
        } else {
            // With Yes, the byte name is gone and the UTF-8 name exists. A message reports one
            // rename, and the renamed file becomes a row.
            EXPECT_FALSE(exists(root_ + '/' + kTesuto + ".mp3"));
            EXPECT_TRUE(QFileInfo::exists(lib_.filePath(QStringLiteral("テスト.mp3"))));
            EXPECT_TRUE(h_->prompt().messages.contains(kNameFixTitle + QStringLiteral(": 1 個の名前を UTF-8 に変更しました。")))
                << h_->prompt().messages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(rowNames().contains(QStringLiteral("テスト.mp3"))) << rowNames().join(QLatin1Char(',')).toStdString();
        }
    }
}

} // namespace
} // namespace quillory::test
