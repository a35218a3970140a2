# The layering check on includes: a folder of ours may include only itself and the folders whose
# libraries its CMakeLists names (bk_engine, bk_ui ...; DEPS and PRIVATE alike), and inside
# engine/ each room only the rooms below it:
#
#   core      the objects, scenes, frame loop, clocks, log, maths, JSON: nothing else of the engine
#   input     the pointer and keys of a frame                       core
#   audio     the mixer and its voices                              core
#   platform  SDL, paths, requests, the device, stop signals        core, input (it feeds input)
#   store     the settings store, the advertising id kept in it     core, platform
#   render    sprites, text, particles, the renderer                core, platform, store
#
# The folders are those the top CMakeLists adds (tests, benchmarks, fuzz targets and packaging
# aside). A room or folder that needs one more says so here or in its CMakeLists, on purpose.
#
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
#
# Prints every include that breaks the rule, with what its folder declares, and fails; CTest
# runs it on the source tree and on a fixture tree with offenders.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source folder>")
endif()

set(engine_rooms core input audio platform store render)
set(room_core "")
set(room_input core)
set(room_audio core)
set(room_platform core input)
set(room_store core platform)
set(room_render core platform store)

file(READ "${ROOT}/CMakeLists.txt" top)
string(REGEX MATCHALL "add_subdirectory\\([A-Za-z_]+\\)" added "${top}")
set(folders "")
foreach(call ${added})
  string(REGEX REPLACE "add_subdirectory\\(([A-Za-z_]+)\\)" "\\1" folder "${call}")
  if(NOT folder MATCHES "^(tests|bench|fuzz|packaging)$")
    list(APPEND folders ${folder})
  endif()
endforeach()

set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z_]+)/([A-Za-z_]+/)?")
set(offenders "")
foreach(folder ${folders})
  file(READ "${ROOT}/${folder}/CMakeLists.txt" lists)
  string(REGEX REPLACE "#[^\n]*" "" lists "${lists}")
  string(REGEX MATCHALL "bk_[a-z_]+" named "${lists}")
  set(declared "")
  foreach(library ${named})
    string(REGEX REPLACE "^bk_" "" library "${library}")
    list(APPEND declared ${library})
  endforeach()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.h"
       "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.inl")
  foreach(source ${sources})
    file(STRINGS "${ROOT}/${source}" lines REGEX "${include_line}")
    foreach(line ${lines})
      string(REGEX MATCH "${include_line}" include "${line}")
      set(target "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/$" "" room "${CMAKE_MATCH_2}")
      if(target STREQUAL folder)
        # Inside the engine: room to room.
        if(folder STREQUAL "engine" AND source MATCHES "^engine/([a-z_]+)/" AND room)
          set(from "${CMAKE_MATCH_1}")
          list(FIND engine_rooms "${from}" known)
          if(known GREATER -1 AND NOT room STREQUAL from)
            list(FIND room_${from} "${room}" ok)
            if(ok EQUAL -1)
              string(REPLACE ";" ", " below "${room_${from}}")
              string(APPEND offenders "  ${source}: ${line} (engine/${from} may include only: ${below})\n")
            endif()
          endif()
        endif()
        continue()
      endif()
      list(FIND folders "${target}" ours)
      list(FIND declared "${target}" ok)
      if(ours GREATER -1 AND ok EQUAL -1)
        string(APPEND offenders "  ${source}: ${line} (${folder}/CMakeLists.txt does not name bk_${target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "Includes across layers that are not declared:\n${offenders}")
endif()
message(STATUS "Every folder includes only what it declares (${CMAKE_CURRENT_LIST_FILE})")
