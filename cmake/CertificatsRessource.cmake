# The console's resource certificates: a PFX (key and self-signed certificate, for
# encipherment) made once per build tree with openssl, compiled into console_administration
# as the Qt resource ":/certificats/C<40 hexadecimal digits of its SHA-1 thumbprint>".
# Its password is the build's value below; the console's setting may replace it.
set(KV_MOT_DE_PASSE_PFX_RESSOURCE "Kovalin-Pfx-Ressource-2026" CACHE STRING
    "Password of the PFX files compiled into the console (its setting's default)")

function(kv_certificats_ressource target)
  find_program(KV_OPENSSL openssl REQUIRED)
  set(dossier ${CMAKE_CURRENT_BINARY_DIR}/certificats_ressource)
  file(MAKE_DIRECTORY ${dossier})
  if(NOT EXISTS ${dossier}/empreinte.txt OR NOT EXISTS ${dossier}/ressource.pfx)
    execute_process(COMMAND ${KV_OPENSSL} req -x509 -newkey rsa:2048 -nodes -keyout ${dossier}/cle.pem
                            -out ${dossier}/certificat.pem -days 7300 -subj "/CN=Consoral - certificat de ressource"
                            -addext "keyUsage=keyEncipherment,dataEncipherment"
                    RESULT_VARIABLE r OUTPUT_QUIET ERROR_QUIET)
    if(r)
      message(FATAL_ERROR "openssl: the resource certificate could not be made")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env KV_MDP_PFX=${KV_MOT_DE_PASSE_PFX_RESSOURCE}
                            ${KV_OPENSSL} pkcs12 -export -inkey ${dossier}/cle.pem -in ${dossier}/certificat.pem
                            -out ${dossier}/ressource.pfx -passout env:KV_MDP_PFX
                    RESULT_VARIABLE r OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${KV_OPENSSL} x509 -in ${dossier}/certificat.pem -noout -fingerprint -sha1
                    OUTPUT_VARIABLE empreinte RESULT_VARIABLE r2)
    if(r OR r2)
      message(FATAL_ERROR "openssl: the resource PFX could not be made")
    endif()
    string(REGEX REPLACE ".*=" "" empreinte "${empreinte}")
    string(REPLACE ":" "" empreinte "${empreinte}")
    string(STRIP "${empreinte}" empreinte)
    string(TOUPPER "${empreinte}" empreinte)
    file(WRITE ${dossier}/empreinte.txt "${empreinte}")
    file(REMOVE ${dossier}/cle.pem)
  endif()
  file(READ ${dossier}/empreinte.txt empreinte)
  file(WRITE ${dossier}/certificats_ressource.qrc.tmp
       "<RCC><qresource prefix=\"/certificats\"><file alias=\"C${empreinte}\">ressource.pfx</file></qresource></RCC>\n")
  configure_file(${dossier}/certificats_ressource.qrc.tmp ${dossier}/certificats_ressource.qrc COPYONLY)
  file(WRITE ${dossier}/CertificatsRessourceConstruction.h.tmp
       "#pragma once\n"
       "inline constexpr const char* EMPREINTE_CERTIFICAT_RESSOURCE_AUTOTEST = \"${empreinte}\";\n"
       "inline constexpr const char* MOT_DE_PASSE_PFX_RESSOURCE_CONSTRUCTION = \"${KV_MOT_DE_PASSE_PFX_RESSOURCE}\";\n")
  configure_file(${dossier}/CertificatsRessourceConstruction.h.tmp ${dossier}/CertificatsRessourceConstruction.h COPYONLY)
  target_sources(${target} PRIVATE ${dossier}/certificats_ressource.qrc)
  set_target_properties(${target} PROPERTIES AUTORCC ON)
  target_include_directories(${target} PRIVATE ${dossier})
endfunction()
