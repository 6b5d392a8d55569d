# Shared compile settings and the test helper.

# Warnings and sanitizers for every target of the project.
function(vl_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE
    QT_NO_SIGNALS_SLOTS_KEYWORDS QT_NO_URL_CAST_FROM_STRING)
  if(VL_SANITIZE)
    string(REPLACE ";" "," _san "${VL_SANITIZE}")
    target_compile_options(${target} PRIVATE -fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${_san})
  endif()
endfunction()

# Core code may not use Qt Widgets. Qt's base include folder would let
# <QtWidgets/...> resolve, so core targets get a folder of same-named headers
# that stop the build first.
function(vl_forbid_widgets target)
  set(_poison ${CMAKE_BINARY_DIR}/no-widgets)
  if(NOT EXISTS ${_poison}/.done)
    get_target_property(_inc Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    set(_msg "#error \"core code must not use Qt Widgets\"\n")
    file(WRITE ${_poison}/QtWidgets/QtWidgets "${_msg}")
    foreach(_dir ${_inc})
      if(_dir MATCHES "QtWidgets$" AND EXISTS ${_dir})
        file(GLOB _hdrs RELATIVE ${_dir} ${_dir}/*)
        foreach(_h ${_hdrs})
          if(NOT IS_DIRECTORY ${_dir}/${_h})
            file(WRITE ${_poison}/QtWidgets/${_h} "${_msg}")
          endif()
        endforeach()
      endif()
    endforeach()
    file(WRITE ${_poison}/.done "")
  endif()
  target_include_directories(${target} BEFORE PRIVATE ${_poison})
endfunction()

# vl_add_test(name SOURCES a.cpp ... LIBS lib ... [WIDGETS])
# Builds a GoogleTest executable and registers it with CTest, headless.
function(vl_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vl_target_defaults(${name})
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vl_test_main_widgets)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vl_test_main)
    vl_forbid_widgets(${name})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VL_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    TIMEOUT 600)
endfunction()
