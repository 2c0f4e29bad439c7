# Every library gathers the sources of its folders, so adding a file never
# means editing a list. CONFIGURE_DEPENDS re-globs on each build.

# vorla_glob_sources(OUT dir...): the C and C++ sources below the folders.
function(vorla_glob_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# vorla_library(NAME DIRS dir... [LINK lib...])
function(vorla_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;EXCLUDE" ${ARGN})
  vorla_glob_sources(sources ${ARG_DIRS})
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# vorla_tests(NAME DIRS dir... LINK lib...): one GoogleTest executable.
function(vorla_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;EXCLUDE" ${ARGN})
  vorla_glob_sources(sources ${ARG_DIRS})
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORLA_TEST_TMP=${CMAKE_BINARY_DIR}/TestTmp")
endfunction()

# vorla_benchmarks(NAME DIRS dir... LINK lib...): built by default, never run by tests.
function(vorla_benchmarks name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  vorla_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark Threads::Threads)
endfunction()
