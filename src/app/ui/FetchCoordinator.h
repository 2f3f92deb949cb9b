#pragma once
// The fetch coordinator of the main window: it hosts the background workers (the
// tag fetcher, the list loader, the UI-state updater), answers their calls on the
// main thread, and runs "最新の情報に更新".
#include "gather/Workers.h"

#include <memory>

namespace quillory {

class CommandRouter;
class RowStore;
class TDU3ZiruVozivDlg;

class FetchCoordinator : public WorkerHost {
public:
    explicit FetchCoordinator(TDU3ZiruVozivDlg& window);
    ~FetchCoordinator() override;
    void RegisterCommands(CommandRouter& router);

    BackgroundWork& work() { return *work_; }
    // Starts the fetcher over the rows not read yet (asked: the caller wants it).
    void startFetch(bool asked);
    void RefreshMenuClick();
    // A sort while fetching: the captions are renumbered when the fetcher ends.
    void renumberWhenFetchEnds() { renumberAfterFetch_ = true; }

    // WorkerHost: every call on the main thread.
    int FetchRowCount() override;
    int FetchNextRow(int from, int count) override;
    void ReportFetchProgress(int index) override;
    void FinishTagFetch() override;
    void LoadVisibleRow(int index) override;
    void RepaintList() override;
    void UpdateUiState() override;

private:
    TDU3ZiruVozivDlg& window_;
    RowStore& store_;
    std::unique_ptr<BackgroundWork> work_;
    bool renumberAfterFetch_ = false;
};

} // namespace quillory
