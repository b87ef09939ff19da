"""Test certificate authority and server certificates, made with openssl.

Kinds of server certificate, by name:
  valide       signed by the test CA for every name of NOMS except "ailleurs.exemple.test"
  expire       signed by the test CA for the same names, valid in January 2020 only
  mauvais_hote signed by the test CA for "ailleurs.exemple.test" only
  autosigne    self-signed for the same names as "valide" (not from any trusted CA)
"""

import dataclasses
import datetime
import pathlib
import subprocess

# Names of the test network and their loopback addresses (written into the hosts file).
NOMS = {
    "portail.exemple.test": "127.0.0.2",
    "autre.exemple.test": "127.0.0.3",
    "connexion.exemple.test": "127.0.0.4",
    "ailleurs.exemple.test": "127.0.0.5",
    # The update server that the test build of the program asks for new versions.
    "maj.exemple.test": "127.0.0.6",
    # The operator's SIP server (Kamailio, SIP over secure WebSocket).
    "sip.exemple.test": "127.0.0.7",
    # Another site: the names above share one registrable domain (exemple.test), so the engine
    # puts their frames in one process even under strict site isolation; this one it does not.
    "cadre.tiers.test": "127.0.0.8",
}
NOMS_VALIDES = [n for n in NOMS if n != "ailleurs.exemple.test"]

_CONFIG_CA = """\
[ ca ]
default_ca = ca_test
[ ca_test ]
dir = {dossier}
database = $dir/index.txt
new_certs_dir = $dir/emis
serial = $dir/serie
default_md = sha256
policy = politique
unique_subject = no
copy_extensions = none
[ politique ]
commonName = supplied
[ serveur ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = @noms
[ noms ]
{noms}
"""


@dataclasses.dataclass
class Certificat:
    certificat: pathlib.Path  # PEM, the server certificate followed by nothing else
    cle: pathlib.Path


@dataclasses.dataclass
class Certificats:
    ca: pathlib.Path  # PEM of the test CA
    serveurs: dict  # kind -> Certificat


def _openssl(*arguments, dossier):
    resultat = subprocess.run(["openssl", *arguments], cwd=dossier, capture_output=True, text=True)
    if resultat.returncode != 0:
        raise RuntimeError(f"openssl {' '.join(arguments)} : {resultat.stderr.strip()}")


def _date(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def creer_certificats(dossier):
    dossier = pathlib.Path(dossier)
    dossier.mkdir(parents=True, exist_ok=True)
    courbe = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *courbe, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
             "-subj", "/O=Telephone tests/CN=Autorite de test", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             dossier=dossier)
    maintenant = datetime.datetime.now(datetime.timezone.utc)
    hier, dans_un_mois = maintenant - datetime.timedelta(days=1), maintenant + datetime.timedelta(days=30)
    genres = {
        "valide": (NOMS_VALIDES, hier, dans_un_mois),
        "expire": (NOMS_VALIDES, datetime.datetime(2020, 1, 1), datetime.datetime(2020, 1, 31)),
        "mauvais_hote": (["ailleurs.exemple.test"], hier, dans_un_mois),
    }
    serveurs = {}
    for genre, (noms, debut, fin) in genres.items():
        sous = dossier / genre
        (sous / "emis").mkdir(parents=True, exist_ok=True)
        (sous / "index.txt").write_text("")
        (sous / "serie").write_text("1000\n")
        liste = "\n".join(f"DNS.{i} = {n}" for i, n in enumerate(noms, 1))
        (sous / "ca.cnf").write_text(_CONFIG_CA.format(dossier=sous, noms=liste))
        _openssl("req", "-new", *courbe, "-keyout", "cle.pem", "-out", "demande.csr",
                 "-subj", f"/CN={noms[0]}", dossier=sous)
        _openssl("ca", "-batch", "-notext", "-config", "ca.cnf", "-extensions", "serveur",
                 "-cert", str(dossier / "ca.pem"), "-keyfile", str(dossier / "ca.key"),
                 "-startdate", _date(debut), "-enddate", _date(fin),
                 "-in", "demande.csr", "-out", "certificat.pem", dossier=sous)
        serveurs[genre] = Certificat(sous / "certificat.pem", sous / "cle.pem")
    sous = dossier / "autosigne"
    sous.mkdir(exist_ok=True)
    _openssl("req", "-x509", *courbe, "-keyout", "cle.pem", "-out", "certificat.pem", "-days", "30",
             "-subj", f"/CN={NOMS_VALIDES[0]}", "-addext",
             "subjectAltName=" + ",".join(f"DNS:{n}" for n in NOMS_VALIDES), dossier=sous)
    serveurs["autosigne"] = Certificat(sous / "certificat.pem", sous / "cle.pem")
    return Certificats(dossier / "ca.pem", serveurs)


def creer_base_nss(dossier, ca):
    """An NSS database (the engine's trust store under $HOME/.pki/nssdb) trusting the test CA."""
    dossier = pathlib.Path(dossier)
    dossier.mkdir(parents=True, exist_ok=True)
    for arguments in (["-N", "--empty-password"], ["-A", "-t", "C,,", "-n", "test", "-i", str(ca)]):
        resultat = subprocess.run(["certutil", "-d", f"sql:{dossier}", *arguments],
                                  capture_output=True, text=True)
        if resultat.returncode != 0:
            raise RuntimeError(f"certutil {' '.join(arguments)} : {resultat.stderr.strip()}")
