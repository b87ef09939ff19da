"""The screen a module's programs run on, chosen test by test: the session's X11 screen (Xvfb
and openbox) unless a test is marked SUR_LES_DEUX_ECRANS, which runs it there and on Wayland
(sway, harnais/wayland.py) as well. A module imports both fixtures; pytest then runs its tests
grouped by screen, so that sway starts at most once for the module."""

import pytest

from harnais.wayland import EcranWayland

# The parameter goes to a fixture of its own: given to `ecran` itself, it would reach the
# session's `ecran` too, which pytest would then start again for each screen.
SUR_LES_DEUX_ECRANS = pytest.mark.parametrize("genre_ecran", ["x11", "sway"], indirect=True)


@pytest.fixture(scope="module")
def genre_ecran(request):
    return getattr(request, "param", "x11")


@pytest.fixture(scope="module")
def ecran(genre_ecran, ecran, tmp_path_factory):
    if genre_ecran == "x11":
        yield ecran
        return
    sway = EcranWayland(tmp_path_factory.mktemp("sway"))
    yield sway
    sway.arreter()


@pytest.fixture
def zone_de_sway(request, genre_ecran):
    """On sway, the notification area its bar (swaybar) shows, as a sway session has: the test's
    panel, present from the start. sway has no minimised state, so a program started minimised
    on a desktop without that area stays in front there. None on X11."""
    return request.getfixturevalue("panneau") if genre_ecran == "sway" else None
