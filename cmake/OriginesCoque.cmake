# The bridge's origins, read from their one home, logique/pont/origines_coque.h, for what the
# build writes them into: the local pages' security policies and the injected scripts.
# Sets ORIGINE_IPC and ORIGINE_CLICS in the caller's scope.
function(lire_origines_coque entete)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entete})
  foreach(nom ipc clics)
    file(STRINGS ${entete} ligne
         REGEX "^inline constexpr std::string_view origine_${nom} = \"[^\"]+\";$")
    # The line's ";" reads as an escaped list separator: the value is taken between its quotes.
    string(REGEX MATCH "\"([^\"]+)\"" valeur "${ligne}")
    set(valeur "${CMAKE_MATCH_1}")
    list(LENGTH ligne lignes)
    if(NOT lignes EQUAL 1 OR NOT valeur MATCHES "^[a-z][a-z0-9+.-]*://[a-z0-9.-]+$")
      message(FATAL_ERROR "${entete}: no single line origine_${nom} = \"scheme://host\";")
    endif()
    string(TOUPPER ${nom} nom_variable)
    set(ORIGINE_${nom_variable} ${valeur} PARENT_SCOPE)
  endforeach()
endfunction()
