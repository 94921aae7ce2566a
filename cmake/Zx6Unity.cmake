# Unity builds: a target's sources compile in batches, each batch one translation unit, so that the
# precompiled header is loaded, and the headers and templates that the files share are compiled,
# once per batch instead of once per file. Loading the precompiled header alone costs a few
# seconds, more than many of our files take to compile.
#
# Our files keep their helpers private in an anonymous namespace under short names (T, L, CR,
# CloseQuietly...), and several files of a folder have their own. In one translation unit these
# would be redefinitions, or worse, overloads of one another that change silently which one a call
# reaches. So the batches are not cut blindly: each source is read for the names it declares at
# file scope in an anonymous namespace or as static, the macros it leaves defined and the
# namespaces it opens with a using-directive, and a source joins a batch only if
# - none of its file-scope names is already declared by a file of the batch;
# - it opens the same namespaces as the files of the batch (a directive at file scope reaches every
#   file after it, so a batch's files all see the names they see on their own);
# - no file before it left a macro defined.
# The reading follows the project's layout (clang-format: declarations of a namespace start in the
# first column, an anonymous namespace ends with `} // namespace`). Since the batches depend on
# the sources' text, every source is a dependency of the configuration: an edit that adds a name
# re-runs CMake, which cuts the batches again. -DZX6_UNITY_REPORT=ON lists the batches.
option(ZX6_UNITY_BUILD "Compile each target's sources in batches" ON)
set(ZX6_UNITY_BATCH_SIZE 8 CACHE STRING "Most sources in one batch of a unity build")

# The file-scope names, the namespaces opened and the macros left defined by one source.
function(zx6_file_scope src out_names out_opens out_macros)
  file(READ ${src} text)
  # Protect what a CMake list would split on or group by.
  string(REPLACE ";" "<sc>" text "${text}")
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  string(REGEX MATCHALL "(^|\n)(namespace|}|static |using |typedef |#define |#undef |[A-Za-z_])[^\n]*"
         lines "\n${text}")
  set(names)
  set(opens)
  set(macros)
  set(anonymous FALSE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n" "" line "${line}")
    if(line MATCHES "^namespace *{")
      set(anonymous TRUE)
      continue()
    elseif(line MATCHES "^} // namespace$")
      set(anonymous FALSE)
      continue()
    elseif(line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_]*) *= *(::)?([A-Za-z0-9_:]+)")
      list(APPEND names "${CMAKE_MATCH_1}=${CMAKE_MATCH_3}")
      continue()
    elseif(line MATCHES "^using namespace ([A-Za-z0-9_:]+)")
      list(APPEND opens ${CMAKE_MATCH_1})
      continue()
    elseif(line MATCHES "^#define ([A-Za-z0-9_]+)")
      list(APPEND macros ${CMAKE_MATCH_1})
      continue()
    elseif(line MATCHES "^#undef ([A-Za-z0-9_]+)")
      list(REMOVE_ITEM macros ${CMAKE_MATCH_1})
      continue()
    endif()
    if(line MATCHES "^using +(::)?([A-Za-z0-9_:]+::)([A-Za-z_][A-Za-z0-9_]*) *<sc>")
      # At file scope too: a using-declaration reaches every file after it in the batch.
      list(APPEND names "${CMAKE_MATCH_3}=${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      continue()
    endif()
    if(NOT anonymous AND NOT line MATCHES "^static ")
      continue()
    endif()
    if(line MATCHES "^(template|namespace|using namespace|#|//|public|private|protected)"
       OR line MATCHES "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_[A-Z_]+) *\\(")
      continue()
    endif()
    string(REGEX REPLACE "^((static|inline|constexpr|const|extern|thread_local) +)+" "" line "${line}")
    if(line MATCHES "^(struct|class|union|enum class|enum struct|enum) +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^using +(::)?([A-Za-z0-9_:]+::)([A-Za-z_][A-Za-z0-9_]*) *<sc>")
      # A using-declaration names what it brings in; two files that bring in the same one agree.
      list(APPEND names "${CMAKE_MATCH_3}=${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    elseif(line MATCHES "^typedef .*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *(<sc>|$)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) *\\( *([A-Za-z_][A-Za-z0-9_]*)")
      # A macro that declares something, named by its first argument: Q_LOGGING_CATEGORY(lc, ...).
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^([^(={]*[^A-Za-z0-9_:(={])?(~?[A-Za-z_][A-Za-z0-9_]*)(::[A-Za-z0-9_~:]+)? *(\\(|=|{|<sc>|<lb>)")
      # A function or a variable, named by the identifier before its parameters or its
      # initialiser; a member defined outside its class counts as its class.
      list(APPEND names ${CMAKE_MATCH_2})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES opens)
  list(SORT opens)
  set(${out_names} "${names}" PARENT_SCOPE)
  set(${out_opens} "${opens}" PARENT_SCOPE)
  set(${out_macros} "${macros}" PARENT_SCOPE)
endfunction()

# Compiles the .cpp sources of `target` in batches cut as above.
function(zx6_unity_batches target)
  if(NOT ZX6_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(count 0)
  foreach(src IN LISTS sources)
    get_filename_component(src ${src} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    zx6_file_scope(${src} names opens macros)
    set(placed "")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        list(LENGTH b${i}_files n)
        if(b${i}_closed OR n GREATER_EQUAL ZX6_UNITY_BATCH_SIZE)
          continue()
        endif()
        set(fits TRUE)
        foreach(name IN LISTS names)
          string(REGEX REPLACE "=.*" "" base "${name}")
          if(base IN_LIST b${i}_bases AND NOT (name MATCHES "=" AND name IN_LIST b${i}_names))
            set(fits FALSE)
            break()
          endif()
        endforeach()
        if(NOT "${b${i}_opens}" STREQUAL "${opens}")
          set(fits FALSE)
        endif()
        if(fits)
          set(placed ${i})
          break()
        endif()
      endforeach()
    endif()
    if(placed STREQUAL "")
      set(placed ${count})
      math(EXPR count "${count} + 1")
      set(b${placed}_names)
      set(b${placed}_bases)
      set(b${placed}_files)
      set(b${placed}_closed FALSE)
    endif()
    list(APPEND b${placed}_files ${src})
    list(APPEND b${placed}_names ${names})
    foreach(name IN LISTS names)
      string(REGEX REPLACE "=.*" "" base "${name}")
      list(APPEND b${placed}_bases ${base})
    endforeach()
    set(b${placed}_opens "${opens}")
    if(macros)
      set(b${placed}_closed TRUE)
    endif()
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${placed})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # The warning is for a header that uses a type of an anonymous namespace; in a batch every
  # source but the first looks like such a header. Builds without batches keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ZX6_UNITY_REPORT)
    foreach(i RANGE ${count})
      if(b${i}_files)
        message(STATUS "${target} batch ${i}: ${b${i}_files}")
      endif()
    endforeach()
  endif()
endfunction()
