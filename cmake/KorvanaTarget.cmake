# The build types whose flags optimise at one of the levels given (-O3, -Os, …): the last -O
# option of the type's flags counts, as for the compiler.
function(korvana_configs_optimising_at out_var)
  set(configs)
  foreach(config IN ITEMS Release RelWithDebInfo MinSizeRel Debug Quick)
    string(TOUPPER "${config}" upper)
    string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
    list(POP_BACK levels level)
    string(STRIP "${level}" level)
    if(level IN_LIST ARGN)
      list(APPEND configs ${config})
    endif()
  endforeach()
  set(${out_var} "${configs}" PARENT_SCOPE)
endfunction()

# Shared compile settings of the project's own targets.
function(korvana_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 and -Os reports overlapping copies inside libstdc++'s own string code that
  # cannot happen (GCC bug 105651); only that warning is silenced, only for that compiler and
  # the build types that optimise at those levels (MinSizeRel, or a type given -O3). Every
  # other warning stays an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    korvana_configs_optimising_at(configs -O3 -Os -Ofast)
    if(configs)
      string(REPLACE ";" "," configs "${configs}")
      target_compile_options(${target} PRIVATE $<$<CONFIG:${configs}>:-Wno-restrict>)
    endif()
  endif()
endfunction()

# Precompiled headers of the heavy third-party headers: off by default (they slow small files
# down and keep the compiler cache from being shared between checkouts); sources include what
# they use either way.
option(KORVANA_PRECOMPILED_HEADERS "Precompile the heavy third-party headers" OFF)
function(korvana_precompile target)
  if(NOT KORVANA_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
    <nlohmann/json.hpp> <qcoro/qcorotask.h> <qcoro/qcoronetworkreply.h> <qcoro/qcorotimer.h>)
endfunction()

# The layers: korvana_layer(<name> [FOLDERS <folder>...] [PUBLIC <layer>...] [PRIVATE <layer>...])
# names a layer or subsystem, its folders (the calling folder by default; subfolders without a
# layer of their own belong to it) and the layers it may use: publicly what its own headers
# include (its users see those headers too), privately what only its sources use. Names of
# third-party libraries may stand beside them; they are not layers. A layer may use its own
# folders, the layers it names and what those name publicly, on and on. The layers are written
# to build/generated/layers.json; the build checks every include against them
# (tests/lint/layering.py), so an include against the layers fails the build.
function(korvana_layer name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_FOLDERS)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(ARG_FOLDERS ${folder})
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVANA_LAYERS ${name})
  set_property(GLOBAL PROPERTY KORVANA_LAYER_${name}_FOLDERS ${ARG_FOLDERS})
  set_property(GLOBAL PROPERTY KORVANA_LAYER_${name}_PUBLIC ${ARG_PUBLIC})
  set_property(GLOBAL PROPERTY KORVANA_LAYER_${name}_PRIVATE ${ARG_PRIVATE})
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KORVANA_LAYER_${name}_SOURCES ${srcs})
  endforeach()
endfunction()

# A layer built as a library of its own, the shared library korvana_<name>, linking the layers
# and third-party libraries it names. Its include root (build/include/<name>) holds links to its
# own folders only ("boards/X.h" is found from the boards library's root): a library sees the
# headers of its own folders and of the libraries it links (and on through their public links,
# as CMake passes include folders), and nothing else, so an include of a header of a library it
# does not link fails to compile.
function(korvana_library name)
  korvana_layer(${name} ${ARGN})
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  get_property(folders GLOBAL PROPERTY KORVANA_LAYER_${name}_FOLDERS)
  get_property(srcs GLOBAL PROPERTY KORVANA_LAYER_${name}_SOURCES)
  add_library(${name} SHARED ${srcs})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME korvana_${name})
  korvana_setup_target(${name})
  set(root ${KORVANA_INCLUDE_TREE}/${name})
  foreach(folder IN LISTS folders)
    korvana_include_link(${root} ${folder})
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # A library names every library whose symbols it uses: a call into a library it does not link
  # fails at its own link, not first in an executable. (Under the sanitizers their run-time
  # library is only linked into executables.)
  if(NOT KORVANA_SANITIZE)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  korvana_precompile(${name})
endfunction()

# Makes <root>/<folder> a link to the source folder.
function(korvana_include_link root folder)
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
endfunction()

# Writes the layers, their folders and the layers each may use (JSON), and checks every include
# of the layers' sources against them whenever a source changes: a failed check fails the build.
function(korvana_check_layers file)
  get_property(layers GLOBAL PROPERTY KORVANA_LAYERS)
  set(entries "")
  set(sources "")
  foreach(name IN LISTS layers)
    set(entry "")
    foreach(part FOLDERS PUBLIC PRIVATE)
      get_property(values GLOBAL PROPERTY KORVANA_LAYER_${name}_${part})
      set(items "")
      foreach(value IN LISTS values)
        if(part STREQUAL "FOLDERS" OR value IN_LIST layers)
          list(APPEND items "\"${value}\"")
        endif()
      endforeach()
      string(TOLOWER ${part} key)
      list(JOIN items ", " items)
      list(APPEND entry "\"${key}\": [${items}]")
    endforeach()
    list(JOIN entry ", " entry)
    list(APPEND entries "    \"${name}\": {${entry}}")
    get_property(layer_sources GLOBAL PROPERTY KORVANA_LAYER_${name}_SOURCES)
    list(APPEND sources ${layer_sources})
  endforeach()
  list(JOIN entries ",\n" entries)
  file(WRITE ${file}.new "{\"libraries\": {\n${entries}\n}}\n")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
  find_program(KORVANA_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(stamp ${CMAKE_BINARY_DIR}/generated/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${KORVANA_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/lint/layering.py ${CMAKE_SOURCE_DIR} ${file}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${file} ${sources} ${CMAKE_SOURCE_DIR}/tests/lint/layering.py
    COMMENT "Checking every include against the layers" VERBATIM)
  add_custom_target(layering_check ALL DEPENDS ${stamp})
endfunction()
