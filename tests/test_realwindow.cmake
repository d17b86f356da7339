# The window on a real X server (a private Xvfb), the sample marketplace on loopback.
add_executable(test_realwindow test_realwindow.cpp)
target_link_libraries(test_realwindow PRIVATE tessarine_ui sample_marketplace Qt6::Test)
add_test(NAME test_realwindow
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_on_xvfb.sh 1280x800x24 $<TARGET_FILE:test_realwindow>)
set_tests_properties(test_realwindow PROPERTIES LABELS "xvfb" TIMEOUT ${TESSARINE_TEST_TIMEOUT_S}
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_MEDIA_BACKEND=gstreamer;QTEST_FUNCTION_TIMEOUT=${TESSARINE_TEST_FUNCTION_TIMEOUT_MS}")
