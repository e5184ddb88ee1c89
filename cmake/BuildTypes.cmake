# Build types:
#   Release         -O2, no debug information: what scripts/run builds and what a package ships
#                   (the default when no type is given).
#   RelWithDebInfo  -O2 with debug information (the compiler's stock flags).
#   Debug           no optimisation, debug information, library assertions on.
#   Quick           -O1 without debug information: quick to compile and link on small machines,
#                   for developing and testing (scripts/build, scripts/test and CI use it).
# Every type but Debug builds with library assertions off, as in any release build (the JSON
# library checks every value it builds and frees).
set(_korvana_build_types Release RelWithDebInfo Debug Quick MinSizeRel)

# CMake creates an empty flags entry for a build type it does not know when a folder is first
# configured with it: an empty one gets the Quick flags.
if(NOT CMAKE_CXX_FLAGS_QUICK)
  set(CMAKE_CXX_FLAGS_QUICK "-O1 -g0 -DNDEBUG" CACHE STRING "Flags of the Quick build type" FORCE)
endif()
foreach(_kind EXE SHARED MODULE STATIC)
  set(CMAKE_${_kind}_LINKER_FLAGS_QUICK "" CACHE STRING "Linker flags of the Quick build type")
endforeach()
mark_as_advanced(CMAKE_CXX_FLAGS_QUICK CMAKE_EXE_LINKER_FLAGS_QUICK CMAKE_SHARED_LINKER_FLAGS_QUICK
                 CMAKE_MODULE_LINKER_FLAGS_QUICK CMAKE_STATIC_LINKER_FLAGS_QUICK)
# The stock Release flags optimise at -O3; the shipped build uses -O2.
if(CMAKE_CXX_FLAGS_RELEASE STREQUAL CMAKE_CXX_FLAGS_RELEASE_INIT
   OR CMAKE_CXX_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build type" FORCE)
endif()

# A build folder configured before the Quick type existed holds RelWithDebInfo with the quick
# flags forced into it: it becomes a Quick folder (same flags, nothing recompiled) and
# RelWithDebInfo gets its stock flags back.
if(CMAKE_CXX_FLAGS_RELWITHDEBINFO STREQUAL "-O1 -g0 -DNDEBUG")
  string(STRIP "${CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT}" _korvana_stock)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${_korvana_stock}" CACHE STRING "Flags of the RelWithDebInfo build type" FORCE)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_BUILD_TYPE Quick CACHE STRING "Build type" FORCE)
    message(STATUS "This build folder used the former RelWithDebInfo flags (-O1 -g0): it is a Quick build now")
  endif()
endif()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set_property(CACHE CMAKE_BUILD_TYPE PROPERTY STRINGS ${_korvana_build_types})
message(STATUS "Build type ${CMAKE_BUILD_TYPE}")
