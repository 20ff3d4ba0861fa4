#pragma once

// Creates a Qt object that its Qt parent owns and deletes; the constructor
// arguments must include that parent.

#include <QObject>
#include <memory>
#include <stdexcept>
#include <utility>

namespace support {

template <class T, class... Args> T* QtChild(Args&&... args) {
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    if (!child->parent()) throw std::logic_error("QtChild needs a parent");
    return child.release(); // owned by the parent from here on
}

} // namespace support
