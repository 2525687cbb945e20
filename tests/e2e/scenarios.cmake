# Scenarios: GoogleTest programs on the host (tests/e2e/*_test.cpp) that build SFX
# files, run them under Wine with the driver and compare transcript and files.
# They share the one Xvfb display, so they run one at a time.
include(GoogleTest)

set(QP_E2E_WIN32_DIR ${QP_STUB_BINARY_DIR}/tests/e2e/win32)
add_library(qp_e2e_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/scenario.cpp)
target_link_libraries(qp_e2e_support PUBLIC qp_test_support GTest::gtest)
target_compile_definitions(qp_e2e_support PUBLIC
  QP_STUB_EXE="${QP_STUB_EXE}"
  QP_E2E_DRIVER="${QP_E2E_WIN32_DIR}/qpdrive.exe"
  QP_E2E_MARKER="${QP_E2E_WIN32_DIR}/qpmarker.exe"
  QP_E2E_SETUP="${QP_E2E_WIN32_DIR}/qpsetup.exe"
  QP_E2E_PLANTED="${QP_E2E_WIN32_DIR}/planted.dll"
  QP_E2E_DIR="${CMAKE_CURRENT_LIST_DIR}"
  QP_WINE_STATE="${QP_WINE_STATE}")
add_dependencies(qp_e2e_support stub)

set(QP_E2E_TESTS
  archive_errors_test
  busy_test
  create_test
  customised_stub_test
  exit_code_test
  file_list_test
  folder_limits_test
  launch_test
  library_search_test
  long_temp_folder_test
  main_dialog_test
  manifest_test
  many_entries_test
  password_test
  private_folder_test
  setup_mode_test
  responsive_test
  signed_sfx_test
  startup_test
  utf8_names_test)
foreach(test_name ${QP_E2E_TESTS})
  add_executable(e2e_${test_name} ${CMAKE_CURRENT_LIST_DIR}/${test_name}.cpp)
  # The core's messages and prompts go to the test UI, linked into each program.
  target_link_libraries(e2e_${test_name} PRIVATE qp_test_ui qp_e2e_support GTest::gtest_main)
  if(TARGET qpsfx)
    add_dependencies(e2e_${test_name} qpsfx)
    target_compile_definitions(e2e_${test_name} PRIVATE QP_QPSFX="$<TARGET_FILE:qpsfx>")
  endif()
  gtest_discover_tests(e2e_${test_name} TEST_PREFIX "wine." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS wine FIXTURES_REQUIRED wine RESOURCE_LOCK wine_desktop TIMEOUT 180)
endforeach()
