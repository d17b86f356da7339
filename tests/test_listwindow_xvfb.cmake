# 我的清单 as a real window on a private X server (a private Xvfb), driven by xdotool.
add_executable(test_listwindow_xvfb test_listwindow_xvfb.cpp OpenedUrls.h)
target_link_libraries(test_listwindow_xvfb PRIVATE tessarine_ui Qt6::Test)
add_test(NAME test_listwindow_xvfb
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_on_xvfb.sh 1280x800x24 $<TARGET_FILE:test_listwindow_xvfb>)
set_tests_properties(test_listwindow_xvfb PROPERTIES LABELS "xvfb" TIMEOUT ${TESSARINE_TEST_TIMEOUT_S}
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QTEST_FUNCTION_TIMEOUT=${TESSARINE_TEST_FUNCTION_TIMEOUT_MS}")
