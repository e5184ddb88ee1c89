# Shared compile settings of the project's own targets.
function(korvana_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Precompiled headers of the heavy third-party headers.
function(korvana_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
    <nlohmann/json.hpp> <qcoro/qcorotask.h> <qcoro/qcoronetworkreply.h> <qcoro/qcorotimer.h>)
endfunction()

# Adds every source of the calling folder (not its subfolders) to the app library.
function(korvana_add_folder_sources)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(app PRIVATE ${srcs})
endfunction()
