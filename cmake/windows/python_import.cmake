# The extension modules' view of the Windows Python 3.11 when no such interpreter is at
# hand (dependencies.cmake): the targets Python::Module and pybind11::headers that the
# Linux build gets from FindPython and pybind11, here made of the Windows headers in
# TARVELLE_WINDOWS_PYTHON_INCLUDE, the build machine's pybind11 headers and an import
# library of python311.dll built from the exports of the build machine's own Python 3.11.
#   TARVELLE_WINDOWS_PYTHON3DLL      PC/python3dll.c of the same source (default: beside
#                                    the include folder), for the Windows-only exports
#   TARVELLE_WINDOWS_PYBIND11_INCLUDE  the folder holding pybind11/ (default /usr/include)
if(NOT EXISTS "${TARVELLE_WINDOWS_PYTHON_INCLUDE}/Python.h" OR
   NOT EXISTS "${TARVELLE_WINDOWS_PYTHON_INCLUDE}/pyconfig.h")
  message(FATAL_ERROR "TARVELLE_WINDOWS_PYTHON_INCLUDE (${TARVELLE_WINDOWS_PYTHON_INCLUDE}) has no Python.h"
                      " and pyconfig.h")
endif()
get_filename_component(python_source "${TARVELLE_WINDOWS_PYTHON_INCLUDE}" DIRECTORY)
set(TARVELLE_WINDOWS_PYTHON3DLL "${python_source}/python3dll.c" CACHE FILEPATH "PC/python3dll.c of Python 3.11")
if(NOT EXISTS "${TARVELLE_WINDOWS_PYTHON3DLL}")
  message(FATAL_ERROR "no PC/python3dll.c at ${TARVELLE_WINDOWS_PYTHON3DLL}")
endif()
set(TARVELLE_WINDOWS_PYBIND11_INCLUDE /usr/include CACHE PATH "the folder holding pybind11/")
if(NOT EXISTS "${TARVELLE_WINDOWS_PYBIND11_INCLUDE}/pybind11/pybind11.h")
  message(FATAL_ERROR "no pybind11/pybind11.h in ${TARVELLE_WINDOWS_PYBIND11_INCLUDE}")
endif()
find_program(TARVELLE_NM NAMES llvm-nm-19 llvm-nm nm REQUIRED)

# The import library, remade when the interpreter's list or the script changes.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
  set(dlltool_machine arm64)
else()
  set(dlltool_machine i386:x86-64)
endif()
set(python_lib_dir "${CMAKE_BINARY_DIR}/python-import")
set(python_def "${python_lib_dir}/python311.def")
set(python_lib "${python_lib_dir}/libpython311.dll.a")
file(MAKE_DIRECTORY "${python_lib_dir}")
add_custom_command(
  OUTPUT "${python_def}"
  COMMAND "${Python_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/python_exports.py" "${TARVELLE_NM}"
          "${TARVELLE_WINDOWS_PYTHON3DLL}" "${python_def}"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/python_exports.py" "${TARVELLE_WINDOWS_PYTHON3DLL}"
  COMMENT "Listing the exports of python311.dll")
add_custom_command(
  OUTPUT "${python_lib}"
  COMMAND "${CMAKE_DLLTOOL}" -m ${dlltool_machine} -d "${python_def}" -l "${python_lib}"
  DEPENDS "${python_def}"
  COMMENT "Making the import library of python311.dll")
add_custom_target(python_import_library DEPENDS "${python_lib}")

# pybind11/ is reached through a folder of its own so that the build machine's other
# headers stay out of the target's search path.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/pybind11-headers")
file(CREATE_LINK "${TARVELLE_WINDOWS_PYBIND11_INCLUDE}/pybind11" "${CMAKE_BINARY_DIR}/pybind11-headers/pybind11"
     SYMBOLIC)
add_library(pybind11::headers INTERFACE IMPORTED)
set_target_properties(pybind11::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                      "${CMAKE_BINARY_DIR}/pybind11-headers")
add_library(Python::Module INTERFACE IMPORTED)
set_target_properties(Python::Module PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TARVELLE_WINDOWS_PYTHON_INCLUDE}"
                      INTERFACE_LINK_LIBRARIES "${python_lib}")
