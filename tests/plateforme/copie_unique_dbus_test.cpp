// The single-copy guard between real processes on the private bus.
#include "bus/copie_unique_dbus.h"
#include "bus_de_test.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lancement = std::pair<std::vector<std::string>, std::string>;

// Runs the helper and lets this process's event loop answer it meanwhile.
struct Sortie {
    int code = -1;
    QString texte;
};

Sortie
lancer_aide(const QStringList& arguments, const QString& dossier,
            const QProcessEnvironment& environnement = QProcessEnvironment::systemEnvironment()) {
    QProcess aide;
    aide.setProcessEnvironment(environnement);
    aide.setWorkingDirectory(dossier);
    aide.start(QStringLiteral(AIDE_COPIE_UNIQUE), arguments);
    EXPECT_TRUE(aide.waitForStarted());
    EXPECT_TRUE(essais::attendre_que([&] { return aide.state() == QProcess::NotRunning; }, 20000));
    return {aide.exitCode(), QString::fromUtf8(aide.readAllStandardOutput()).trimmed()};
}

class CopieUniqueDbusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    void installer(plateforme::CopieUniqueDbus& copie) {
        copie.sur_seconde_copie([this](std::vector<std::string> a, std::string d) {
            hors_fil_ui_ |= QThread::currentThread() != QCoreApplication::instance()->thread();
            recus_.emplace_back(std::move(a), std::move(d));
        });
    }

    QTemporaryDir dossier_;
    std::vector<Lancement> recus_;
    bool hors_fil_ui_ = false;
};

TEST_F(CopieUniqueDbusTest, SecondeCopieTransmiseALaPremiere) {
    plateforme::CopieUniqueDbus copie;
    ASSERT_EQ(copie.prendre({"/usr/bin/telephone-bureau"}, "/"), true);
    installer(copie);

    const auto sortie =
        lancer_aide({QStringLiteral("tel:+33 1 23"), QStringLiteral("é|x")}, dossier_.path());
    EXPECT_EQ(sortie.code, 0);
    EXPECT_EQ(sortie.texte, QStringLiteral("seconde"));
    ASSERT_TRUE(essais::attendre_que([&] { return !recus_.empty(); }));
    ASSERT_EQ(recus_.size(), 1u);
    const auto& [arguments, dossier] = recus_[0];
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], AIDE_COPIE_UNIQUE);
    EXPECT_EQ(arguments[1], "tel:+33 1 23");
    EXPECT_EQ(arguments[2], "é|x");
    EXPECT_EQ(dossier, QDir(dossier_.path()).canonicalPath().toStdString());
    EXPECT_FALSE(hors_fil_ui_);
}

TEST_F(CopieUniqueDbusTest, LancementGardeJusquAuGestionnaire) {
    plateforme::CopieUniqueDbus copie;
    ASSERT_EQ(copie.prendre({"p"}, "/"), true);
    EXPECT_EQ(lancer_aide({QStringLiteral("--minimise")}, dossier_.path()).texte,
              QStringLiteral("seconde"));
    essais::attendre_que([] { return false; }, 100);
    installer(copie);
    ASSERT_TRUE(essais::attendre_que([&] { return recus_.size() == 1; }));
    EXPECT_EQ(recus_[0].first.at(1), "--minimise");
}

TEST_F(CopieUniqueDbusTest, LibererLaisseLaPlaceAUneNouvelleCopie) {
    {
        plateforme::CopieUniqueDbus copie;
        ASSERT_EQ(copie.prendre({"p"}, "/"), true);
        copie.liberer();
        EXPECT_EQ(lancer_aide({}, dossier_.path()).texte, QStringLiteral("premiere"));
    }
    // The helper has ended, and its name with it.
    plateforme::CopieUniqueDbus suivante;
    EXPECT_EQ(suivante.prendre({"p"}, "/"), true);
}

TEST_F(CopieUniqueDbusTest, CetteCopieEstLaSecondePuisLaPremiereQuandLAutreMeurt) {
    QProcess premiere;
    premiere.setWorkingDirectory(dossier_.path());
    premiere.start(QStringLiteral(AIDE_COPIE_UNIQUE), {QStringLiteral("--servir")});
    ASSERT_TRUE(premiere.waitForStarted());
    ASSERT_TRUE(essais::attendre_que([&] { return premiere.canReadLine(); }, 20000));
    ASSERT_EQ(premiere.readLine().trimmed(), QByteArray("premiere"));

    {
        plateforme::CopieUniqueDbus copie;
        EXPECT_EQ(copie.prendre({"/p", "callto:123"}, "/tmp"), false);
        ASSERT_TRUE(essais::attendre_que([&] { return premiere.canReadLine(); }));
        EXPECT_EQ(premiere.readLine().trimmed(), QByteArray("recu /p|callto:123 @ /tmp"));
    }

    premiere.kill();
    premiere.waitForFinished();
    // The bus frees the name of a dead process: no stale lock to clean.
    plateforme::CopieUniqueDbus copie;
    EXPECT_EQ(copie.prendre({"p"}, "/"), true);
}

TEST_F(CopieUniqueDbusTest, SansBusDeSessionUneErreur) {
    auto environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                         QStringLiteral("unix:path=") +
                             dossier_.filePath(QStringLiteral("absent")));
    const auto sortie = lancer_aide({}, dossier_.path(), environnement);
    EXPECT_EQ(sortie.code, 2);
    EXPECT_TRUE(sortie.texte.startsWith(QStringLiteral("erreur : bus de session indisponible")))
        << sortie.texte.toStdString();
}

TEST_F(CopieUniqueDbusTest, InterfaceServieConformeALaDescription) {
    plateforme::CopieUniqueDbus copie;
    ASSERT_EQ(copie.prendre({"p"}, "/"), true);
    auto client = essais::connexion(QStringLiteral("client-copie"));
    EXPECT_EQ(plateforme::CopieUniqueDbus::nom_service(), QStringLiteral("fr.telephone.bureau"));
    EXPECT_EQ(plateforme::CopieUniqueDbus::chemin_objet(), QStringLiteral("/fr/telephone/bureau"));
    const auto reponse = essais::appeler(client, plateforme::CopieUniqueDbus::nom_service(),
                                         plateforme::CopieUniqueDbus::chemin_objet(),
                                         QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                         QStringLiteral("Introspect"));
    const QString interface = QStringLiteral("fr.telephone.bureau.InstanceUnique");
    QFile description(QStringLiteral(SOURCES_DIR "/plateforme/linux/bus/") + interface +
                      QStringLiteral(".xml"));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    const auto decrites =
        essais::membres_interface(QString::fromUtf8(description.readAll()), interface);
    EXPECT_FALSE(decrites.isEmpty());
    EXPECT_EQ(
        essais::membres_interface(reponse.arguments().value(0).toString(), interface).toStdString(),
        decrites.toStdString());
}

} // namespace
