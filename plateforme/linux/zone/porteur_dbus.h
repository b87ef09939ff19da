// The object that carries D-Bus adaptors on a path. QtDBus looks for the call context (the
// message being answered) on the adaptor's parent, so the parent inherits QDBusContext and the
// adaptors reach it through porteur_de().
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QObject>

namespace plateforme {

class PorteurDbus final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The context of the call being served by `adaptateur`, whose parent is a PorteurDbus.
inline const QDBusContext& contexte_de(const QDBusAbstractAdaptor& adaptateur) {
    return *static_cast<const PorteurDbus*>(adaptateur.parent());
}

} // namespace plateforme
