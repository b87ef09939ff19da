// The tray icon's context menu, served as com.canonical.dbusmenu (interface in
// dbus/com.canonical.dbusmenu.xml). Our entries carry text ids; the protocol wants numbers, so
// each text id keeps the same number for the life of the menu.
#pragma once

#include "coque/facilites/zone_notification.h"
#include "jeton_panneau.h"
#include "types_sni.h"

#include <QDBusAbstractAdaptor>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace plateforme {

class AdaptateurMenu final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ direction_texte)
    Q_PROPERTY(QString Status READ statut)
    Q_PROPERTY(QStringList IconThemePath READ chemins_themes)

public:
    // `porteur` must be a PorteurDbus (errors are answered through its call context); `jeton`,
    // shared with the icon's adaptor, outlives the adaptor.
    AdaptateurMenu(QObject* porteur, JetonPanneau& jeton);

    // Replaces the entries; when they differ and `annoncer` is set, the changed properties of
    // the entries kept are announced with ItemsPropertiesUpdated, and a new layout revision with
    // LayoutUpdated.
    void definir(const std::vector<coque::LigneMenu>& menu, bool annoncer);
    // A "clicked" event on an enabled entry, run from the event loop with the entry's text id,
    // with the panel's token given before it as the current activation token.
    void sur_choix(std::function<void(const std::string&)> f) { choix_ = std::move(f); }

    [[nodiscard]] uint version() const { return 3; }
    [[nodiscard]] QString direction_texte() const { return QStringLiteral("ltr"); }
    [[nodiscard]] QString statut() const { return QStringLiteral("normal"); }
    [[nodiscard]] QStringList chemins_themes() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   plateforme::ElementMenuDbus& layout);
    QList<plateforme::ProprietesMenuDbus> GetGroupProperties(const QList<int>& ids,
                                                             const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<plateforme::EvenementMenuDbus>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<plateforme::ProprietesMenuDbus>& updatedProps,
                                const QList<plateforme::ProprietesRetireesDbus>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    struct Element {
        int numero;
        coque::LigneMenu entree;
        friend bool operator==(const Element& a, const Element& b) {
            return a.numero == b.numero && a.entree.genre == b.entree.genre &&
                   a.entree.id == b.entree.id && a.entree.libelle == b.entree.libelle &&
                   a.entree.actif == b.entree.actif && a.entree.coche == b.entree.coche;
        }
    };

    [[nodiscard]] int numero_pour(const std::string& id, std::size_t rang_anonyme,
                                  const std::vector<int>& pris);
    [[nodiscard]] const Element* element(int numero) const;
    [[nodiscard]] std::optional<QVariantMap> proprietes(int numero, const QStringList& noms) const;
    [[nodiscard]] bool evenement(int numero, const QString& type);
    void refuser(const QString& message) const;

    std::vector<Element> elements_;
    uint revision_ = 1;
    std::map<std::string, int> numeros_; // text id -> number, kept across layouts
    std::vector<int> numeros_anonymes_;  // separators and entries without id, by rank
    int prochain_numero_ = 1;            // 0 is the root
    std::function<void(const std::string&)> choix_;
    JetonPanneau& jeton_;
};

} // namespace plateforme
