# Helpers shared by every folder's CMakeLists.
#
# bk_library(NAME DEPS ... [PRIVATE ...])
#                             one static library from every .cpp below the calling folder. DEPS are
#                             seen by everything that links it (our own libraries, and a library its
#                             headers include); PRIVATE ones only by its own sources, so a folder
#                             that wants SDL, SQLite, curl ... says so in its own CMakeLists
# bk_tests(NAME DEPS ...)     one GoogleTest executable from every .cpp below the calling folder,
#                             each test registered with CTest
# bk_bench(NAME DEPS ...)     one Google Benchmark executable (not run by CTest)

function(bk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC bk_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE bk_options ${ARG_DEPS})
  endif()
endfunction()

function(bk_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    BK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()

function(bk_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE BK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
