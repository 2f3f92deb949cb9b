#pragma once
// What the window benchmarks share.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quillory::bench {

// Runs the event loop until cond holds (never sleeping while events wait, unlike
// QTest::qWaitFor, so that the workers' calls are served at once).
inline bool runUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace quillory::bench
