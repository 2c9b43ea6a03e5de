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

# panel_program_paths(HEADER NAME TARGET): generates HEADER defining
# NAME_PATH (the target's file) and NAME_LAUNCHER (the emulator's words,
# each quoted and followed by a comma; empty on the host), for tests that
# start a program of the build: {NAME_LAUNCHER NAME_PATH, args...}.
function(panel_program_paths header name target)
  set(launcher "")
  foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR})
    string(APPEND launcher "\"${word}\", ")
  endforeach()
  file(GENERATE OUTPUT ${header} CONTENT
    "#define ${name}_PATH \"$<TARGET_FILE:${target}>\"\n#define ${name}_LAUNCHER ${launcher}\n")
endfunction()
