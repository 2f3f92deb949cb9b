/*
 * Runs three worker threads for the list (the tag fetcher, the visible-row loader and the UI
 * updater), and each does its real work on the main thread. A worker posts a function to the
 * context object through callOnMain; runInTurn runs such calls one at a time, and the worker
 * blocks until the result comes back or a stop abandons the call. The loader exists from
 * construction on and waits paused. StartTagFetch and StartUiUpdater create the other two.
 * OnDataHint pauses the fetcher, the loader loads the visible rows, and the loader's idle pass
 * then resumes the fetcher.
 */
#include "gather/Workers.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

#include <chrono>

namespace quillory {

// ---- WorkerThread ----------------------------------------------------------

struct WorkerThread::PendingCall {
    // Shared by the waiting worker and the queued main-thread function; done, abandoned and result
    // are read and written only under this mutex.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    int result = 0;
};

WorkerThread::WorkerThread(BackgroundWork& owner) : owner_(owner) {}

WorkerThread::~WorkerThread()
{
    stopAndWait();
}

void WorkerThread::requestStop()
{
    std::shared_ptr<PendingCall> call;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // stop_ is set under mutex_ so that a thread in waitWhilePaused or sleepFor cannot miss it
        // between its check and its wait.
        stop_.store(true);
        call = current_;
    }
    // A worker blocked in callOnMain is released by marking its call abandoned. Without this,
    // stopAndWait on the main thread would wait for a worker that is itself waiting for the main
    // thread. A call that is already done keeps its result.
    if (call) {
        {
            std::lock_guard<std::mutex> g(call->mutex);
            if (!call->done)
                call->abandoned = true;
        }
        call->cv.notify_all();
    }
    cv_.notify_all();
}

void WorkerThread::stopAndWait()
{
    requestStop();
    if (isRunning())
        wait();
}

void WorkerThread::pause()
{
    paused_.store(true);
}

void WorkerThread::resume()
{
    {
        std::lock_guard<std::mutex> g(mutex_);
        paused_.store(false);
    }
    cv_.notify_all();
}

void WorkerThread::wake()
{
    {
        std::lock_guard<std::mutex> g(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

bool WorkerThread::waitWhilePaused()
{
    std::unique_lock<std::mutex> lk(mutex_);
    // Returns false only when a stop was requested; a resumed worker gets true.
    cv_.wait(lk, [this] { return stop_.load() || !paused_.load(); });
    return !stop_.load();
}

void WorkerThread::sleepFor(int ms)
{
    std::unique_lock<std::mutex> lk(mutex_);
    // Returns early on a stop or a wake(). The flag is cleared on every return, so a wake() that
    // comes before the sleep ends the next sleep at once.
    cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stop_.load() || woken_; });
    woken_ = false;
}

std::optional<int> WorkerThread::callOnMain(std::function<int()> fn)
{
    auto call = std::make_shared<PendingCall>();
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Once a stop was requested nothing more is posted; the caller gets nullopt and ends its
        // run.
        if (stop_.load())
            return std::nullopt;
        current_ = call;
    }
    // The call holds only the shared record and the function: when the worker has
    // been stopped meanwhile it finds the record abandoned and does nothing.
    BackgroundWork& owner = owner_;
    auto run = [call, fn = std::move(fn)]() {
        {
            std::lock_guard<std::mutex> g(call->mutex);
            if (call->abandoned)
                return;
        }
        int r = fn();
        {
            std::lock_guard<std::mutex> g(call->mutex);
            call->result = r;
            call->done = true;
        }
        call->cv.notify_all();
    };
    // Queued to the context object's thread and passed through runInTurn, so it never runs inside
    // another such call.
    QMetaObject::invokeMethod(
        owner.context(), [&owner, run = std::move(run)]() mutable { owner.runInTurn(std::move(run)); },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lk(call->mutex);
    // Blocks until the function has run or requestStop abandoned the call; an abandoned call gives
    // nullopt.
    call->cv.wait(lk, [&] { return call->done || call->abandoned; });
    bool done = call->done;
    int result = call->result;
    lk.unlock();
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (current_ == call)
            current_.reset();
    }
    if (!done)
        return std::nullopt;
    return result;
}

// ---- TTagGetThread -----------------------------------------------------------

void TTagGetThread::rewind(int index)
{
    rewind_.store(index);
}

void TTagGetThread::run()
{
    BackgroundWork& w = owner_;
    // The row count is read once; rows added later fall outside this run.
    std::optional<int> n = callOnMain([&w] { return w.rowCountCall(); });
    if (!n)
        return;
    const int count = *n;
    int index = index_.load();
    while (!stopRequested()) {
        if (!waitWhilePaused())
            return;
        // A rewind only moves backwards: rewind(0) while at row 100 restarts at row 0, and a
        // target past the current row is ignored. -1 means that no rewind is pending.
        int from = rewind_.exchange(-1);
        if (from >= 0 && from < index)
            index = from;
        if (index >= count)
            break;
        std::optional<int> r = callOnMain([&w, index, count] { return w.fetchStepCall(index, count); });
        if (!r)
            return;
        // kStepPaused leaves index unchanged, and the loop goes back to waitWhilePaused.
        if (*r == BackgroundWork::kStepPaused)
            continue;
        int before = index;
        // r is the last row read, or count when none was found; count makes index exceed count and
        // ends the loop.
        index = *r + 1;
        index_.store(index);
        // Progress every 32 rows.
        if (index / 32 != before / 32 && index < count) {
            if (!callOnMain([&w, index] { return w.progressCall(index); }))
                return;
        }
        // The rest is taken only after rows were actually read.
        if (*r < count) {
            int rest = w.fetchRestMs();
            if (rest > 0)
                sleepFor(rest);
        }
    }
    // A stopped fetch reports neither its full progress nor its end.
    if (stopRequested())
        return;
    if (!callOnMain([&w, count] { return w.progressCall(count); }))
        return;
    callOnMain([&w] { return w.finishCall(); });
}

// ---- TListThread1 ------------------------------------------------------------

void TListThread1::restart()
{
    // -1 matches no visible start, so the next pass loads the range again even when it has not
    // moved.
    lastStart_.store(-1);
    resume();
    wake();
}

void TListThread1::run()
{
    BackgroundWork& w = owner_;
    int idlePasses = 0;
    while (!stopRequested()) {
        if (paused()) {
            if (!waitWhilePaused())
                return;
            continue;
        }
        int start = w.visibleStart();
        if (start != lastStart_.load()) {
            int end = w.visibleEnd();
            lastStart_.store(start);
            idlePasses = 0;
            // One main-thread call per row, from the first visible row to the last. A negative
            // start loads nothing, and a pause from OnDataHint breaks off the loop so that the new
            // range is loaded instead.
            for (int i = start; i <= end && i >= 0 && !paused() && !stopRequested(); ++i) {
                if (!callOnMain([&w, i] { return w.loadVisibleCall(i); }))
                    return;
            }
            continue;
        }
        // After a range is loaded, two idle calls repaint the list and resume the fetcher; after
        // that the loader only checks the range every 10 ms.
        if (idlePasses < 2) {
            ++idlePasses;
            if (!callOnMain([&w] { return w.loaderIdleCall(); }))
                return;
        }
        sleepFor(10);
    }
}

// ---- TChgTagThread -----------------------------------------------------------

void TChgTagThread::run()
{
    BackgroundWork& w = owner_;
    while (!stopRequested()) {
        if (!waitWhilePaused())
            return;
        if (!callOnMain([&w] { return w.uiUpdateCall(); }))
            return;
        sleepFor(kIntervalMs);
    }
}

// ---- BackgroundWork ------------------------------------------------------------

BackgroundWork::BackgroundWork(WorkerHost& host) : host_(host), context_(std::make_unique<QObject>())
{
    // The loader lives as long as the window; it waits paused until a range comes.
    loader_ = std::make_unique<TListThread1>(*this);
    // Started paused, it does nothing until OnDataHint or RestartListLoader restarts it.
    loader_->pause();
    loader_->start(QThread::NormalPriority);
}

BackgroundWork::~BackgroundWork()
{
    Shutdown();
}

void BackgroundWork::runInTurn(std::function<void()> call)
{
    // A call that arrives while another is still running is held and run after it, in arrival
    // order; callsHeld_ counts these.
    if (inCall_) {
        ++callsHeld_;
        held_.push_back(std::move(call));
        return;
    }
    inCall_ = true;
    call();
    // What came in meanwhile, in the order it came (it may bring more).
    while (!held_.empty()) {
        std::function<void()> next = std::move(held_.front());
        held_.pop_front();
        next();
    }
    inCall_ = false;
}

int BackgroundWork::rowCountCall()
{
    return host_.FetchRowCount();
}

int BackgroundWork::fetchStepCall(int from, int count)
{
    // Returns kStepPaused without reading when the fetcher is gone, paused or stopping.
    if (!fetcher_ || fetcher_->paused() || fetcher_->stopRequested())
        return kStepPaused;
    // One call reads rows for a few milliseconds: the hand-over costs as much as a
    // small file, and the events waiting meanwhile are served between two calls.
    // While the fetcher has to rest after each row it reads one row per call.
    const bool oneRow = fetchRestMs() > 0;
    QElapsedTimer slice;
    slice.start();
    int last = -1;
    for (int i = from; i < count;) {
        int r = host_.FetchNextRow(i, count);
        if (r < 0 || r >= count)
            break;
        last = r;
        i = r + 1;
        if (oneRow || slice.elapsed() >= kFetchSliceMs)
            break;
    }
    // Gives count when nothing was read, which ends TTagGetThread::run.
    return last >= 0 ? last : count;
}

int BackgroundWork::progressCall(int index)
{
    host_.ReportFetchProgress(index);
    return 0;
}

int BackgroundWork::finishCall()
{
    // During shutdown the host is not told that the fetch finished.
    if (closing_)
        return 0;
    fetchBusy_.store(false);
    host_.FinishTagFetch();
    return 0;
}

int BackgroundWork::loadVisibleCall(int index)
{
    if (!loader_ || loader_->paused())
        return 0;
    // Visible rows are loaded only while a fetch is in progress.
    if (fetchBusy_.load())
        host_.LoadVisibleRow(index);
    return 0;
}

int BackgroundWork::loaderIdleCall()
{
    host_.RepaintList();
    // This resumes the fetcher that OnDataHint paused, once the visible rows are done.
    if (fetchBusy_.load() && fetcher_)
        fetcher_->resume();
    return 0;
}

int BackgroundWork::uiUpdateCall()
{
    if (!updater_ || updater_->paused())
        return 0;
    host_.UpdateUiState();
    return 0;
}

void BackgroundWork::StartTagFetch(bool asked)
{
    // An existing fetcher is stopped and joined first, so only one runs at a time. fetchBusy_ is
    // set before the new thread starts, so the loader's calls already see it.
    if (!asked || closing_)
        return;
    if (fetcher_)
        fetcher_->stopAndWait();
    fetchBusy_.store(true);
    fetcher_ = std::make_unique<TTagGetThread>(*this);
    fetcher_->start(QThread::LowPriority);
}

bool BackgroundWork::StopTagFetch()
{
    bool was = false;
    // Returns true when a fetch was busy or its thread was not paused. fetchBusy_ is cleared
    // before joining, so main-thread calls that run in the meantime treat the fetch as over.
    if (fetcher_ && (fetchBusy_.load() || !fetcher_->paused())) {
        fetchBusy_.store(false);
        fetcher_->stopAndWait();
        was = true;
    }
    fetcher_.reset();
    if (!closing_ && loader_)
        loader_->pause();
    return was;
}

bool BackgroundWork::PauseFetching()
{
    // Returns true only when a busy fetch was paused; that value is meant for ResumeFetching,
    // which does nothing when given false.
    if (fetcher_ && fetchBusy_.load()) {
        fetcher_->pause();
        if (loader_)
            loader_->pause();
        return true;
    }
    return false;
}

void BackgroundWork::ResumeFetching(bool wasRunning)
{
    if (!wasRunning || closing_)
        return;
    if (fetcher_)
        fetcher_->resume();
    RestartListLoader();
}

void BackgroundWork::RewindFetcher()
{
    if (fetcher_)
        fetcher_->rewind(0);
}

int BackgroundWork::fetcherIndex() const
{
    return fetcher_ ? fetcher_->currentIndex() : -1;
}

void BackgroundWork::OnDataHint(int first, int last)
{
    if (closing_)
        return;
    // Both threads are paused so that the new range is served first. The loader restarts only
    // during a fetch, and its idle pass resumes the fetcher.
    if (fetcher_ && fetchBusy_.load())
        fetcher_->pause();
    if (loader_)
        loader_->pause();
    visibleStart_.store(first);
    visibleEnd_.store(last);
    if (fetchBusy_.load() && loader_ && loader_->paused())
        loader_->restart();
}

void BackgroundWork::RestartListLoader()
{
    if (loader_ && !closing_)
        loader_->restart();
}

bool BackgroundWork::listLoaderPaused() const
{
    return !loader_ || loader_->paused();
}

void BackgroundWork::StartUiUpdater()
{
    if (closing_)
        return;
    // Replaces any running updater, and starts it paused while SuspendUiUpdater calls outnumber
    // ResumeUiUpdater calls.
    StopUiUpdater();
    updater_ = std::make_unique<TChgTagThread>(*this);
    if (uiSuspensions_ > 0)
        updater_->pause();
    // Lowest, not idle: on Linux an idle thread gets no time at all while the
    // machine is busy, and the buttons would stop following the selection.
    updater_->start(QThread::LowestPriority);
}

void BackgroundWork::StopUiUpdater()
{
    if (updater_)
        updater_->stopAndWait();
    updater_.reset();
}

void BackgroundWork::SuspendUiUpdater()
{
    ++uiSuspensions_;
    if (updater_)
        updater_->pause();
}

void BackgroundWork::ResumeUiUpdater()
{
    // Suspensions nest, so two suspends need two resumes; an extra resume leaves the count at
    // zero.
    if (uiSuspensions_ > 0)
        --uiSuspensions_;
    if (updater_ && uiSuspensions_ == 0)
        updater_->resume();
}

bool BackgroundWork::uiUpdaterRunning() const
{
    return updater_ && !updater_->paused();
}

int BackgroundWork::fetchRestMs() const
{
    // 1 ms while the names dialog is open, 60 ms while a mouse button is down, and no rest
    // otherwise.
    if (namesDialog_.load())
        return 1;
    return mouseDown_.load() ? 60 : 0;
}

void BackgroundWork::Shutdown()
{
    // Once everything is gone, repeated calls return at once.
    if (closing_ && !fetcher_ && !updater_ && !loader_)
        return;
    // closing_ is set first so that finishCall, StopTagFetch and the start functions skip their
    // main-thread steps; the fetcher then stops before the updater and the loader.
    closing_ = true;
    StopTagFetch();
    StopUiUpdater();
    if (loader_) {
        loader_->stopAndWait();
        loader_.reset();
    }
    fetchBusy_.store(false);
}

} // namespace quillory
