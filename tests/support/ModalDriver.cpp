/*
 * Polls the event loop every 10 ms for an active modal widget and hands the first one found to the
 * action, which runs at most once; after the timeout it gives up without calling it.
 */
#include "ModalDriver.h"

#include <memory>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {
// Shared pointers let each rescheduled lambda copy pointers instead of the function and clock.
void poll(std::shared_ptr<std::function<void(QWidget *)>> action,
          std::shared_ptr<QElapsedTimer> clock, int timeoutMs)
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        (*action)(modal);
        return;
    }
    if (clock->elapsed() > timeoutMs)
        return;
    QTimer::singleShot(10, [=] { poll(action, clock, timeoutMs); });
}
} // namespace

void driveNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    auto shared = std::make_shared<std::function<void(QWidget *)>>(std::move(action));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // A zero delay defers the first check to the event loop, so the caller can open the dialog
    // afterwards.
    QTimer::singleShot(0, [=] { poll(shared, clock, timeoutMs); });
}
