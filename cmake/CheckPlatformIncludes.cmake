# The layering check: only the engine, the UI toolkit, the vendor SDK stand-ins and the developer
# tools (and their own tests and benchmarks) may include the platform's headers (SDL, SQLite,
# curl, libmpg123); the game folders see our own types only. The song pipeline's checks
# (tools/, tests/tools/) decode MP3 with libmpg123 themselves, apart from the game.
#
#   cmake -DROOT=<source folder> -P cmake/CheckPlatformIncludes.cmake
#
# Prints every file that breaks the rule and fails; CTest runs it on the source tree.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source folder>")
endif()

set(allowed engine ui sdk devtools tools)
set(allowed_prefixes "")
foreach(folder ${allowed})
  list(APPEND allowed_prefixes "${folder}/" "tests/${folder}/" "bench/${folder}/" "fuzz/${folder}/")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
     "${ROOT}/*.cpp" "${ROOT}/*.cc" "${ROOT}/*.c" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.inl")
set(platform_header "#[ \t]*include[ \t]*[<\"](SDL2/)?(SDL[A-Za-z0-9_]*\\.h|sqlite3[a-z]*\\.h|curl/[^>\"]+|(mpg|out)123\\.h)[>\"]")
set(offenders "")
foreach(source ${sources})
  # Build folders (build/, build-asan/ ...) and hidden folders hold no sources of ours.
  if(source MATCHES "^(build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  set(ok FALSE)
  foreach(prefix ${allowed_prefixes})
    string(FIND "${source}" "${prefix}" at)
    if(at EQUAL 0)
      set(ok TRUE)
      break()
    endif()
  endforeach()
  if(ok)
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" lines REGEX "${platform_header}")
  foreach(line ${lines})
    string(REGEX MATCH "${platform_header}" include "${line}")
    string(APPEND offenders "  ${source}: ${include}\n")
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "Platform headers outside engine/, ui/, sdk/ and devtools/ "
                      "(ask the engine for what you need instead):\n${offenders}")
endif()
message(STATUS "Platform headers only where allowed (${CMAKE_CURRENT_LIST_FILE})")
