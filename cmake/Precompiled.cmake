# Precompiled headers: the Qt, standard library and GoogleTest headers nearly
# every file includes, parsed once per build tree instead of once per file.
#
# gcc takes a precompiled header only where it was made with the same code
# generation flags (-fPIC for libraries, -fPIE for programs), so there are
# makers: one for libraries, one for programs, one for the test programs of
# each folder (GoogleTest and QtTest on top). Every target of ours reuses one of them
# (tervana_strict does that), and gets the Qt include folders and
# definitions at compile time so that all of them are compiled alike. An
# unusable precompiled header is a warning (-Winvalid-pch), so an error
# under -Werror: a mismatch shows at once.
#
# clang refuses a precompiled header made with other flags outright (the
# fuzz libraries get coverage flags of their own), so it stays gcc only.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tervana_pch_default ON)
else()
  set(tervana_pch_default OFF)
endif()
option(TERVANA_PCH "Precompile the Qt, standard library and GoogleTest headers (gcc)" ${tervana_pch_default})

# ccache caches compilations with a precompiled header only when told the
# header's time stamps and its macros may be taken as they are.
if(TERVANA_PCH)
  foreach(lang C CXX)
    set(launcher "${CMAKE_${lang}_COMPILER_LAUNCHER}")
    if(launcher MATCHES "ccache$" AND NOT launcher MATCHES "SLOPPINESS")
      set(CMAKE_${lang}_COMPILER_LAUNCHER env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${launcher})
    endif()
  endforeach()
endif()

set(TERVANA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <thread>
  <vector>
  <QApplication> <QByteArray> <QDateTime> <QDialog> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QLabel> <QLineEdit> <QList> <QObject> <QPainter> <QProcess> <QPushButton>
  <QRegularExpression> <QString> <QStringList> <QThread> <QTimer> <QWidget>)
# QtTest's headers stay out: they test for the Qt modules a test links
# (QT_NETWORK_LIB, ...), which differ from test to test, and gcc refuses a
# precompiled header whose macros a file defines otherwise.
set(TERVANA_PCH_TEST_HEADERS ${TERVANA_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# The Qt modules whose headers are in the precompiled header: include folders
# and definitions only, nothing linked.
function(tervana_pch_compile_with target)
  foreach(module Core Gui Widgets)
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Qt's own targets add -fPIC to whoever links them, the makers included; a
  # program that links no Qt must be compiled alike or gcc refuses the header.
  target_compile_options(${target} PRIVATE -fPIC)
endfunction()

# Makes the maker NAME of precompiled HEADERS, linked with the libraries after them.
function(tervana_pch_maker name)
  cmake_parse_arguments(M "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/tervana_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "int main() { return 0; }\n")
  endif()
  if(M_LIBS STREQUAL "STATIC")
    add_library(${name} STATIC ${source})
    set(M_LIBS)
  else()
    add_executable(${name} ${source})
  endif()
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  tervana_pch_compile_with(${name})
  # Built (the reusers wait for it), so linked like the programs are.
  target_link_libraries(${name} PRIVATE Qt6::Widgets ${M_LIBS})
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_precompile_headers(${name} PRIVATE ${M_HEADERS})
endfunction()

if(TERVANA_PCH)
  tervana_pch_maker(tervana_pch_lib HEADERS ${TERVANA_PCH_HEADERS} LIBS STATIC)
  tervana_pch_maker(tervana_pch_exe HEADERS ${TERVANA_PCH_HEADERS})
endif()

# Makes target reuse the precompiled header of its kind; KIND "test" for test programs.
function(tervana_use_pch target)
  if(NOT TERVANA_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(ARGV1 STREQUAL "test")
    # QtTest defines QT_TESTCASE_BUILDDIR as the test's folder, and gcc takes
    # a precompiled header only with the same definitions: one maker a folder.
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "tervana_pch_test_${folder}" maker)
    if(NOT TARGET ${maker})
      tervana_pch_maker(${maker} HEADERS ${TERVANA_PCH_TEST_HEADERS} LIBS GTest::gtest GTest::gmock Qt6::Test)
    endif()
    target_link_libraries(${target} PRIVATE Qt6::Test)
  elseif(type STREQUAL "EXECUTABLE")
    set(maker tervana_pch_exe)
    # The Qt headers in the precompiled header ask for Qt's version tag: a
    # program that uses no Qt of its own still links the library that has it.
    target_link_libraries(${target} PRIVATE Qt6::Core)
  elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
    set(maker tervana_pch_lib)
  else()
    return()
  endif()
  tervana_pch_compile_with(${target})
  target_precompile_headers(${target} REUSE_FROM ${maker})
endfunction()
