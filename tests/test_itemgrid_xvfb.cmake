# The grid on a real X server (a private Xvfb) at screen scales 1, 1.5 and 2, and right to left.
add_executable(test_itemgrid_xvfb test_itemgrid_xvfb.cpp)
target_link_libraries(test_itemgrid_xvfb PRIVATE tessarine_ui Qt6::Test)
foreach(run "scale1;1;" "scale1_5;1.5;" "scale2;2;" "reverse;1;-reverse" "reverse_scale2;2;-reverse")
  list(GET run 0 name)
  list(GET run 1 scale)
  list(GET run 2 direction)
  add_test(NAME test_itemgrid_xvfb_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_on_xvfb.sh 2560x1600x24 $<TARGET_FILE:test_itemgrid_xvfb> ${direction})
  set_tests_properties(test_itemgrid_xvfb_${name} PROPERTIES LABELS "xvfb" TIMEOUT ${TESSARINE_TEST_TIMEOUT_S}
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=${scale};QTEST_FUNCTION_TIMEOUT=${TESSARINE_TEST_FUNCTION_TIMEOUT_MS}")
endforeach()
