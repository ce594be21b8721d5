# Writes the commit of the source tree into a header, only when it changed (the build then
# recompiles nothing for an unchanged commit). Run at each build: -DSOURCE=<tree> -DSORTIE=<header>.
execute_process(COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0 OR commit STREQUAL "")
  set(commit "inconnu")
endif()
set(texte "// Written by the build (cmake/CommitPonteral.cmake).\n#pragma once\n#define KV_COMMIT_PONTERAL \"commit ${commit}\"\n")
set(ancien "")
if(EXISTS "${SORTIE}")
  file(READ "${SORTIE}" ancien)
endif()
if(NOT ancien STREQUAL texte)
  file(WRITE "${SORTIE}" "${texte}")
endif()
