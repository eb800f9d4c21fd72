# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build-win/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build-win/tests/orvik_fixture_tests[1]_include.cmake")
add_test([=[Install.ProgramAndManualPage]=] "/usr/bin/cmake" "-DBUILD_DIR=/work/main/build-win" "-DPREFIX=/work/main/build-win/tests/install-check" "-DSOURCE_DIR=/work/main" "-P" "/work/main/tests/install_check.cmake")
set_tests_properties([=[Install.ProgramAndManualPage]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;52;add_test;/work/main/tests/CMakeLists.txt;0;")
