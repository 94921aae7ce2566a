# One static library per source folder. Sources are picked up by glob so that a new module only
# needs its files; a folder without sources yet yields an interface library that forwards its deps.
set(ZX6_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDateTime>
  <QtCore/QObject> <QtCore/QTimer> <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QApplication>
  <vector> <map> <memory> <optional> <functional> <string>)

# One precompiled header for all libraries and one for all test binaries: compiling it once per
# target made a fifth of a full build.
file(WRITE ${CMAKE_BINARY_DIR}/zx6_pch.cpp "// Holder of the shared precompiled headers.\n")
add_library(zx6_pch_lib OBJECT ${CMAKE_BINARY_DIR}/zx6_pch.cpp)
target_link_libraries(zx6_pch_lib PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(zx6_pch_lib PRIVATE ${ZX6_PCH_HEADERS})

function(zx6_add_library name dir)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  # Subfolders that form a library of their own.
  foreach(sub ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${sub}/")
    list(FILTER hdrs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(${name} REUSE_FROM zx6_pch_lib)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()
