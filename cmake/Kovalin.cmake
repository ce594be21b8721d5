# Build helpers shared by every folder.
#
# Each folder is one static library. Units declare their classes and
# meta-information from static initialisers, so programs and tests link our
# libraries whole: the linker must not drop a unit nobody names.

set(KV_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12's flow analysis reports false overlaps, overflows and out-of-bounds reads inside
# the standard library's string code once it inlines it (-O2 and above). They stay warnings
# there; every other warning still stops the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KV_WARNINGS
       $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-error=restrict;-Wno-error=stringop-overflow;-Wno-error=stringop-overread;-Wno-error=array-bounds>)
endif()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kv_library(<target> <sources...>)
function(kv_library target)
  add_library(${target} STATIC ${ARGN})
  target_compile_options(${target} PRIVATE ${KV_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(KV_UNITE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A type of a source's unnamed namespace is no longer the unit's main file's.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kv_link(<target> <PUBLIC|PRIVATE> <our libraries...>): links our libraries whole.
function(kv_link target scope)
  foreach(lib ${ARGN})
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# kv_test(<ctest name> <target> SOURCES <files...> LIBS <our libraries...> [DEPS <other libs>]
#         [HORS_UNITE <sources of this folder compiled on their own>])
function(kv_test name target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPS;HORS_UNITE" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_compile_options(${target} PRIVATE ${KV_WARNINGS})
  kv_link(${target} PRIVATE ${T_LIBS})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${T_DEPS})
  if(KV_UNITE)
    # Test sources share their heavy headers (the test framework, the tables, the
    # transport) eight to a unit too; a source whose helpers clash with a neighbour's
    # (same names in unnamed namespaces) is named under HORS_UNITE in its folder's list.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    foreach(source ${T_HORS_UNITE})
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  # In Release the libraries under test keep their -O3; the test sources themselves compile
  # at -O1, which takes a quarter less time for the same checks (their code is glue around
  # the libraries' calls).
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
  set_property(GLOBAL APPEND PROPERTY KV_EXECUTABLES_TEST ${target})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
