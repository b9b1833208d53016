#pragma once

#include <utility>

namespace velmora::win32 {

// Holds one reference to a COM object and releases it at the end.
template <typename Interface> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        std::swap(_object, other._object);
        return *this;
    }
    ~ComRef() {
        if (_object)
            _object->Release();
    }

    Interface* operator->() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

    // For functions that hand out a new reference through an out parameter.
    Interface** put() {
        *this = ComRef();
        return &_object;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

private:
    Interface* _object = nullptr;
};

} // namespace velmora::win32
