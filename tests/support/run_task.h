#pragma once

#include <QCoro/QCoroTask>

// Runs the event loop until the task completes and returns its value.
template <typename T> T runTask(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<>&& task) {
    QCoro::waitFor(std::move(task));
}
