# Build helpers shared by every folder.
#
# Each folder is one static library (shared with KV_PARTAGE). Units declare their classes and
# meta-information from static initialisers, so programs and tests link our
# libraries whole: the linker must not drop a unit nobody names. A shared library is
# loaded whole, initialisers included.

set(KV_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12's flow analysis reports false overlaps, overflows and out-of-bounds reads inside
# the standard library's string code once it inlines it (-O2 and above). They stay warnings
# there; every other warning still stops the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KV_WARNINGS
       $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-error=restrict;-Wno-error=stringop-overflow;-Wno-error=stringop-overread;-Wno-error=array-bounds>)
endif()

# GCC 12 miscompiles some guessed calls through a virtual thunk (our interfaces are virtual
# bases): with the thunk and its target inlined at the call, the call kept the thunk's
# arguments but became a memcpy of them (the about box's banner name, -O2 and -O3; whether it
# happens depends on what else the unit inlines). No guessed devirtualization, then.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-devirtualize-speculatively)
endif()

# GCC collects its own heap each time it has doubled past 128 MB at most: in our units that
# passes over the same live trees again and again, a tenth of a unit's time (a test unit: 4.5 of
# 34 s). Collecting first past a larger heap gives the same object files for less time and more
# memory per compile, so the threshold is what this machine's memory allows for as many compiles
# as Ninja runs at once (one per core and two more), halved for the other processes, between
# GCC's own 128 MB and 1 GB. -pipe hands the assembly over without a temporary file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  cmake_host_system_information(RESULT kv_memoire_mo QUERY TOTAL_PHYSICAL_MEMORY)
  cmake_host_system_information(RESULT kv_coeurs QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR kv_tas_ko "${kv_memoire_mo} * 1024 / (${kv_coeurs} + 2) / 2")
  if(kv_tas_ko GREATER 1048576)
    set(kv_tas_ko 1048576)
  endif()
  if(kv_tas_ko GREATER 131072)
    add_compile_options(--param=ggc-min-heapsize=${kv_tas_ko})
  endif()
  add_compile_options(-pipe)
endif()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KV_TSAN)
  if(KV_SANITIZE)
    message(FATAL_ERROR "KV_TSAN and KV_SANITIZE cannot be combined")
  endif()
  # GCC cannot instrument a fence (platform/core uses one) and says so: not an error here.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# Sixteen sources to a unit: the compiler's time in a unit goes mostly to the shared headers,
# read and instantiated once per unit. A source's unnamed-namespace names must then differ from
# those of the fifteen around it; lower this when a merge brings a clash that cannot wait.
set(KV_UNITE_LOT 16 CACHE STRING "Sources per unity unit of a library (0: the whole folder)")

# The relay's path for each message (its reactor, the transport, the peers, the core and the
# relay itself) keeps the Release type's -O3, which its benchmarks measure, and so do the test
# peers of tools/ (the load driver measures the simulated main server's echo thread); the other
# libraries (the console's, the tables, the HTTP and security layers) compile at -O2, which spends
# less time in code generation.
set(KV_DOSSIERS_O3 "platform/core;framework/core;framework/transport;framework/peers;relay;tools"
    CACHE STRING "Folders (and their subfolders) whose libraries keep -O3 in Release; the others take -O2")

# kv_library(<target> <sources...>)
function(kv_library target)
  if(KV_PARTAGE)
    add_library(${target} SHARED ${ARGN})
  else()
    add_library(${target} STATIC ${ARGN})
  endif()
  target_compile_options(${target} PRIVATE ${KV_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  file(RELATIVE_PATH dossier ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(chaud OFF)
  foreach(d ${KV_DOSSIERS_O3})
    if(dossier STREQUAL d OR dossier MATCHES "^${d}/")
      set(chaud ON)
    endif()
  endforeach()
  if(chaud)
    set_target_properties(${target} PROPERTIES KV_OPTIMISATION O3)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2>)
    set_target_properties(${target} PROPERTIES KV_OPTIMISATION O2)
  endif()
  if(KV_UNITE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITE_LOT})
    # A type of a source's unnamed namespace is no longer the unit's main file's.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KV_AVEC_PCH)
    set_property(GLOBAL APPEND PROPERTY KV_PCH_BIBLIOTHEQUES ${target})
    _kv_pch_prevoir()
  endif()
endfunction()

# kv_sans_optimisation(<library>): a library of glue that nothing measures (the gallery's pages,
# calls into the console's libraries that keep their own level) compiles unoptimised in Release,
# as the test sources do.
function(kv_sans_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  set_target_properties(${target} PROPERTIES KV_OPTIMISATION O0)
endfunction()

# kv_pch_programmes(): the programs this folder declares with add_executable (at the Release
# type's -O3) reuse the libraries' precompiled headers.
function(kv_pch_programmes)
  if(NOT KV_AVEC_PCH)
    return()
  endif()
  get_property(cibles DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(cible ${cibles})
    get_target_property(sorte ${cible} TYPE)
    if(sorte STREQUAL "EXECUTABLE")
      set_target_properties(${cible} PROPERTIES KV_OPTIMISATION O3)
      set_property(GLOBAL APPEND PROPERTY KV_PCH_BIBLIOTHEQUES ${cible})
    endif()
  endforeach()
  _kv_pch_prevoir()
endfunction()

# Gives the precompiled headers out once every folder has linked its targets: only then is it
# known which use Qt.
macro(_kv_pch_prevoir)
  get_property(prevu GLOBAL PROPERTY KV_PCH_PREVU)
  if(NOT prevu)
    set_property(GLOBAL PROPERTY KV_PCH_PREVU ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_pch_attribuer)
  endif()
endmacro()

# kv_link(<target> <PUBLIC|PRIVATE> <our libraries...>): links our libraries whole.
function(kv_link target scope)
  foreach(lib ${ARGN})
    if(KV_PARTAGE)
      target_link_libraries(${target} ${scope} ${lib})
    else()
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endif()
  endforeach()
endfunction()

# kv_test(<ctest name> <target> SOURCES <files...> LIBS <our libraries...> [DEPS <other libs>]
#         [HORS_UNITE <sources of this folder compiled on their own>])
# The PAC evaluator (framework/http) is looked for beside the program that runs it only: a
# program of the build other than the relay gets a copy beside it.
function(kv_evaluateur_pac_a_cote target)
  add_dependencies(${target} evaluateur_pac)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:evaluateur_pac> $<TARGET_FILE_DIR:${target}>/
                     VERBATIM)
endfunction()

function(kv_test name target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPS;HORS_UNITE" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_compile_options(${target} PRIVATE ${KV_WARNINGS})
  kv_link(${target} PRIVATE ${T_LIBS})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${T_DEPS})
  if(KV_UNITE)
    # Test sources share their heavy headers (the test framework, the tables, the
    # transport): the compiler's time goes to reading them and instantiating their
    # templates, once a unit, so a folder's sources go 32 to a unit (most folders in one).
    # A source whose helpers clash with a neighbour's (same names in unnamed namespaces)
    # keeps its helpers in a namespace of its own; one that cannot is named under
    # HORS_UNITE in its folder's list.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    foreach(source ${T_HORS_UNITE})
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  # In Release the libraries under test keep their -O3 (-O2); the test sources themselves
  # compile unoptimised: their code is glue around the libraries' calls, and a test unit's
  # time at -O1 went two thirds to optimising and generating that glue (-O0: a third less
  # for the same checks).
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
  if(KV_AVEC_PCH)
    set_property(GLOBAL APPEND PROPERTY KV_PCH_ESSAIS ${target})
    _kv_pch_prevoir()
  endif()
  add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
  set_property(GLOBAL APPEND PROPERTY KV_EXECUTABLES_TEST ${target})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# Precompiled headers (KV_PCH; on with KV_UNITE), for the test programs and for our libraries.
# A few headers serve them all, each compiled once by a target of its own with its users'
# options and reused by every target whose options match it: the test programs without Qt and
# those with Qt's widgets (whose definitions and -fPIC the first lacks), compiled unoptimised,
# and the libraries without Qt and with its widgets, each at its libraries' level (-O3, -O2, or
# none for kv_sans_optimisation's); a library with Qt but not its widgets has none. Only
# headers from outside the project go in, the ones most units read: the standard library,
# pugixml, the system's calls and Qt's widgets, and the test framework for the tests; a header
# of ours there would be compiled into targets that do not link its library, and rebuild
# everything when it changes. A target's own definitions (paths of the programs it starts, Qt
# Test's folders) do not matter as none of these headers reads them; were one to, the compiler
# would refuse the precompiled header (-Winvalid-pch, an error under -Werror), never use it
# silently. A source that forgets an include these headers bring fails the compile-alone
# check and the default build (no units, no precompiled headers).
set(KV_PCH_ENTETES
    <gtest/gtest.h>
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <iostream> <list> <map>
    <memory> <mutex> <optional> <random> <set> <sstream> <stdexcept> <string> <string_view>
    <thread> <unordered_map> <unordered_set> <variant> <vector>
    <arpa/inet.h> <fcntl.h> <netinet/in.h> <signal.h> <sys/socket.h> <sys/stat.h> <sys/wait.h>
    <unistd.h>
    <pugixml.hpp>)
# Not QtTest: its header reads the program's own QT_TESTCASE_BUILDDIR.
set(KV_PCH_ENTETES_QT
    <QApplication> <QCheckBox> <QColor> <QComboBox> <QEvent> <QFont> <QFontMetrics> <QImage>
    <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QString>
    <QTimer> <QWheelEvent> <QWidget>)
# The libraries' (no <iostream>: its initialiser would go into every unit).
set(KV_PCH_ENTETES_BIBLIOTHEQUES
    <algorithm> <array> <atomic> <charconv> <chrono> <cerrno> <cmath> <cstdint> <cstdio>
    <cstdlib> <cstring> <exception> <filesystem> <fstream> <functional> <map> <memory> <mutex>
    <optional> <set> <span> <string> <string_view> <thread> <unordered_map> <utility> <vector>
    <arpa/inet.h> <fcntl.h> <netinet/in.h> <sys/socket.h> <sys/stat.h> <unistd.h>
    <pugixml.hpp>)
set(KV_PCH_ENTETES_BIBLIOTHEQUES_QT ${KV_PCH_ENTETES_QT} <QPointer> <QVBoxLayout>)

# kv_pch_attribuer(): gives each test program and library its precompiled header (deferred to
# the end of the configuration).
function(kv_pch_attribuer)
  foreach(sorte ESSAIS BIBLIOTHEQUES)
    get_property(cibles GLOBAL PROPERTY KV_PCH_${sorte})
    foreach(cible ${cibles})
      _kv_utilise_qt(${cible} qt)
      if(qt STREQUAL "CORE" AND sorte STREQUAL "BIBLIOTHEQUES")
        # Qt without its widgets: too few such libraries to pay for a header of their own.
        continue()
      endif()
      string(TOLOWER "kv_pch_${sorte}" donneur)
      set(niveau O2)
      set(pic OFF)
      if(sorte STREQUAL "BIBLIOTHEQUES")
        # A header compiled at -O2 would pass its functions' -O2 on to a -O3 unit, and the
        # compiler refuses one across -O0 and -O1.
        get_target_property(niveau ${cible} KV_OPTIMISATION)
        if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
          set(niveau O2)
        elseif(NOT niveau STREQUAL "O2")
          string(TOLOWER "_${niveau}" suffixe)
          string(APPEND donneur ${suffixe})
        endif()
        # Shared libraries (KV_PARTAGE) compile as position-independent code, programs not.
        get_target_property(type ${cible} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
          set(pic ON)
          string(APPEND donneur _pic)
        endif()
      endif()
      if(qt)
        string(APPEND donneur _qt)
        set(qt ON)
      endif()
      if(NOT TARGET ${donneur})
        _kv_pch_donneur(${donneur} ${sorte} ${qt} ${niveau} ${pic})
      endif()
      set_target_properties(${cible} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donneur})
    endforeach()
  endforeach()
endfunction()

# The target that compiles one of the headers, with its users' options.
function(_kv_pch_donneur nom sorte qt niveau pic)
  set(source ${PROJECT_BINARY_DIR}/kv_pch/${nom}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles ${nom}'s precompiled header.\n")
  add_library(${nom} OBJECT ${source})
  target_compile_options(${nom} PRIVATE ${KV_WARNINGS})
  if(KV_UNITE)
    target_compile_options(${nom} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${nom} PRIVATE PkgConfig::PUGIXML)
  # The optimisation must match theirs: the compiler refuses a header across -O0 and -O1, and
  # silently keeps the header's level for the functions it defines across -O2 and -O3.
  if(sorte STREQUAL "ESSAIS")
    target_compile_options(${nom} PRIVATE $<$<CONFIG:Release>:-O0>)
    target_link_libraries(${nom} PRIVATE GTest::gtest)
    target_precompile_headers(${nom} PRIVATE ${KV_PCH_ENTETES})
    set(entetes_qt ${KV_PCH_ENTETES_QT})
  else()
    if(NOT niveau STREQUAL "O3")
      target_compile_options(${nom} PRIVATE $<$<CONFIG:Release>:-${niveau}>)
    endif()
    set_target_properties(${nom} PROPERTIES POSITION_INDEPENDENT_CODE ${pic})
    target_precompile_headers(${nom} PRIVATE ${KV_PCH_ENTETES_BIBLIOTHEQUES})
    set(entetes_qt ${KV_PCH_ENTETES_BIBLIOTHEQUES_QT})
  endif()
  if(qt)
    target_link_libraries(${nom} PRIVATE Qt6::Widgets)
    target_precompile_headers(${nom} PRIVATE ${entetes_qt})
  endif()
endfunction()

# _kv_utilise_qt(<target> <variable>): whether <target> compiles with Qt's options, through
# its own libraries or theirs (those linked only, $<LINK_ONLY:…>, pass no options on):
# WIDGETS with Qt's widgets, CORE with other Qt modules only, OFF without Qt.
function(_kv_utilise_qt cible variable)
  set(a_voir ${cible})
  set(vus "")
  set(qt OFF)
  list(LENGTH a_voir reste)
  while(reste GREATER 0)
    list(POP_FRONT a_voir t)
    list(LENGTH a_voir reste)
    if(t IN_LIST vus)
      continue()
    endif()
    list(APPEND vus ${t})
    if(t MATCHES "^Qt[0-9]*::Widgets$")
      set(qt WIDGETS)
      break()
    elseif(t MATCHES "^Qt[0-9]*::")
      set(qt CORE)
      continue()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    if(t STREQUAL cible)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(lib MATCHES "^\\$<LINK_LIBRARY:[^,]+,([^>]+)>$")
        list(APPEND a_voir ${CMAKE_MATCH_1})
      elseif(NOT lib MATCHES "^\\$<")
        list(APPEND a_voir ${lib})
      endif()
    endforeach()
    list(LENGTH a_voir reste)
  endwhile()
  set(${variable} ${qt} PARENT_SCOPE)
endfunction()

# kv_unite(<variable> <name> <sources...>): one source including <sources...>, compiled instead of
# them, so that their shared headers (Qt's, for the HTML parser) are parsed once, not once per
# source: a fuzz target's clang command, or a group of a library's sources that must stay apart
# from the rest. The sources must not clash on names, as in a library's unity unit. <variable>
# receives the generated file's path, named "<name>_unite.cpp" (the compile-alone check reads it
# as a unit).
function(kv_unite variable nom)
  set(contenu "// ${nom}'s sources as one unit (cmake/Kovalin.cmake, kv_unite).\n")
  foreach(source ${ARGN})
    string(APPEND contenu "#include \"${source}\"\n")
  endforeach()
  set(fichier ${CMAKE_CURRENT_BINARY_DIR}/unites/${nom}_unite.cpp)
  file(CONFIGURE OUTPUT ${fichier} CONTENT "${contenu}" @ONLY)
  set(${variable} ${fichier} PARENT_SCOPE)
endfunction()
