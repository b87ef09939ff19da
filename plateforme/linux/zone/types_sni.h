// D-Bus structures of the tray protocols (StatusNotifierItem and dbusmenu), with their
// marshalling. Their signatures are those of the interface descriptions in dbus/.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace plateforme {

// (iiay): one image, ARGB32 pixels in network byte order.
struct PixmapSni {
    int largeur = 0;
    int hauteur = 0;
    QByteArray octets;
    friend bool operator==(const PixmapSni&, const PixmapSni&) = default;
};

// (sa(iiay)ss): icon name, images, title, text.
struct InfobulleSni {
    QString icone;
    QList<PixmapSni> images;
    QString titre;
    QString texte;
    friend bool operator==(const InfobulleSni&, const InfobulleSni&) = default;
};

// (ia{sv}av): a menu item with its properties and its children, each child a variant holding
// the same structure.
struct ElementMenuDbus {
    int id = 0;
    QVariantMap proprietes;
    QVariantList enfants;
};

// (ia{sv}): the properties of one item.
struct ProprietesMenuDbus {
    int id = 0;
    QVariantMap proprietes;
};

// (ias): property names removed from one item.
struct ProprietesRetireesDbus {
    int id = 0;
    QStringList noms;
};

// (isvu): one event of EventGroup.
struct EvenementMenuDbus {
    int id = 0;
    QString type;
    QDBusVariant donnees;
    uint horodatage = 0;
};

// Registers the types above with QtDBus; call before exporting or reading them (idempotent).
void enregistrer_types_sni();

QDBusArgument& operator<<(QDBusArgument& a, const PixmapSni& p);
const QDBusArgument& operator>>(const QDBusArgument& a, PixmapSni& p);
QDBusArgument& operator<<(QDBusArgument& a, const InfobulleSni& i);
const QDBusArgument& operator>>(const QDBusArgument& a, InfobulleSni& i);
QDBusArgument& operator<<(QDBusArgument& a, const ElementMenuDbus& e);
const QDBusArgument& operator>>(const QDBusArgument& a, ElementMenuDbus& e);
QDBusArgument& operator<<(QDBusArgument& a, const ProprietesMenuDbus& p);
const QDBusArgument& operator>>(const QDBusArgument& a, ProprietesMenuDbus& p);
QDBusArgument& operator<<(QDBusArgument& a, const ProprietesRetireesDbus& p);
const QDBusArgument& operator>>(const QDBusArgument& a, ProprietesRetireesDbus& p);
QDBusArgument& operator<<(QDBusArgument& a, const EvenementMenuDbus& e);
const QDBusArgument& operator>>(const QDBusArgument& a, EvenementMenuDbus& e);

} // namespace plateforme

Q_DECLARE_METATYPE(plateforme::PixmapSni)
Q_DECLARE_METATYPE(plateforme::InfobulleSni)
Q_DECLARE_METATYPE(plateforme::ElementMenuDbus)
Q_DECLARE_METATYPE(plateforme::ProprietesMenuDbus)
Q_DECLARE_METATYPE(plateforme::ProprietesRetireesDbus)
Q_DECLARE_METATYPE(plateforme::EvenementMenuDbus)
