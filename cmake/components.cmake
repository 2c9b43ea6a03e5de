# panel_components(<names>...): adds each component folder that exists.
# PANEL_ONLY (a list) narrows the build to some components while working on them.
set(PANEL_ONLY "" CACHE STRING "Build only these components (empty: all)")
macro(panel_components)
  foreach(component ${ARGN})
    if(PANEL_ONLY AND NOT component IN_LIST PANEL_ONLY)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${component}/CMakeLists.txt)
      add_subdirectory(${component})
    endif()
  endforeach()
endmacro()

# panel_export_list(TARGET MAP): the shared library exports only the names
# that the version script MAP lists (its interface); all else stays local.
function(panel_export_list target map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
endfunction()

# panel_shared_library(NAME MAP map SOURCES... [WITH objlibs...] [PUBLIC libs...]
#                      [PRIVATE libs...])
# NAME: the shared library, exporting only what MAP lists; NAME_internal: the
# same objects as a static library, every function reachable, for the
# library's own tests and tools. WITH: object libraries of other folders
# whose objects the library carries too.
function(panel_shared_library name)
  cmake_parse_arguments(SL "" "MAP" "SOURCES;WITH;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name}_objects OBJECT ${SL_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${SL_PUBLIC} PRIVATE ${SL_PRIVATE})
  set(objects $<TARGET_OBJECTS:${name}_objects>)
  foreach(with ${SL_WITH})
    list(APPEND objects $<TARGET_OBJECTS:${with}>)
  endforeach()
  add_library(${name} SHARED ${objects})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${SL_PUBLIC} PRIVATE ${SL_PRIVATE})
  panel_export_list(${name} ${SL_MAP})
  add_library(${name}_internal STATIC ${objects})
  target_include_directories(${name}_internal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_internal PUBLIC ${SL_PUBLIC} ${SL_PRIVATE})
endfunction()

# panel_daemon_code(DIRS dirs... [UNWINDING targets...]): the product targets
# made in each folder (not its subfolders, nor the fuzzers and benchmarks
# beside them) are the daemons' code, built lean for their memory budget:
# - without exceptions: nothing there throws or catches, and an exception of
#   the C++ library still ends the program as an uncaught one always did;
# - in optimised builds, without unwind tables (nothing unwinds through this
#   code) and failing to build with a function whose stack frame is larger
#   than 1 kB: a thread's stack pages stay resident once touched, so big
#   locals cost every thread.
# UNWINDING names targets whose threads are cancelled: they keep exceptions
# and unwind tables, so that a cancelled thread still destroys what it holds.
# Sanitized and unoptimised builds lay frames out otherwise and keep their
# unwind tables for the sanitizers' reports.
function(panel_daemon_code)
  cmake_parse_arguments(DC "" "" "DIRS;UNWINDING" ${ARGN})
  set(lean $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
  set(limit "")
  if(NOT (SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug"))
    list(APPEND lean -fno-asynchronous-unwind-tables -fno-unwind-tables)
    set(limit -Wframe-larger-than=1024)
  endif()
  foreach(dir ${DC_DIRS})
    set(path ${CMAKE_SOURCE_DIR}/${dir})
    get_filename_component(parent ${path} DIRECTORY)
    get_property(added DIRECTORY ${parent} PROPERTY SUBDIRECTORIES)
    if(NOT path IN_LIST added)
      continue()
    endif()
    get_property(targets DIRECTORY ${path} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR target MATCHES "_(fuzzer|bench)$")
        continue()
      endif()
      target_compile_options(${target} PRIVATE ${limit})
      if(NOT target IN_LIST DC_UNWINDING)
        target_compile_options(${target} PRIVATE ${lean})
      endif()
    endforeach()
  endforeach()
endfunction()
