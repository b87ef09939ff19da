// The session bus connection. The tray icon, the call notifications and the single-instance name
// all live on it, and the bus may drop the program for good (a message over its size limit, a
// restarted bus) while the program runs on: the core then hears of it, once.
#pragma once

#include <QObject>
#include <functional>

namespace plateforme {

class SurveillanceBus final : public QObject {
    Q_OBJECT
public:
    // On the UI thread.
    explicit SurveillanceBus(std::function<void()> perdu, QObject* parent = nullptr);

private slots:
    // libdbus's local signal on the connection's own path: the socket was closed.
    void deconnecte();

private:
    std::function<void()> perdu_;
};

} // namespace plateforme
