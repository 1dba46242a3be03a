// A window's control, found by its object name: the windows keep their forms
// to themselves, and tests reach a control as the system names it.
#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace vordex::test {

// The child of `owner` named `name`, of the kind T. A missing one (or one of
// another kind) ends the test with a failure.
template <class T> T* control(const QObject& owner, const char* name) {
    T* found = owner.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("No control ") + name + " of the expected kind in " +
                               owner.objectName().toStdString());
    return found;
}

} // namespace vordex::test
