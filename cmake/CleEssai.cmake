# A Minisign key made for this build tree only, so that tests can sign update packages that a
# test build of the program accepts. Its secret half never leaves the build folder.
set(TELEPHONE_CLE_ESSAI_DIR "${CMAKE_BINARY_DIR}/essai-maj")
set(TELEPHONE_CLE_ESSAI_SECRETE "${TELEPHONE_CLE_ESSAI_DIR}/cle.sec")
set(TELEPHONE_CLE_ESSAI_PUBLIQUE "${TELEPHONE_CLE_ESSAI_DIR}/cle.pub")
if(NOT EXISTS "${TELEPHONE_CLE_ESSAI_PUBLIQUE}")
  file(MAKE_DIRECTORY "${TELEPHONE_CLE_ESSAI_DIR}")
  execute_process(
    COMMAND minisign -G -W -f -p "${TELEPHONE_CLE_ESSAI_PUBLIQUE}" -s "${TELEPHONE_CLE_ESSAI_SECRETE}"
    RESULT_VARIABLE resultat OUTPUT_QUIET ERROR_QUIET)
  if(NOT resultat EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test update key")
  endif()
endif()
execute_process(COMMAND base64 -w0 "${TELEPHONE_CLE_ESSAI_PUBLIQUE}"
                OUTPUT_VARIABLE cle_essai_base64 OUTPUT_STRIP_TRAILING_WHITESPACE)
# The test update server the end-to-end harness serves, and the key above.
ajouter_source_maj(source_maj_essai "https://maj.exemple.test" "${cle_essai_base64}")
