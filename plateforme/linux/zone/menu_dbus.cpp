/*
 * Serves the tray menu to the panel as a flat list of numbered items under root 0, and turns the
 * panel's clicks back into text ids. definir numbers the entries, compares them with the stored
 * ones, replaces them and announces the difference. The read calls all draw on proprietes, so a
 * layout and a property query give the same values for an item. Events go through evenement, which
 * queues the handler together with the activation token shared with the icon.
 */
#include "menu_dbus.h"

#include "fenetre/jeton_activation.h"
#include "porteur_dbus.h"
#include "systeme/fil_principal.h"

#include <algorithm>

namespace plateforme {
namespace {

// In dbusmenu labels "_" marks the access key; ours have none, so a real underscore is doubled.
QString libelle_dbusmenu(const std::string& libelle) {
    return QString::fromStdString(libelle).replace(QLatin1Char('_'), QStringLiteral("__"));
}

// The keys depend on the kind of entry: a separator has no label or enabled state, and only a
// check box has the toggle keys. definir compares two of these maps to find what changed.
QVariantMap toutes_proprietes(const coque::LigneMenu& entree) {
    using Genre = coque::LigneMenu::Genre;
    if (entree.genre == Genre::separateur) {
        return {{QStringLiteral("type"), QStringLiteral("separator")},
                {QStringLiteral("visible"), true}};
    }
    QVariantMap proprietes{{QStringLiteral("label"), libelle_dbusmenu(entree.libelle)},
                           {QStringLiteral("enabled"), entree.actif},
                           {QStringLiteral("visible"), true}};
    if (entree.genre == Genre::case_a_cocher) {
        proprietes.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        proprietes.insert(QStringLiteral("toggle-state"), entree.coche ? 1 : 0);
    }
    return proprietes;
}

} // namespace

AdaptateurMenu::AdaptateurMenu(QObject* porteur, JetonPanneau& jeton)
    : QDBusAbstractAdaptor(porteur), jeton_(jeton) {}

// Numbers first, then compares, then stores, then announces. An identical menu returns early,
// without a new revision or signal.
void AdaptateurMenu::definir(const std::vector<coque::LigneMenu>& menu, bool annoncer) {
    std::vector<Element> nouveaux;
    std::vector<int> pris;
    std::size_t rang_anonyme = 0;
    for (const auto& entree : menu) {
        // A separator counts as anonymous even when it has an id, and is then numbered by its rank
        // among the anonymous entries.
        const bool anonyme =
            entree.genre == coque::LigneMenu::Genre::separateur || entree.id.empty();
        const int numero =
            anonyme ? numero_pour({}, rang_anonyme++, pris) : numero_pour(entree.id, 0, pris);
        pris.push_back(numero);
        nouveaux.push_back({numero, entree});
    }
    if (nouveaux == elements_) {
        return;
    }
    // Some hosts (GNOME's AppIndicator extension) re-read an item they already show only on
    // ItemsPropertiesUpdated, not on a new layout: the items kept get their changes told.
    QList<ProprietesMenuDbus> changees;
    QList<ProprietesRetireesDbus> retirees;
    // elements_ must still hold the old menu here, because element() searches it for the previous
    // state of each number. A number not found there is a new item, which the layout signal
    // covers.
    for (const auto& nouveau : nouveaux) {
        const auto* ancien = element(nouveau.numero);
        if (ancien == nullptr) {
            continue;
        }
        const auto avant = toutes_proprietes(ancien->entree);
        const auto apres = toutes_proprietes(nouveau.entree);
        QVariantMap differentes;
        for (auto p = apres.cbegin(); p != apres.cend(); ++p) {
            // A key missing from the old map yields an invalid QVariant, so an added property
            // counts as changed. Ticking a check box reports only toggle-state, going from 0 to 1.
            if (avant.value(p.key()) != p.value()) {
                differentes.insert(p.key(), p.value());
            }
        }
        // Keys that went away, such as toggle-type and toggle-state when a check box becomes a
        // plain entry.
        QStringList disparues;
        for (auto p = avant.cbegin(); p != avant.cend(); ++p) {
            if (!apres.contains(p.key())) {
                disparues.push_back(p.key());
            }
        }
        if (!differentes.isEmpty()) {
            changees.push_back({nouveau.numero, std::move(differentes)});
        }
        if (!disparues.isEmpty()) {
            retirees.push_back({nouveau.numero, std::move(disparues)});
        }
    }
    elements_ = std::move(nouveaux);
    // The revision moves even when nothing is announced, so GetLayout reports a new number for the
    // new content.
    ++revision_;
    if (annoncer) {
        if (!changees.isEmpty() || !retirees.isEmpty()) {
            emit ItemsPropertiesUpdated(changees, retirees);
        }
        // Parent 0 tells the panel to read the whole menu again from the root.
        emit LayoutUpdated(revision_, 0);
    }
}

// A first menu "open", separator, "quit" gets 1, 2, 3. If the next one drops the separator, "open"
// and "quit" keep 1 and 3, and 2 stays reserved for the first anonymous entry of a later menu.
int AdaptateurMenu::numero_pour(const std::string& id, std::size_t rang_anonyme,
                                const std::vector<int>& pris) {
    if (id.empty()) {
        while (numeros_anonymes_.size() <= rang_anonyme) {
            numeros_anonymes_.push_back(prochain_numero_++);
        }
        return numeros_anonymes_[rang_anonyme];
    }
    auto [place, nouveau] = numeros_.try_emplace(id, 0);
    if (nouveau) {
        place->second = prochain_numero_++;
    }
    // The same id twice in one menu: the second occurrence gets a number of its own.
    if (std::ranges::find(pris, place->second) != pris.end()) {
        return prochain_numero_++;
    }
    return place->second;
}

// The pointer leads into elements_ and is good only until definir replaces the list. The root is
// never found here, as numbers start at 1; callers test for 0 themselves.
const AdaptateurMenu::Element* AdaptateurMenu::element(int numero) const {
    const auto trouve =
        std::ranges::find_if(elements_, [numero](const Element& e) { return e.numero == numero; });
    return trouve == elements_.end() ? nullptr : &*trouve;
}

// No value means an unknown item, while an empty map means a known item with none of the requested
// names. An empty `noms` asks for everything.
std::optional<QVariantMap> AdaptateurMenu::proprietes(int numero, const QStringList& noms) const {
    QVariantMap toutes;
    if (numero == 0) {
        toutes.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const auto* e = element(numero)) {
        toutes = toutes_proprietes(e->entree);
    } else {
        return std::nullopt;
    }
    if (noms.isEmpty()) {
        return toutes;
    }
    QVariantMap choisies;
    for (const auto& nom : noms) {
        if (const auto valeur = toutes.constFind(nom); valeur != toutes.cend()) {
            choisies.insert(nom, *valeur);
        }
    }
    return choisies;
}

// The result says whether the item exists, not whether something ran: a click on a disabled entry
// or another event type also gives true, and leaves the token unspent.
bool AdaptateurMenu::evenement(int numero, const QString& type) {
    if (numero == 0) {
        return true;
    }
    const auto* e = element(numero);
    if (!e) {
        return false;
    }
    if (type == QLatin1String("clicked") && e->entree.actif && !e->entree.id.empty() &&
        e->entree.genre != coque::LigneMenu::Genre::separateur) {
        // Queued: the panel gets its answer before the handler runs (it may quit the program).
        sur_fil_principal(
            [this, id = e->entree.id, jeton = jeton_.prendre()] {
                if (choix_) {
                    avec_jeton_activation(jeton, [&] { choix_(id); });
                }
            },
            this);
    }
    return true;
}

// Works only while a D-Bus call is being served. QtDBus then ignores what the slot returns, so the
// values returned after a refusal are mere placeholders.
void AdaptateurMenu::refuser(const QString& message) const {
    contexte_de(*this).sendErrorReply(QDBusError::InvalidArgs, message);
}

uint AdaptateurMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                               ElementMenuDbus& layout) {
    const auto racine = proprietes(parentId, propertyNames);
    if (!racine) {
        refuser(QStringLiteral("élément de menu inconnu : %1").arg(parentId));
        return 0;
    }
    layout = {parentId, *racine, {}};
    // Only the root has children, so any depth other than 0, negative ones included, gives the
    // same single level.
    if (parentId == 0 && recursionDepth != 0) {
        for (const auto& e : elements_) {
            layout.enfants.push_back(QVariant::fromValue(
                ElementMenuDbus{e.numero, *proprietes(e.numero, propertyNames), {}}));
        }
    }
    return revision_;
}

QList<ProprietesMenuDbus> AdaptateurMenu::GetGroupProperties(const QList<int>& ids,
                                                             const QStringList& propertyNames) {
    QList<int> numeros = ids;
    // An empty list asks for the whole menu, root included. Unknown numbers in a given list are
    // left out without an error.
    if (numeros.isEmpty()) {
        numeros.push_back(0);
        for (const auto& e : elements_) {
            numeros.push_back(e.numero);
        }
    }
    QList<ProprietesMenuDbus> resultat;
    for (const int numero : numeros) {
        if (auto p = proprietes(numero, propertyNames)) {
            resultat.push_back({numero, std::move(*p)});
        }
    }
    return resultat;
}

QDBusVariant AdaptateurMenu::GetProperty(int id, const QString& name) {
    const auto p = proprietes(id, {name});
    if (!p || !p->contains(name)) {
        refuser(QStringLiteral("propriété de menu inconnue : %1 %2").arg(id).arg(name));
        return {};
    }
    return QDBusVariant(p->value(name));
}

void AdaptateurMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!evenement(id, eventId)) {
        refuser(QStringLiteral("élément de menu inconnu : %1").arg(id));
    }
}

QList<int> AdaptateurMenu::EventGroup(const QList<EvenementMenuDbus>& events) {
    QList<int> erreurs;
    for (const auto& e : events) {
        if (!evenement(e.id, e.type)) {
            erreurs.push_back(e.id);
        }
    }
    // One known item is enough for a normal reply: with only item 1 present, events for 1 and 99
    // return 99, while an event for 99 alone is refused.
    if (!events.isEmpty() && erreurs.size() == events.size()) {
        refuser(QStringLiteral("aucun élément de menu connu"));
    }
    return erreurs;
}

bool AdaptateurMenu::AboutToShow(int id) {
    if (id != 0 && !element(id)) {
        refuser(QStringLiteral("élément de menu inconnu : %1").arg(id));
    }
    return false; // the layout is always up to date: every change is announced
}

// Two results go back: the items whose layout needs reading again, none here, and the unknown ids
// through idErrors.
QList<int> AdaptateurMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (id != 0 && !element(id)) {
            idErrors.push_back(id);
        }
    }
    return {};
}

} // namespace plateforme
