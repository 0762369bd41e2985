#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Drives the next modal dialog of type Dialog that opens: `work` runs on it
// from inside the dialog's own event loop, once it is the active modal
// window.
template <typename Dialog>
class OnModalDialog
{
public:
    explicit OnModalDialog(std::function<void(Dialog &)> work)
        : m_work(std::move(work))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_poll.stop();
            m_seen = true;
            m_work(*dialog);
        });
        m_poll.start(10);
    }

    bool seen() const { return m_seen; }

private:
    QTimer m_poll;
    std::function<void(Dialog &)> m_work;
    bool m_seen = false;
};
