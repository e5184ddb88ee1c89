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

# Adds every source of the calling folder (not its subfolders) to the app library.
function(korvana_add_folder_sources)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(app PRIVATE ${srcs})
endfunction()
