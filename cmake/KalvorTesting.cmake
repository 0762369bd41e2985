# kalvor_add_test(NAME tst_x SOURCES a.cpp ... LIBS kalvor_core ...)
# Every test runs headless with a private HOME and runtime folder inside the
# build tree, so nothing is written outside it.
set(KALVOR_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(KALVOR_TEST_RUNTIME ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${KALVOR_TEST_HOME} ${KALVOR_TEST_RUNTIME})
file(CHMOD ${KALVOR_TEST_RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(kalvor_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kalvor_test_support Qt6::Test)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # Every test finds the scanning helper of this build.
  add_dependencies(${T_NAME} kalvor-scan)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${KALVOR_TEST_HOME};XDG_RUNTIME_DIR=${KALVOR_TEST_RUNTIME};KALVOR_USER_FOLDER=;KALVOR_SERVICE_URL=;KALVOR_SCAN_HELPER=$<TARGET_FILE:kalvor-scan>")
endfunction()
