#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

// Acts on the next dialog of kind T once it is shown and active, as a user finds it (dialogs run
// their own loop, so the watch runs inside it). The act must close the dialog; when its checks
// fail, or the dialog is still open after it, or it never becomes active, the watch fails the test
// and closes the dialog, so the test ends at once instead of waiting on a window nobody closes.
// The watch ends with its owner, so a dialog that never opened cannot leak into a later test.
template <class T> void whenShown(QObject *owner, std::function<void(T *)> act)
{
    auto *poll = new QTimer(owner);
    auto activation = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, activation] {
        T *shown = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(widget); dialog && dialog->isVisible())
                shown = dialog;
        }
        if (!shown)
            return;
        if (QApplication::activeWindow() != shown) {
            if (activation->isForever())
                *activation = QDeadlineTimer(10000);
            if (!activation->hasExpired())
                return;
        }
        poll->stop();
        poll->deleteLater();
        if (QApplication::activeWindow() == shown)
            act(shown);
        else
            QTest::qFail("the dialog opened but never became active", __FILE__, __LINE__);
        if (shown->isVisible()) {
            if (!QTest::currentTestFailed())
                QTest::qFail("the dialog is still open after the watch acted on it", __FILE__, __LINE__);
            static_cast<QDialog *>(shown)->reject();
        }
    });
    poll->start(10);
}
