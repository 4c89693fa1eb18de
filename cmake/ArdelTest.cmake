# ardel_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# A Qt Test executable registered with CTest. Tests run headless and reach the
# private PostgreSQL through the libpq variables of the test command.
function(ardel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  # Project headers are included by their path from the root.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ARDEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};ARDEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# ardel_add_test_run(<name> <test> [args...]): another run of a test's
# executable, with the test's settings, under a name of its own (for
# instance only some test functions, under another locale).
function(ardel_add_test_run name test)
  add_test(NAME ${name} COMMAND ${test} ${ARGN})
  foreach(p TIMEOUT LABELS ENVIRONMENT)
    get_test_property(${test} ${p} v)
    if(v)
      set_tests_properties(${name} PROPERTIES ${p} "${v}")
    endif()
  endforeach()
endfunction()

# ardel_test_locale(<test> <locale>): the process locale a test runs under
# (LANG and LC_ALL), whatever the machine's.
function(ardel_test_locale test locale)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LANG=${locale}" "LC_ALL=${locale}")
endfunction()
