# Shared compile settings of the project's own targets.
function(korvana_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 and -Os reports overlapping copies inside libstdc++'s own string code that
  # cannot happen (GCC bug 105651); only that warning is silenced, only for that compiler and
  # those levels (Release, MinSizeRel). Every other warning stays an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Wno-restrict>)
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
