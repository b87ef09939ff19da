// The single-copy guard between real processes on the private bus: copies of this program hand
// launches over, other programs are refused at both ends.
#include "bus/copie_unique_dbus.h"
#include "bus_de_test.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lancement = std::pair<std::vector<std::string>, std::string>;

// The helper as a second launch of this very program, or as another program.
enum class Aide { ce_programme, autre_programme };

// Runs the helper and lets this process's event loop answer it meanwhile.
struct Sortie {
    // The helper returns 0 after "premiere", "seconde" or a direct call, 2 on an error and 3 when
    // another program holds the name.
    int code = -1;
    QString texte;
};

// The test program doubles as the helper, so its own path serves as "the same program"; the other
// path is a string literal that the build has to define.
QString chemin_aide(Aide aide) {
    return aide == Aide::ce_programme ? QCoreApplication::applicationFilePath()
                                      : QStringLiteral(AIDE_AUTRE_PROGRAMME);
}

// The option sends the test program into its helper role. The other executable passes its command
// line on untouched, so there the option would take the place of `--servir` or `--appeler`, which
// the helper looks for at index 1.
QStringList arguments_aide(Aide aide, QStringList arguments) {
    if (aide == Aide::ce_programme) {
        arguments.prepend(QString::fromLatin1(essais::option_aide_copie));
    }
    return arguments;
}

// Waits through the event loop because `waitForFinished` would block this thread, and the copy
// held by the test could not answer the helper that is being waited for.
Sortie
lancer_aide(const QStringList& arguments, const QString& dossier,
            const QProcessEnvironment& environnement = QProcessEnvironment::systemEnvironment(),
            Aide genre = Aide::ce_programme) {
    QProcess aide;
    aide.setProcessEnvironment(environnement);
    aide.setWorkingDirectory(dossier);
    aide.start(chemin_aide(genre), arguments_aide(genre, arguments));
    // EXPECT and not ASSERT, as ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(aide.waitForStarted());
    EXPECT_TRUE(essais::attendre_que([&] { return aide.state() == QProcess::NotRunning; }, 20000));
    return {aide.exitCode(), QString::fromUtf8(aide.readAllStandardOutput()).trimmed()};
}

// A helper that stays up as the first copy, stopped at the end of the test.
class PremiereCopie {
public:
    // Returns without waiting for the helper to take the name. Read its first line, "premiere",
    // before relying on it.
    PremiereCopie(Aide genre, const QString& dossier) {
        processus_.setWorkingDirectory(dossier);
        processus_.start(chemin_aide(genre), arguments_aide(genre, {QStringLiteral("--servir")}));
    }
    PremiereCopie(const PremiereCopie&) = delete;
    PremiereCopie& operator=(const PremiereCopie&) = delete;
    // Runs also when a failed ASSERT leaves the test early, so the name is not still held when the
    // next test starts.
    ~PremiereCopie() { arreter(); }
    // The next line it prints; empty when none comes within `ms`.
    QByteArray ligne(int ms = 20000) {
        // Output reaches the `QProcess` as the event loop runs. A line without its end yet does
        // not count, so half a line is not returned.
        essais::attendre_que([&] { return processus_.canReadLine(); }, ms);
        return processus_.canReadLine() ? processus_.readLine().trimmed() : QByteArray();
    }
    void arreter() {
        // Ends the helper without any cleanup of its own, which is what the test of a dying copy
        // needs. A second call, from the destructor after an explicit one, finds no process and
        // does nothing.
        processus_.kill();
        processus_.waitForFinished();
    }

private:
    QProcess processus_;
};

// Gives each test its own working folder and a record of the launches received by the copy in this
// process.
class CopieUniqueDbusTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    // The handler keeps a pointer to the fixture, so `copie` must not outlive it; the tests hold
    // their copies as locals. Calling this late is allowed, and one test depends on it.
    void installer(plateforme::CopieUniqueDbus& copie) {
        copie.sur_seconde_copie([this](std::vector<std::string> a, std::string d) {
            // Accumulates with `|=`, so a single call on a thread other than the application's
            // leaves the flag set.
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
    // `prendre` gives true for the first copy, false once the launch is handed over, or an error.
    // An error compares unequal to true as well, so this one check covers both.
    ASSERT_EQ(copie.prendre({"/usr/bin/telephone-bureau"}, "/"), true);
    installer(copie);

    // The second argument holds a non-ASCII letter and the "|" that the helper prints as
    // separator. The launch is received here as a list, so neither may split or alter it.
    const auto sortie =
        lancer_aide({QStringLiteral("tel:+33 1 23"), QStringLiteral("é|x")}, dossier_.path());
    EXPECT_EQ(sortie.code, 0);
    EXPECT_EQ(sortie.texte, QStringLiteral("seconde"));
    ASSERT_TRUE(essais::attendre_que([&] { return !recus_.empty(); }));
    ASSERT_EQ(recus_.size(), 1u);
    const auto& [arguments, dossier] = recus_[0];
    // The program path and the two arguments: the helper option has been taken out before the
    // launch is sent.
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], QCoreApplication::applicationFilePath().toStdString());
    EXPECT_EQ(arguments[1], "tel:+33 1 23");
    EXPECT_EQ(arguments[2], "é|x");
    // The helper sends its current folder, which the system reports with links resolved, so the
    // expected path is resolved too.
    EXPECT_EQ(dossier, QDir(dossier_.path()).canonicalPath().toStdString());
    EXPECT_FALSE(hors_fil_ui_);
}

TEST_F(CopieUniqueDbusTest, LancementGardeJusquAuGestionnaire) {
    plateforme::CopieUniqueDbus copie;
    ASSERT_EQ(copie.prendre({"p"}, "/"), true);
    // No handler is installed yet: the launch must still be acknowledged to the helper.
    EXPECT_EQ(lancer_aide({QStringLiteral("--minimise")}, dossier_.path()).texte,
              QStringLiteral("seconde"));
    // Lets the event loop run for a while without a handler, so that a launch dropped at this
    // stage would be missed below.
    essais::attendre_que([] { return false; }, 100);
    installer(copie);
    ASSERT_TRUE(essais::attendre_que([&] { return recus_.size() == 1; }));
    EXPECT_EQ(recus_[0].first.at(1), "--minimise");
}

TEST_F(CopieUniqueDbusTest, LibererLaisseLaPlaceAUneNouvelleCopie) {
    {
        plateforme::CopieUniqueDbus copie;
        ASSERT_EQ(copie.prendre({"p"}, "/"), true);
        // Called while `copie` is still alive, which shows that the call itself gives up the name
        // and not the destructor. Without `--servir` the helper prints its line and exits.
        copie.liberer();
        EXPECT_EQ(lancer_aide({}, dossier_.path()).texte, QStringLiteral("premiere"));
    }
    // The helper has ended, and its name with it.
    plateforme::CopieUniqueDbus suivante;
    EXPECT_EQ(suivante.prendre({"p"}, "/"), true);
}

TEST_F(CopieUniqueDbusTest, CetteCopieEstLaSecondePuisLaPremiereQuandLAutreMeurt) {
    PremiereCopie premiere(Aide::ce_programme, dossier_.path());
    // Waiting for this line guarantees that the name is taken before this process asks for it.
    ASSERT_EQ(premiere.ligne(), QByteArray("premiere"));

    {
        plateforme::CopieUniqueDbus copie;
        // False means handed over. The list is sent as given, so the helper joins "/p" and
        // "callto:123" into "recu /p|callto:123 @ /tmp".
        EXPECT_EQ(copie.prendre({"/p", "callto:123"}, "/tmp"), false);
        EXPECT_EQ(premiere.ligne(), QByteArray("recu /p|callto:123 @ /tmp"));
    }

    premiere.arreter();
    // The bus frees the name of a dead process: no stale lock to clean.
    plateforme::CopieUniqueDbus copie;
    EXPECT_EQ(copie.prendre({"p"}, "/"), true);
}

// The same program installed elsewhere (a package beside a build tree) is still this program: a
// byte-for-byte copy of it, at another path, is handed the launch.
TEST_F(CopieUniqueDbusTest, UneCopieOctetPourOctetAilleursEstCeProgramme) {
    const auto copie_programme = dossier_.filePath(QStringLiteral("ailleurs"));
    // `QFile::copy` carries the permissions over, so the copy can be executed. Its path differs
    // from this program's, so a guard that compared paths alone would refuse it.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copie_programme));
    QProcess premiere;
    premiere.setWorkingDirectory(dossier_.path());
    // Started directly because `PremiereCopie` chooses between two fixed paths and cannot run this
    // one.
    premiere.start(copie_programme,
                   arguments_aide(Aide::ce_programme, {QStringLiteral("--servir")}));
    ASSERT_TRUE(essais::attendre_que([&] { return premiere.canReadLine(); }));
    ASSERT_EQ(premiere.readLine().trimmed(), QByteArray("premiere"));

    plateforme::CopieUniqueDbus copie;
    EXPECT_EQ(copie.prendre({"/p", "tel:123"}, "/tmp"), false);
    ASSERT_TRUE(essais::attendre_que([&] { return premiere.canReadLine(); }));
    EXPECT_EQ(premiere.readLine().trimmed(), QByteArray("recu /p|tel:123 @ /tmp"));
    premiere.kill();
    premiere.waitForFinished();
}

// A program that takes the name first is handed no launch: this launch ends, saying whose the
// name is, and the name stays where it was.
TEST_F(CopieUniqueDbusTest, UnAutreProgrammeQuiTientLeNomNeRecoitRien) {
    PremiereCopie usurpateur(Aide::autre_programme, dossier_.path());
    // Nobody held the name, so the other program gets it like any first copy.
    ASSERT_EQ(usurpateur.ligne(), QByteArray("premiere"));
    auto client = essais::connexion(QStringLiteral("client-usurpe"));
    // The owner's unique bus name, noted now to show at the end that the name has not changed
    // hands.
    const auto proprietaire =
        client.interface()->serviceOwner(plateforme::CopieUniqueDbus::nom_service());

    plateforme::CopieUniqueDbus copie;
    const auto prise = copie.prendre({"/p", "tel:+33899123456"}, "/tmp");
    // Must stop here on a value: `error()` may be called only when there is none.
    ASSERT_FALSE(prise.has_value());
    EXPECT_EQ(prise.error().genre, coque::ErreurCopie::Genre::autre_programme);
    EXPECT_EQ(
        prise.error().detail,
        "le programme " +
            QFileInfo(QStringLiteral(AIDE_AUTRE_PROGRAMME)).canonicalFilePath().toStdString());
    // Half a second of silence: a "recu" line or a "refuse" line would both make this fail.
    EXPECT_EQ(usurpateur.ligne(500), QByteArray());
    EXPECT_EQ(client.interface()->serviceOwner(plateforme::CopieUniqueDbus::nom_service()).value(),
              proprietaire.value());
}

// Any client may call the method; the running copy takes a launch only from this program.
TEST_F(CopieUniqueDbusTest, LaCopieEnCoursNePrendUnLancementQueDeCeProgramme) {
    std::vector<std::string> refus;
    // The log callback writes to `refus`, which is declared first and therefore outlives the copy.
    plateforme::CopieUniqueDbus copie({},
                                      [&](const std::string& ligne) { refus.push_back(ligne); });
    ASSERT_EQ(copie.prendre({"p"}, "/"), true);
    installer(copie);

    // `--appeler` skips the guard on the calling side, so the refusal has to come from the copy
    // running here.
    const auto autre = lancer_aide(
        {QStringLiteral("--appeler"), QStringLiteral("tel:+33899123456")}, dossier_.path(),
        QProcessEnvironment::systemEnvironment(), Aide::autre_programme);
    EXPECT_EQ(autre.texte, QStringLiteral("rejete org.freedesktop.DBus.Error.AccessDenied"));
    ASSERT_TRUE(essais::attendre_que([&] { return !refus.empty(); }));
    // Compares the whole list, so one refused call must give exactly one log line.
    EXPECT_EQ(
        refus,
        std::vector<std::string>{
            "lancement transmis refusé : le programme " +
            QFileInfo(QStringLiteral(AIDE_AUTRE_PROGRAMME)).canonicalFilePath().toStdString()});
    // Leaves time for a launch that was refused to the caller but delivered all the same.
    essais::attendre_que([] { return false; }, 200);
    EXPECT_TRUE(recus_.empty());

    // The same call from this program goes through.
    const auto meme =
        lancer_aide({QStringLiteral("--appeler"), QStringLiteral("tel:123")}, dossier_.path());
    EXPECT_EQ(meme.texte, QStringLiteral("transmis"));
    ASSERT_TRUE(essais::attendre_que([&] { return !recus_.empty(); }));
    // The helper sends its whole command line: program path at 0, "--appeler" at 1, the number at
    // 2.
    EXPECT_EQ(recus_.at(0).first.at(2), "tel:123");
    EXPECT_EQ(refus.size(), 1u);
}

TEST_F(CopieUniqueDbusTest, SansBusDeSessionUneErreur) {
    auto environnement = QProcessEnvironment::systemEnvironment();
    // Changes the helper's environment alone; this process stays on the private bus. The socket
    // path lies in the new, empty folder, so nothing answers there.
    environnement.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                         QStringLiteral("unix:path=") +
                             dossier_.filePath(QStringLiteral("absent")));
    const auto sortie = lancer_aide({}, dossier_.path(), environnement);
    // 2 and not 3: a missing bus is an error, not a name held by another program.
    EXPECT_EQ(sortie.code, 2);
    EXPECT_TRUE(sortie.texte.startsWith(QStringLiteral("erreur : bus de session indisponible")))
        << sortie.texte.toStdString();
}

TEST_F(CopieUniqueDbusTest, InterfaceServieConformeALaDescription) {
    plateforme::CopieUniqueDbus copie;
    ASSERT_EQ(copie.prendre({"p"}, "/"), true);
    auto client = essais::connexion(QStringLiteral("client-copie"));
    // Spelled out on purpose: other programs find the copy by these strings, so changing the
    // constants has to fail here.
    EXPECT_EQ(plateforme::CopieUniqueDbus::nom_service(), QStringLiteral("fr.telephone.bureau"));
    EXPECT_EQ(plateforme::CopieUniqueDbus::chemin_objet(), QStringLiteral("/fr/telephone/bureau"));
    // The copy that answers lives in this very thread, so a plain blocking call would wait for
    // itself. The reply carries the XML document as its first argument.
    const auto reponse = essais::appeler(client, plateforme::CopieUniqueDbus::nom_service(),
                                         plateforme::CopieUniqueDbus::chemin_objet(),
                                         QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                         QStringLiteral("Introspect"));
    const QString interface = QStringLiteral("fr.telephone.bureau.InstanceUnique");
    // The description is read from the source tree and named after the interface, so renaming one
    // requires renaming the other.
    QFile description(QStringLiteral(SOURCES_DIR "/plateforme/linux/bus/") + interface +
                      QStringLiteral(".xml"));
    ASSERT_TRUE(description.open(QIODevice::ReadOnly));
    const auto decrites =
        essais::membres_interface(QString::fromUtf8(description.readAll()), interface);
    // An interface that is not found gives an empty text on either side, and two empty texts would
    // compare equal below.
    EXPECT_FALSE(decrites.isEmpty());
    EXPECT_EQ(
        essais::membres_interface(reponse.arguments().value(0).toString(), interface).toStdString(),
        decrites.toStdString());
}

} // namespace
