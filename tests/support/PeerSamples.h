#pragma once
// The real and broken sample files of two tag libraries' test suites, kept beside the
// project (never in it). Tests that walk them skip when the folder is absent:
//     const QStringList files = test::peerSampleFiles();
//     if (files.isEmpty())
//         GTEST_SKIP() << "no peer samples";
#include <QString>
#include <QStringList>

namespace quillory::test {

// The folder: $QUILLORY_PEER_SAMPLES when set, else the one the build found; "" when
// neither exists.
QString peerSamplesRoot();
// Every file below it (sorted by path); nameFilters such as "*.mp3" narrow the list.
QStringList peerSampleFiles(const QStringList& nameFilters = {});

} // namespace quillory::test
