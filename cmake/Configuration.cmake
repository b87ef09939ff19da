# Fixed configuration compiled into the program. Every value comes from a cache variable so that a
# test build can point the update source at a local server and a test key.
set(TELEPHONE_IDENTIFIANT "fr.telephone.bureau" CACHE STRING
    "Application identifier (reverse-domain name whose last label is \"bureau\")")
set(TELEPHONE_NOM_PRODUIT "Téléphone" CACHE STRING "Product name")
set(TELEPHONE_MAJ_SERVEUR "https://maj.telephone.fr" CACHE STRING
    "Update server (scheme and host); the manifest lies at /bureau/latest.json on it")
set(TELEPHONE_SITE "https://telephone.fr" CACHE STRING "The product's web site")
# Placeholder key until packages are signed; its secret half does not exist.
set(TELEPHONE_MAJ_CLE_PUBLIQUE
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDAwMDAwMDAwMDAwMDAwMApSV1FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQ=="
    CACHE STRING "Minisign public key file, Base64 of its two lines")

if(NOT TELEPHONE_IDENTIFIANT MATCHES "^[a-z][a-z0-9]*(\\.[a-z][a-z0-9-]*)+\\.bureau$")
  message(FATAL_ERROR "TELEPHONE_IDENTIFIANT must be a reverse-domain name ending in .bureau")
endif()

# The publisher, as AppStream names it: the application identifier without its last label.
string(REGEX REPLACE "\\.bureau$" "" TELEPHONE_ID_EDITEUR "${TELEPHONE_IDENTIFIANT}")

string(TOLOWER "linux-${CMAKE_SYSTEM_PROCESSOR}" TELEPHONE_PLATEFORME_PAQUET)
# The .deb's name (paquet/CMakeLists.txt), which the program also reads dpkg's records under.
set(TELEPHONE_PAQUET telephone-bureau)

set(TELEPHONE_GENERE "${CMAKE_BINARY_DIR}/genere")
configure_file(${CMAKE_SOURCE_DIR}/config/configuration.h.in
               ${TELEPHONE_GENERE}/telephone/configuration.h @ONLY)
add_library(configuration INTERFACE)
target_include_directories(configuration INTERFACE ${TELEPHONE_GENERE})

# The update source: one object library per set of values (see configuration_maj.cpp.in).
function(ajouter_source_maj cible serveur cle)
  set(TELEPHONE_MAJ_SERVEUR_VALEUR "${serveur}")
  set(TELEPHONE_MAJ_CLE_VALEUR "${cle}")
  configure_file(${CMAKE_SOURCE_DIR}/config/configuration_maj.cpp.in
                 ${TELEPHONE_GENERE}/${cible}.cpp @ONLY)
  add_library(${cible} OBJECT ${TELEPHONE_GENERE}/${cible}.cpp)
  target_link_libraries(${cible} PRIVATE configuration)
endfunction()
ajouter_source_maj(source_maj "${TELEPHONE_MAJ_SERVEUR}" "${TELEPHONE_MAJ_CLE_PUBLIQUE}")
