"""The private mount and network namespaces the tests run in, and what the harness sets up there.

Inside them (tests/e2e/lancer.sh enters them with unshare) the harness may bind-mount over
/etc/hosts and /etc/ssl/certs and add loopback addresses without touching the machine."""

import os
import pathlib
import shutil
import socket
import subprocess

from .certificats import NOMS


class EspaceRefuse(RuntimeError):
    pass


def _ancetres():
    pid = os.getppid()
    while pid > 1:
        yield pid
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            return
        pid = int(stat.rsplit(")", 1)[1].split()[1])
    yield 1


def _espace_de(pid, espace):
    try:
        return os.readlink(f"/proc/{pid}/ns/{espace}")
    except OSError:
        return None


def verifier_espace_prive():
    """Refuses to go on unless running as root in mount and network namespaces of our own: some
    ancestor process (the caller of unshare) must be outside them, the network must hold only the
    loopback, and mounts made here must not propagate back to the machine."""
    if os.geteuid() != 0:
        raise EspaceRefuse("les tests de bout en bout tournent en root (lancez tests/e2e/lancer.sh)")
    conseil = ("ces tests montent leurs propres /etc/hosts et certificats ; lancez-les par "
               "tests/e2e/lancer.sh (unshare --mount --net)")
    for espace in ("mnt", "net"):
        a_nous = _espace_de("self", espace)
        if not any(e not in (None, a_nous) for e in (_espace_de(p, espace) for p in _ancetres())):
            raise EspaceRefuse(f"no private {espace} namespace: {conseil}")
    for ligne in pathlib.Path("/proc/self/mountinfo").read_text().splitlines():
        champs = ligne.split(" - ")[0].split()
        if champs[4] == "/" and any(c.startswith("shared:") for c in champs[6:]):
            raise EspaceRefuse(f"the root is a shared mount: mounts would leak; {conseil}")
    interfaces = sorted(nom for _, nom in socket.if_nameindex())
    if interfaces != ["lo"]:
        raise EspaceRefuse(f"the private network must have only lo, it has {interfaces}")


def _lancer(*commande):
    resultat = subprocess.run(commande, capture_output=True, text=True)
    if resultat.returncode != 0:
        raise RuntimeError(f"{' '.join(commande)} : {resultat.stderr.strip()}")


def monter_reseau(dossier, ca):
    """Loopback up with the test addresses, the hosts file and the CA store of the test network."""
    dossier = pathlib.Path(dossier)
    dossier.mkdir(parents=True, exist_ok=True)
    _lancer("ip", "link", "set", "lo", "up")
    existantes = subprocess.run(["ip", "-o", "addr", "show", "dev", "lo"], capture_output=True,
                                text=True).stdout
    for adresse in NOMS.values():
        if f" {adresse}/" not in existantes:
            _lancer("ip", "addr", "add", f"{adresse}/8", "dev", "lo")

    hosts = dossier / "hosts"
    hosts.write_text("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n"
                     + "".join(f"{adresse}\t{nom}\n" for nom, adresse in NOMS.items()))
    _lancer("mount", "--bind", str(hosts), "/etc/hosts")

    # OpenSSL (Qt's network stack, Python) looks CAs up both in the bundle file and by subject
    # hash in the folder: a copy of the folder with the test CA added covers both ways.
    certs = dossier / "certs"
    shutil.copytree("/etc/ssl/certs", certs, symlinks=True)
    shutil.copy(ca, certs / "telephone-test-ca.pem")
    empreinte = subprocess.run(["openssl", "x509", "-noout", "-subject_hash", "-in", str(ca)],
                               capture_output=True, text=True, check=True).stdout.strip()
    indice = 0
    while (certs / f"{empreinte}.{indice}").exists():
        indice += 1
    (certs / f"{empreinte}.{indice}").symlink_to("telephone-test-ca.pem")
    paquet = certs / "ca-certificates.crt"
    contenu = paquet.read_bytes() if paquet.exists() else b""
    paquet.unlink(missing_ok=True)
    paquet.write_bytes(contenu + b"\n" + pathlib.Path(ca).read_bytes())
    _lancer("mount", "--bind", str(certs), "/etc/ssl/certs")


# WebRTC in the test network. The engine leaves loopback interfaces and addresses out of ICE, and
# until the page's microphone permission is known to it (Qt WebEngine 6.4 never tells it), it
# offers one host candidate only: the address of the default route, under an mDNS name. A veth
# pair carrying a documentation address (RFC 5737), with the default route on it, gives it that
# address; traffic to a local address still never leaves the namespace.
INTERFACE_APPELS, ADRESSE_APPELS = "appels0", "192.0.2.1"


def ouvrir_interface_appels():
    """Adds the calls' interface and default route (fermer_interface_appels removes them)."""
    fermer_interface_appels()  # what an interrupted run may have left in this namespace
    _lancer("ip", "link", "add", INTERFACE_APPELS, "type", "veth", "peer", "name", "appels1")
    try:
        _lancer("ip", "addr", "add", f"{ADRESSE_APPELS}/32", "dev", INTERFACE_APPELS)
        for nom in (INTERFACE_APPELS, "appels1"):
            _lancer("ip", "link", "set", nom, "up")
        _lancer("ip", "route", "add", "default", "dev", INTERFACE_APPELS)
    except RuntimeError:
        fermer_interface_appels()
        raise


def fermer_interface_appels():
    """Removes the veth pair, its address and the default route through it."""
    subprocess.run(["ip", "link", "del", INTERFACE_APPELS], capture_output=True)
