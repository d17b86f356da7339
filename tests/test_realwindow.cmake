# The window on a real X server: Xvfb through xvfb-run, the sample marketplace on loopback.
add_executable(test_realwindow test_realwindow.cpp)
target_link_libraries(test_realwindow PRIVATE tessarine_ui sample_marketplace Qt6::Test)
add_test(NAME test_realwindow
  COMMAND xvfb-run -a -s "-screen 0 1280x800x24" $<TARGET_FILE:test_realwindow>)
set_tests_properties(test_realwindow PROPERTIES LABELS "xvfb" TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_MEDIA_BACKEND=gstreamer")
