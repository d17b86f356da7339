# The tray test needs a real X display: run_tray_test.sh starts Xvfb and a tray panel, then
# drives test_tray_xvfb_probe. It fails, saying why, when Xvfb or the tray cannot be started.
add_executable(test_tray_xvfb_probe test_tray_xvfb.cpp)
target_link_libraries(test_tray_xvfb_probe PRIVATE tessarine_ui Qt6::Test)
add_test(NAME test_tray_xvfb COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_tray_test.sh $<TARGET_FILE:test_tray_xvfb_probe>)
set_tests_properties(test_tray_xvfb PROPERTIES LABELS "xvfb" TIMEOUT ${TESSARINE_TEST_TIMEOUT_S})
