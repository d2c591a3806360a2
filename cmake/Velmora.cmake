# The standard headers most files include, parsed once per library and test executable instead of once per file
# (test executables add GoogleTest's header).
# Each target precompiles its own, with its own flags, so the normal, thread-sanitised and address-sanitised
# builds each get a header that matches them.
option(VELMORA_PCH "Precompile the common standard headers of each library and test executable" ON)
set(VELMORA_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
function(velmora_precompile target)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  # A target of one or two files would spend more on the header than it saves.
  if(VELMORA_PCH AND count GREATER 2)
    target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# One library per module; a module's sources are every .cpp under its folders, so adding a file needs no
# edit here. A folder that does not exist is a mistake in the list (a typo, a folder moved away) and stops the
# configure step; a folder with headers only becomes an interface library. EXCLUDE drops sub-folders that
# another module owns.
function(velmora_module name)
  cmake_parse_arguments(M "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS M_DIRS)
    if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
      message(FATAL_ERROR "${name}: module folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} does not exist")
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    velmora_precompile(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# Extra compile flags of the test sources. The sanitizer builds compile them without optimisation: the
# sanitizers check at least as much there, the libraries under test keep the build's -O1, and the test files,
# over half of those builds' compile time, build in about half the time (the heaviest tests run about a tenth
# longer). The optimised build compiles its tests like the game.
if(VELMORA_SANITIZE OR VELMORA_TSAN)
  set(velmora_test_cxx_flags -O0)
else()
  set(velmora_test_cxx_flags "")
endif()
set(VELMORA_TEST_CXX_FLAGS "${velmora_test_cxx_flags}" CACHE STRING "Extra compile flags of the test sources")

# One test executable per module folder under tests/; every .cpp in it is part of the executable. DEPS are the
# libraries it tests (and nothing above them).
function(velmora_test_module name dir)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
    message(FATAL_ERROR "${name}: test folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} does not exist")
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_CXX_FLAGS})
  # Every test file includes GoogleTest, the biggest header it parses.
  velmora_precompile(${name} <gtest/gtest.h>)
  target_link_libraries(${name} PRIVATE ${T_DEPS} velmora_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMORA_ASSETS=${PROJECT_SOURCE_DIR}/assets;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
