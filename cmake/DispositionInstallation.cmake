# A per-user installation's layout, read from its one home, paquet/utilisateur/disposition.sh
# (name='value' lines, which the install scripts source): sets DISPOSITION_<NAME> for each, and
# DISPOSITION_DOSSIER_PROGRAMME, the folder of chemin_programme.
function(lire_disposition_installation fichier)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fichier})
  file(STRINGS ${fichier} lignes REGEX "^[a-z_]+=")
  foreach(ligne IN LISTS lignes)
    if(NOT ligne MATCHES "^([a-z_]+)='([A-Za-z0-9._/-]+)'$")
      message(FATAL_ERROR "${fichier}: not a name='value' line: ${ligne}")
    endif()
    string(TOUPPER ${CMAKE_MATCH_1} nom)
    set(DISPOSITION_${nom} ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(DISPOSITION_${nom} ${CMAKE_MATCH_2})
  endforeach()
  foreach(nom DOSSIER_VERSIONS LIEN_COURANTE FICHIER_VERSION_ECARTEE CHEMIN_PROGRAMME
              CHEMIN_BASCULE FICHIER_VERSION SCRIPT_INSTALLATION)
    if(NOT DEFINED DISPOSITION_${nom})
      string(TOLOWER ${nom} nom)
      message(FATAL_ERROR "${fichier}: no ${nom}=")
    endif()
  endforeach()
  get_filename_component(dossier ${DISPOSITION_CHEMIN_PROGRAMME} DIRECTORY)
  set(DISPOSITION_DOSSIER_PROGRAMME ${dossier} PARENT_SCOPE)
endfunction()
