#pragma once
// What the window does while a long operation runs on the main thread, in one place:
// the state the commands test before they start (busy, gathering), and a guard that
// pauses the fetcher, shows the busy state (progress, "中止", disabled menus) or
// suspends the UI-state updater, and undoes each at scope exit.
#include <functional>
#include <vector>

namespace quillory {

class BackgroundWork;

class OperationState {
public:
    // A write run or a large refresh: the menus and boxes are disabled, "中止" shows.
    bool busy() const { return busy_; }
    // Files are being added under the busy dialog.
    bool gathering() const { return gathering_; }
    // Either of the two: no other long operation may start.
    bool running() const { return busy_ || gathering_; }

    // The parts that show the busy state register here; each is told on and off.
    void onBusyChanged(std::function<void(bool)> show) { shows_.push_back(std::move(show)); }
    void setBusy(bool on);
    void setGathering(bool on) { gathering_ = on; }

private:
    std::vector<std::function<void(bool)>> shows_;
    bool busy_ = false;
    bool gathering_ = false;
};

class LongOperation {
public:
    enum Step : unsigned {
        PauseFetch = 1, // the fetcher waits (and goes on afterwards if it ran)
        SuspendUi = 2,  // the UI-state updater waits
        ShowBusy = 4,   // the busy state (which also suspends the UI-state updater)
        Gathering = 8,  // files are being added
    };
    LongOperation(OperationState& state, BackgroundWork& work, unsigned steps);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    // Whether the fetcher was running when the operation began.
    bool wasFetching() const { return wasFetching_; }

private:
    OperationState& state_;
    BackgroundWork& work_;
    unsigned steps_;
    bool wasFetching_ = false;
};

} // namespace quillory
