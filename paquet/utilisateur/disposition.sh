# shellcheck shell=sh disable=SC2034 # read by the scripts that source this file
# A per-user installation's layout, said once. installer.sh and desinstaller.sh source it from
# the release's folder, scripts/publier.sh from here; the build writes the program's own table
# from it (plateforme/linux/mise_a_jour/disposition_installation.h.in), and the test harness
# reads it. One name='value' a line, nothing else but comments.
#   $XDG_DATA_HOME/<dossier_racine>/<dossier_versions>/<version>/  one whole version
#   $XDG_DATA_HOME/<dossier_racine>/<lien_courante>                link to the version in use
#   $XDG_DATA_HOME/<dossier_racine>/<fichier_version_ecartee>      a newer version rolled back
dossier_racine='telephone-bureau'
dossier_versions='versions'
lien_courante='courante'
fichier_version_ecartee='version-ecartee'
# In each version's folder, as in the release's archive:
chemin_programme='bin/telephone-bureau'
chemin_bascule='libexec/telephone-bureau-bascule'
# identifiant='<desktop id>' and version='<version>', one a line
fichier_version='version'
script_installation='installer.sh'
script_desinstallation='desinstaller.sh'
