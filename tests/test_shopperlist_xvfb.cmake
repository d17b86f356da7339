# The shopper's list in the window on a real X server (a private Xvfb), driven by xdotool; a second
# start of the program itself hands over to the first window.
add_executable(test_shopperlist_xvfb test_shopperlist_xvfb.cpp)
target_link_libraries(test_shopperlist_xvfb PRIVATE tessarine_ui sample_marketplace Qt6::Test)
target_compile_definitions(test_shopperlist_xvfb PRIVATE TESSARINE_PROGRAM="$<TARGET_FILE:tessarine>")
add_dependencies(test_shopperlist_xvfb tessarine)
add_test(NAME test_shopperlist_xvfb
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_on_xvfb.sh 1280x800x24 $<TARGET_FILE:test_shopperlist_xvfb>)
set_tests_properties(test_shopperlist_xvfb PROPERTIES LABELS "xvfb" TIMEOUT ${TESSARINE_TEST_TIMEOUT_S}
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QTEST_FUNCTION_TIMEOUT=${TESSARINE_TEST_FUNCTION_TIMEOUT_MS}")
