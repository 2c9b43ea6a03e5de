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
