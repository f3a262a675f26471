# Run by cpack on the folder it is about to zip: every EXE and DLL in it
# imports only Windows' own DLLs and the DLLs bundled beside it.
set(DLL_MODE check)
file(GLOB DLL_FOLDER LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(NOT DLL_FOLDER MATCHES "-windows-x64$")
  set(DLL_FOLDER "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
set(DLL_OBJDUMP "${CPACK_WINDOWS_OBJDUMP}")
include(${CMAKE_CURRENT_LIST_DIR}/windows_dlls.cmake)
