# The tray test needs a real X display: run_tray_test.sh starts Xvfb and a tray panel, then
# drives test_tray_xvfb_probe. Exit code 77 means the tools were missing: reported as skipped.
add_executable(test_tray_xvfb_probe test_tray_xvfb.cpp)
target_link_libraries(test_tray_xvfb_probe PRIVATE tessarine_ui Qt6::Test)
add_test(NAME test_tray_xvfb COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_tray_test.sh $<TARGET_FILE:test_tray_xvfb_probe>)
set_tests_properties(test_tray_xvfb PROPERTIES LABELS "xvfb" SKIP_RETURN_CODE 77 TIMEOUT 120)
