#pragma once

#include <functional>
#include <QWidget>

// Acts on the next modal dialog: a zero-delay timer waits until
// QApplication::activeModalWidget() is there and hands it to the action.
// Use before the call that opens the dialog; then QTRY_VERIFY the outcome.
void driveNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);

// Finds a child of the dialog by object name.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}
