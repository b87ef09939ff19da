/*
 * Writes and reads the tray protocols' structures as D-Bus arguments, and registers them so that
 * QtDBus can find these operators at run time. Each pair of operators handles the fields in the
 * same order, which is the order on the wire: changing one side alone, or the order of both,
 * breaks the exchange with the panel. Menu items nest through variants, the other structures are
 * plain sequences of fields.
 */
#include "types_sni.h"

#include <QDBusMetaType>

namespace plateforme {

// A list is a meta type of its own, so lists used as a property or argument are registered beside
// their element type.
void enregistrer_types_sni() {
    qDBusRegisterMetaType<PixmapSni>();
    qDBusRegisterMetaType<QList<PixmapSni>>();
    qDBusRegisterMetaType<InfobulleSni>();
    qDBusRegisterMetaType<ElementMenuDbus>();
    qDBusRegisterMetaType<ProprietesMenuDbus>();
    qDBusRegisterMetaType<QList<ProprietesMenuDbus>>();
    qDBusRegisterMetaType<ProprietesRetireesDbus>();
    qDBusRegisterMetaType<QList<ProprietesRetireesDbus>>();
    qDBusRegisterMetaType<EvenementMenuDbus>();
    qDBusRegisterMetaType<QList<EvenementMenuDbus>>();
}

QDBusArgument& operator<<(QDBusArgument& a, const PixmapSni& p) {
    a.beginStructure();
    a << p.largeur << p.hauteur << p.octets;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PixmapSni& p) {
    a.beginStructure();
    a >> p.largeur >> p.hauteur >> p.octets;
    a.endStructure();
    return a;
}

// The images go through the PixmapSni operator, one structure per image.
QDBusArgument& operator<<(QDBusArgument& a, const InfobulleSni& i) {
    a.beginStructure();
    a << i.icone << i.images << i.titre << i.texte;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, InfobulleSni& i) {
    a.beginStructure();
    a >> i.icone >> i.images >> i.titre >> i.texte;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const ElementMenuDbus& e) {
    a.beginStructure();
    // The element type is stated up front so that an item without children still writes a
    // correctly typed empty array.
    a << e.id << e.proprietes;
    // Children travel as variants (av): the structure is recursive.
    a.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const auto& enfant : e.enfants) {
        // The variant holds a whole ElementMenuDbus, so writing it comes back to this operator for
        // the child.
        a << QDBusVariant(enfant);
    }
    a.endArray();
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ElementMenuDbus& e) {
    a.beginStructure();
    a >> e.id >> e.proprietes;
    // Cleared because the loop only appends, and `e` may already hold children.
    e.enfants.clear();
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant enfant;
        a >> enfant;
        const auto valeur = enfant.variant();
        // A structure inside a received variant arrives as an undecoded QDBusArgument; the cast
        // decodes it through this same operator, level by level. Any other value is kept as it
        // came.
        if (valeur.canConvert<QDBusArgument>()) {
            e.enfants.push_back(
                QVariant::fromValue(qdbus_cast<ElementMenuDbus>(valeur.value<QDBusArgument>())));
        } else {
            e.enfants.push_back(valeur);
        }
    }
    a.endArray();
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const ProprietesMenuDbus& p) {
    a.beginStructure();
    a << p.id << p.proprietes;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ProprietesMenuDbus& p) {
    a.beginStructure();
    a >> p.id >> p.proprietes;
    a.endStructure();
    return a;
}

// The names go alone, without values, since the properties no longer exist.
QDBusArgument& operator<<(QDBusArgument& a, const ProprietesRetireesDbus& p) {
    a.beginStructure();
    a << p.id << p.noms;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ProprietesRetireesDbus& p) {
    a.beginStructure();
    a >> p.id >> p.noms;
    a.endStructure();
    return a;
}

// The event's data stays wrapped in its QDBusVariant, so it travels as a variant whatever type it
// holds.
QDBusArgument& operator<<(QDBusArgument& a, const EvenementMenuDbus& e) {
    a.beginStructure();
    a << e.id << e.type << e.donnees << e.horodatage;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, EvenementMenuDbus& e) {
    a.beginStructure();
    a >> e.id >> e.type >> e.donnees >> e.horodatage;
    a.endStructure();
    return a;
}

} // namespace plateforme
