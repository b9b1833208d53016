#pragma once

#include <QObject>

#include <memory>

namespace velmora {

// A coroutine that awaited one of an object's signals resumes inside that signal: the object
// must outlive the emission, so it goes from the event loop instead of at once.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T> using LaterPtr = std::unique_ptr<T, LaterDeleter>;

} // namespace velmora
