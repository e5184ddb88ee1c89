# Cross-builds the host's Windows layer and korvana's resources with mingw-w64 into a small
# Windows program, warnings as errors, then reads the resources back from the executable.
# Run by CTest: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DRC_FILE=... -DFILE_VERSION_TEXT=... -P <this>
cmake_minimum_required(VERSION 3.25)

find_program(MINGW_CXX x86_64-w64-mingw32-g++ REQUIRED)
find_program(MINGW_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("windres" ${MINGW_WINDRES} --input-format=rc --output-format=coff
         -I ${SOURCE_DIR}/host/win32 ${RC_FILE} -o ${WORK_DIR}/korvana_res.o)

set(sources
  ${SOURCE_DIR}/host/CommandLine.cpp
  ${SOURCE_DIR}/host/WindowRules.cpp
  ${SOURCE_DIR}/host/win32/Win32Layer.cpp
  ${SOURCE_DIR}/host/win32/check/Win32LayerCheck.cpp)
run_step("mingw-w64 compile and link" ${MINGW_CXX}
         -std=c++20 -Wall -Wextra -Werror -O1 -municode -mwindows
         -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE
         "-DKORVANA_EXPECTED_FILE_VERSION=L\"${FILE_VERSION_TEXT}\""
         -I ${SOURCE_DIR}
         ${sources} ${WORK_DIR}/korvana_res.o
         -static -static-libgcc -static-libstdc++
         -luser32 -ladvapi32 -ldwmapi -lole32 -lshell32 -lshcore -lversion
         -o ${WORK_DIR}/win32-layer-check.exe)

run_step("objdump" ${MINGW_OBJDUMP} -f ${WORK_DIR}/win32-layer-check.exe)
if(NOT step_output MATCHES "file format pei-x86-64")
  message(FATAL_ERROR "not a 64-bit Windows executable:\n${step_output}")
endif()

# The resources as linked into the executable, decoded back to resource script.
run_step("windres decode" ${MINGW_WINDRES} --input-format=coff --output-format=rc
         -i ${WORK_DIR}/win32-layer-check.exe -o ${WORK_DIR}/decoded.rc)
file(READ ${WORK_DIR}/decoded.rc decoded)
string(REGEX REPLACE "[\r\n\t ]+" " " decoded "${decoded}")
string(REPLACE "." ", " file_version_numbers "${FILE_VERSION_NUMBERS}")
set(expected
  "101 14 /* RT_GROUP_ICON */"
  "1 VERSIONINFO FILEVERSION ${file_version_numbers} PRODUCTVERSION ${file_version_numbers}"
  "BLOCK \"040904e4\""
  "VALUE \"CompanyName\", \"Dalvorn\""
  "VALUE \"FileDescription\", \"Korvana\""
  "VALUE \"FileVersion\", \"${FILE_VERSION_TEXT}\""
  "VALUE \"InternalName\", \"Korvana\""
  "VALUE \"OriginalFilename\", \"Korvana.exe\""
  "VALUE \"ProductName\", \"Korvana\""
  "VALUE \"ProductVersion\", \"${FILE_VERSION_TEXT}\""
  "VALUE \"Translation\", 0x409, 1252"
  "1 24 /* RT_MANIFEST */"
  "<requestedExecutionLevel level=\"\"requireAdministrator\"\" uiAccess=\"\"false\"\"/>"
  ">PerMonitorV2</dpiAwareness>"
  "<supportedOS Id=\"\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"\"/>"
  "<supportedOS Id=\"\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"\"/>"
  "<supportedOS Id=\"\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"\"/>"
  "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>")
set(missing "")
foreach(text IN LISTS expected)
  string(FIND "${decoded}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${text}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "resources missing from the executable (decoded in ${WORK_DIR}/decoded.rc):${missing}")
endif()
message(STATUS "win32 layer and resources cross-built: ${WORK_DIR}/win32-layer-check.exe")
