# Shared helpers for the component CMakeLists.

# panel_test(NAME SOURCES... [LIBS libs...] [LABELS label])
# A GoogleTest binary registered with CTest; each test gets its own temporary folder.
function(panel_test name)
  cmake_parse_arguments(PT "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE ${PT_LIBS} test_support GTest::gtest_main)
  # One label per binary: the generated test script cannot carry a list.
  set(labels unit)
  if(PT_LABELS)
    list(GET PT_LABELS 0 labels)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${labels}"
    DISCOVERY_TIMEOUT 60)
endfunction()
