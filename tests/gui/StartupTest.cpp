// What the program does as it starts: one first instance however the starts meet,
// and Qt's own texts in Japanese.
#include "app/ui/QtTranslations.h"
#include "app/ui/SingleInstance.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

using namespace quillory;

namespace {

TEST(SingleInstanceLock, OneHolderPerName)
{
    const QString name = QStringLiteral("quillory-lock-") + QUuid::createUuid().toString(QUuid::Id128);
    auto first = std::make_unique<InstanceLock>(name);
    InstanceLock second(name);
    ASSERT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock()) << "the holder keeps it";
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(InstanceLock(QStringLiteral("other-") + name).tryLock()) << "names do not share a lock";
    first.reset();
    EXPECT_TRUE(second.tryLock()) << "free again once the holder has gone";
}

// Starts that meet before either has a window: exactly one opens it, the others hand
// their command line over and end.
TEST(SingleInstanceStart, ConcurrentStartsMakeOneFirstInstance)
{
    const QString bin = qEnvironmentVariable("QUILLORY_BIN", QStringLiteral(QUILLORY_GUI_BIN));
    if (!QFileInfo(bin).isExecutable())
        GTEST_SKIP() << "no program at " << bin.toStdString();
    QTemporaryDir folder;
    const QString name = QStringLiteral("quillory-race-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLORY_INSTANCE"), name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    constexpr int kStarts = 3;
    std::vector<std::unique_ptr<QProcess>> starts;
    QEventLoop loop;
    int finished = 0;
    for (int k = 0; k < kStarts; ++k) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        QObject::connect(p.get(), &QProcess::finished, &loop, [&] {
            if (++finished == kStarts - 1)
                loop.quit();
        });
        starts.push_back(std::move(p));
    }
    // Started back to back, so that each looks for a first instance before any window
    // is up.
    for (auto& p : starts)
        p->start(bin, {folder.path()});
    // Only a guard: the hand-over takes a second or two; two first instances never end.
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();

    int running = 0;
    for (auto& p : starts) {
        if (p->state() != QProcess::NotRunning) {
            ++running;
            continue;
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    EXPECT_EQ(running, 1) << "starts that became the first instance";
    EXPECT_TRUE(InstanceRunning(name));
    for (auto& p : starts) {
        p->kill();
        p->waitForFinished(10'000);
    }
}

TEST(QtTranslations, QtsOwnTextsAreJapanese)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed (qt6-translations-l10n)";
    ASSERT_TRUE(InstallQtTranslations(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // The other tests see Qt as it was.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace
