# One library per source folder. Sources are picked up by glob so that a new module only needs its
# files; a folder without sources yet yields an interface library that forwards its deps.
#
# The libraries are shared: the programs and each of the test binaries then link only their own
# objects, and the libraries' code and debugging information exist once in the build folder
# instead of once per binary. Symbols keep the default visibility, so an `inline` variable of a
# header stays one object in the process whichever libraries use it. The programs and the tests
# find the libraries through an $ORIGIN-relative run path and so run from the build folder, even
# a moved one.
option(ZX6_SHARED_LIBS "Build the project's libraries as shared libraries" ON)
if(ZX6_SHARED_LIBS)
  set(ZX6_LIBRARY_TYPE SHARED)
else()
  set(ZX6_LIBRARY_TYPE STATIC)
endif()
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

include(${CMAKE_CURRENT_LIST_DIR}/Zx6Unity.cmake)

# moc reads only our own headers, which no target generates: a target's moc run need not wait
# until the libraries it links are built, and the layers compile side by side.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

set(ZX6_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDateTime>
  <QtCore/QObject> <QtCore/QTimer> <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QApplication>
  <vector> <map> <memory> <optional> <functional> <string>)

# One precompiled header for all libraries and one for all test binaries: compiling it once per
# target made a fifth of a full build.
# Written only when it differs: each configuration would otherwise make it new.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zx6_pch.cpp CONTENT "// Holder of the shared precompiled headers.\n")
add_library(zx6_pch_lib OBJECT ${CMAKE_BINARY_DIR}/zx6_pch.cpp)
target_link_libraries(zx6_pch_lib PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(zx6_pch_lib PRIVATE ${ZX6_PCH_HEADERS})
set_target_properties(zx6_pch_lib PROPERTIES AUTOMOC OFF)

# Uses the precompiled header `from` for the sources of `target`. moc's output for a target none
# of whose headers declares a QObject is empty: it compiles without the header rather than spend
# seconds loading it for nothing.
function(zx6_use_pch target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
  get_target_property(sources ${target} SOURCES)
  set(headers)
  foreach(src IN LISTS sources)
    get_filename_component(src ${src} ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${src}")
    if(EXISTS ${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  foreach(header IN LISTS headers)
    file(STRINGS ${header} qobject REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(qobject)
      return()
    endif()
  endforeach()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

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
    add_library(${name} ${ZX6_LIBRARY_TYPE} ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
    zx6_use_pch(${name} zx6_pch_lib)
    zx6_unity_batches(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()
