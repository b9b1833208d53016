/*
 * Keeps time as a plain millisecond count and runs due timers by hand, so tests need no real
 * waiting. Scheduling adds an entry to a shared list and hands back a handle to the same entry;
 * cancelling only sets a flag on it. Advancing the clock is what runs actions and drops flagged
 * entries.
 */
#pragma once

#include "core/timer_clock.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Wall-clock time and timers that move only when the test says so.
class ManualClock : public velmora::Clock {
public:
    explicit ManualClock(qint64 startMs = 1'765'000'000'000) : _nowMs(startMs) {}

    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(_nowMs); }
    qint64 nowMs() const { return _nowMs; }

    std::unique_ptr<velmora::PendingTimer> after(std::chrono::microseconds delay,
                                                 std::function<void()> action) override {
        // Rounds up, so a timer never fires before its full delay: 1500 microseconds becomes 2 ms,
        // and 1 becomes 1 ms rather than 0.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        return _add(ms, 0, std::move(action));
    }
    std::unique_ptr<velmora::PendingTimer> every(std::chrono::milliseconds period,
                                                 std::function<void()> action) override {
        // The first run comes one period from now. A period of 0 counts as a one-shot in
        // advance().
        return _add(period.count(), period.count(), std::move(action));
    }

    // Moves time forward, running every timer that falls due on the way, in time order.
    void advance(std::chrono::milliseconds by) {
        const qint64 target = _nowMs + by.count();
        while (true) {
            // Repeated on every pass, because the action just run may have cancelled other timers.
            std::erase_if(_entries, [](const auto& e) { return e->cancelled; });
            auto next = std::min_element(
                _entries.begin(), _entries.end(), [](const auto& a, const auto& b) {
                    return a->due != b->due ? a->due < b->due : a->order < b->order;
                });
            if (next == _entries.end() || (*next)->due > target)
                break;
            // Holds its own reference, since the action may add timers and reallocate the list,
            // which would invalidate the iterator.
            const std::shared_ptr<Entry> entry = *next;
            _nowMs = entry->due;
            // Rearmed or retired before the action runs, so pendingCount() called inside it is
            // already right. With a period of 100, advancing 250 from the start runs it at 100 and
            // 200 and leaves it due at 300.
            if (entry->period > 0)
                entry->due += entry->period;
            else
                entry->cancelled = true;
            entry->action();
        }
        _nowMs = target;
    }
    // Sets the wall clock alone, as a user or a time server would; timers keep their due times.
    void jump(std::chrono::milliseconds by) { _nowMs += by.count(); }

    std::size_t pendingCount() const {
        return static_cast<std::size_t>(std::count_if(_entries.begin(), _entries.end(),
                                                      [](const auto& e) { return !e->cancelled; }));
    }

private:
    struct Entry {
        qint64 due;
        qint64 period;
        std::function<void()> action;
        quint64 order;
        bool cancelled = false;
    };
    class Pending : public velmora::PendingTimer {
    public:
        explicit Pending(std::shared_ptr<Entry> e) : _entry(std::move(e)) {}
        // Dropping the handle cancels the timer, so a caller must keep it for as long as the timer
        // should run.
        ~Pending() override { cancel(); }
        void cancel() override { _entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    std::unique_ptr<velmora::PendingTimer> _add(qint64 delay, qint64 period,
                                                std::function<void()> action) {
        _entries.push_back(std::make_shared<Entry>(
            Entry{_nowMs + delay, period, std::move(action), _nextOrder++}));
        return std::make_unique<Pending>(_entries.back());
    }

    qint64 _nowMs;
    quint64 _nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> _entries;
};
