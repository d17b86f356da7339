# Libraries below the window may use Qt Core at most; linking Widgets (or Gui) there is a build error.
function(tessarine_base_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  # Checked once the folder is done, when all its links are known.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _tessarine_check_no_widgets ${name})")
endfunction()

function(_tessarine_check_no_widgets name)
  get_target_property(libs ${name} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "Qt6?::(Widgets|Gui|Multimedia|DBus)")
      message(FATAL_ERROR "${name} must not link ${lib}: only ui/ and app/ may use widgets")
    endif()
  endforeach()
endfunction()

# A hang fails fast and shows where it hung: QtTest's watchdog ends a test function after a
# minute and prints every thread's stack (through gdb), well before ctest's own limit would
# kill the test without one. The sanitizers make everything several times slower: three
# minutes there, so that a loaded machine does not end a test that is only slow.
if(TESSARINE_SANITIZE)
  set(TESSARINE_TEST_FUNCTION_TIMEOUT_MS 180000)
  set(TESSARINE_TEST_TIMEOUT_S 360)
else()
  set(TESSARINE_TEST_FUNCTION_TIMEOUT_MS 60000)
  set(TESSARINE_TEST_TIMEOUT_S 120)
endif()

# One QtTest executable per unit, run by ctest; TIMEOUT (seconds) for a unit that needs longer.
function(tessarine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TESSARINE_TEST_TIMEOUT_S})
  endif()
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TESSARINE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${TESSARINE_TEST_FUNCTION_TIMEOUT_MS}")
endfunction()
