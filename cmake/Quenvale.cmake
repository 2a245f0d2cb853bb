# Helpers shared by every subsystem folder.

set(QV_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# One precompiled-header target whose PCH every library and test reuses.
add_library(qv_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(qv_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_compile_definitions(qv_pch PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
target_compile_options(qv_pch PRIVATE ${QV_WARNINGS})
target_precompile_headers(qv_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
# The sanitizers of the build, on every target that links qv_pch (and on the backend, which does not).
if(QV_SANITIZE)
  # Undefined behaviour stops the program as an address fault does: a finding is a failed test, never a
  # line in a log that passes.
  set(QV_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
  set(QV_SANITIZER_COMPILE_OPTIONS ${QV_SANITIZER_LINK_OPTIONS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(QV_SANITIZE_THREAD)
  set(QV_SANITIZER_LINK_OPTIONS -fsanitize=thread)
  set(QV_SANITIZER_COMPILE_OPTIONS ${QV_SANITIZER_LINK_OPTIONS} -fno-omit-frame-pointer)
endif()
function(qv_sanitize target)
  if(QV_SANITIZER_LINK_OPTIONS)
    target_compile_options(${target} PUBLIC ${QV_SANITIZER_COMPILE_OPTIONS})
    target_link_options(${target} PUBLIC ${QV_SANITIZER_LINK_OPTIONS})
  endif()
endfunction()
qv_sanitize(qv_pch)

# Every target of the build, in all folders.
function(qv_all_targets out)
  set(_all "")
  set(_folders ${CMAKE_SOURCE_DIR})
  while(_folders)
    list(POP_FRONT _folders _folder)
    get_property(_subfolders DIRECTORY ${_folder} PROPERTY SUBDIRECTORIES)
    list(APPEND _folders ${_subfolders})
    get_property(_targets DIRECTORY ${_folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _all ${_targets})
  endwhile()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Every program of the ThreadSanitizer build starts its child processes as the sanitizer expects (see the
# file); called once every program is declared.
function(qv_link_sanitizer_children)
  if(NOT QV_SANITIZE_THREAD)
    return()
  endif()
  add_library(qv_sanitizer_children OBJECT ${CMAKE_SOURCE_DIR}/cmake/ThreadSanitizerChildren.cpp)
  set_target_properties(qv_sanitizer_children PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  qv_all_targets(_targets)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      target_sources(${_target} PRIVATE $<TARGET_OBJECTS:qv_sanitizer_children>)
    endif()
  endforeach()
endfunction()

# Moc runs only for targets that have something to moc. Most test programs have none, yet each would
# scan its files and compile an empty moc unit that loads the whole precompiled header: minutes of a
# cold two-core build. A source that does not exist yet (generated) keeps moc on for its target.
function(qv_moc_only_where_needed)
  qv_all_targets(_targets)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_automoc ${_target} AUTOMOC)
    if(NOT _automoc OR NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_folder ${_target} SOURCE_DIR)
    set(_needed FALSE)
    foreach(_source ${_sources})
      if(_source MATCHES "^\\$<")
        set(_needed TRUE)
        break()
      endif()
      get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_folder})
      if(NOT EXISTS ${_path})
        if(_path MATCHES "_environment\\.cpp$")
          continue() # the test programs' generated environment: plain data
        endif()
        set(_needed TRUE)
        break()
      endif()
      get_filename_component(_stem ${_path} NAME_WLE)
      get_filename_component(_dir ${_path} DIRECTORY)
      foreach(_file ${_path} ${_dir}/${_stem}.h ${_dir}/${_stem}.hpp ${_dir}/${_stem}_p.h)
        if(EXISTS ${_file} AND NOT IS_DIRECTORY ${_file})
          file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include +[\"<][^\">]*\\.moc[\">]|#include +[\"<]moc_")
          if(_hits)
            set(_needed TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(_needed)
        break()
      endif()
    endforeach()
    if(NOT _needed)
      set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
    elseif(QV_MOC_CACHED)
      set_target_properties(${_target} PROPERTIES AUTOMOC_EXECUTABLE ${QV_MOC_CACHED})
    endif()
  endforeach()
endfunction()

# Moc through cmake/moc-cache (see there), where Python is. It runs the interpreter itself, not the python3 found
# first: a version manager's launcher script (pyenv's shim) takes seconds a start on a busy machine, once per header.
find_program(QV_PYTHON3 python3)
if(QV_PYTHON3 AND NOT (QV_PYTHON3_FROM STREQUAL QV_PYTHON3 AND EXISTS "${QV_PYTHON3_ITSELF}"))
  execute_process(COMMAND ${QV_PYTHON3} -c "import sys; print(sys.executable)" OUTPUT_VARIABLE _python
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0 OR NOT EXISTS "${_python}")
    set(_python ${QV_PYTHON3})
  endif()
  set(QV_PYTHON3_ITSELF ${_python} CACHE INTERNAL "The interpreter QV_PYTHON3 starts")
  set(QV_PYTHON3_FROM ${QV_PYTHON3} CACHE INTERNAL "What QV_PYTHON3_ITSELF was found from")
endif()
get_target_property(_moc Qt6::moc LOCATION)
if(QV_PYTHON3 AND _moc)
  set(QV_MOC_CACHED ${CMAKE_BINARY_DIR}/moc-cached)
  # -E -S: no PYTHON* variables, no site packages; the cache needs the standard library only.
  file(CONFIGURE OUTPUT ${QV_MOC_CACHED} CONTENT
       "#!/bin/sh\nexec '${QV_PYTHON3_ITSELF}' -E -S '${CMAKE_SOURCE_DIR}/cmake/moc-cache' '${CMAKE_SOURCE_DIR}' '${_moc}' \"$@\"\n"
       @ONLY)
  file(CHMOD ${QV_MOC_CACHED} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endif()

# The unity build's batches (QV_UNITY_BUILD), written here instead of by CMake. CMake's batch files include each
# source by its absolute path: another clone's batch is another text, which the compiler cache's direct mode
# cannot match, so every batch is preprocessed again, the precompiled header's Qt as plain text. These name each
# source from the checkout (found through -iquote), the same text in every clone. Called once every target is
# declared. The rules are CMake's: files of a target whose UNITY_BUILD is off, or that set
# SKIP_UNITY_BUILD_INCLUSION or flags of their own, are compiled alone; the rest, in the target's order,
# QV_UNITY_BATCH_SIZE to a batch.
function(qv_unity_batches)
  if(NOT QV_UNITY_BUILD)
    return()
  endif()
  qv_all_targets(_targets)
  set(_kinds "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
  # A source that a target without batches compiles, by folder: marking it as batched would take it from that
  # target too (source properties belong to a folder, not a target).
  set(_alone "")
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_unity ${_target} UNITY_BUILD)
    if(_type MATCHES ${_kinds} AND NOT _unity)
      get_target_property(_sources ${_target} SOURCES)
      get_target_property(_folder ${_target} SOURCE_DIR)
      foreach(_source ${_sources})
        get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_folder})
        list(APPEND _alone "${_folder}|${_path}")
      endforeach()
    endif()
  endforeach()
  # First every target's batches, then the properties: a source two targets of a folder share is in both.
  set(_batched "")
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_unity ${_target} UNITY_BUILD)
    if(NOT _type MATCHES ${_kinds} OR NOT _unity)
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_folder ${_target} SOURCE_DIR)
    set(_files "")
    foreach(_source ${_sources})
      if(_source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_folder})
      if(NOT _path MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS ${_path} OR "${_folder}|${_path}" IN_LIST _alone)
        continue()
      endif()
      set(_own FALSE)
      foreach(_property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                        COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(_value ${_path} TARGET_DIRECTORY ${_target} ${_property})
        if(_value)
          set(_own TRUE)
        endif()
      endforeach()
      if(NOT _own)
        list(APPEND _files ${_path})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _files)
    set_target_properties(${_target} PROPERTIES UNITY_BUILD OFF)
    if(NOT _files)
      continue()
    endif()
    get_target_property(_binary ${_target} BINARY_DIR)
    set(_dir ${_binary}/CMakeFiles/${_target}.dir/Unity)
    set(_index 0)
    set(_batches "")
    while(_files)
      set(_text "// Generated by qv_unity_batches: ${_target}, batch ${_index}.\n\n")
      foreach(_n RANGE 1 ${QV_UNITY_BATCH_SIZE})
        if(NOT _files)
          break()
        endif()
        list(POP_FRONT _files _path)
        file(RELATIVE_PATH _include ${CMAKE_SOURCE_DIR} ${_path})
        if(_include MATCHES "^\\.\\./")
          set(_include ${_path})
        endif()
        string(APPEND _text "#include \"${_include}\"\n\n")
        list(APPEND _batched "${_target}|${_path}")
      endforeach()
      # Rewritten only when it changes: an unchanged batch is not compiled again.
      set(_batch ${_dir}/unity_${_index}_cxx.cxx)
      file(WRITE ${_batch}.new "${_text}")
      file(COPY_FILE ${_batch}.new ${_batch} ONLY_IF_DIFFERENT)
      file(REMOVE ${_batch}.new)
      list(APPEND _batches ${_batch})
      math(EXPR _index "${_index} + 1")
    endwhile()
    target_sources(${_target} PRIVATE ${_batches})
    # Quoted includes look in the including file's folder first: a batched file still finds its neighbours.
    # The compiler cache hashes the option as a path relative to the checkout. Only the batches have it: the
    # other files' compiles, and the precompiled headers', stay as they were, and so do their cache entries.
    set_source_files_properties(${_batches} TARGET_DIRECTORY ${_target} PROPERTIES SKIP_AUTOGEN ON
                                COMPILE_OPTIONS "-iquote;${CMAKE_SOURCE_DIR}")
  endforeach()
  foreach(_entry ${_batched})
    string(REPLACE "|" ";" _entry "${_entry}")
    list(GET _entry 0 _target)
    list(GET _entry 1 _path)
    set_source_files_properties(${_path} TARGET_DIRECTORY ${_target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
endfunction()

# Every unit test program and what it runs (helpers, stand-ins, the backend): what the sanitizer run builds.
add_custom_target(qv_unit_tests)

# qv_build_paths(target NAME value [NAME value ...])
# Paths of this checkout and its build that a target's code needs (a resources folder, a helper program), as
# macros of a header of the target's own, BuildPaths.h, included by the files that use them. As compile
# definitions they would reach every file of the target, and another clone of the project would compile
# them all again instead of taking them from the compiler cache.
function(qv_build_paths target)
  set(_pairs ${ARGN})
  while(_pairs)
    list(POP_FRONT _pairs _name _value)
    set_property(TARGET ${target} APPEND PROPERTY QV_BUILD_PATHS "#define ${_name} \"${_value}\"")
  endwhile()
  # A later call for the same target adds its lines to the one header.
  get_target_property(_generated ${target} QV_BUILD_PATHS_HEADER)
  if(_generated)
    return()
  endif()
  set(_folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths)
  file(GENERATE OUTPUT ${_folder}/BuildPaths.h CONTENT
       "// Generated: paths of this build that ${target} uses.\n#pragma once\n$<JOIN:$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},QV_BUILD_PATHS>>,\n>\n")
  set_property(TARGET ${target} PROPERTY QV_BUILD_PATHS_HEADER ${_folder}/BuildPaths.h)
  target_include_directories(${target} PRIVATE ${_folder})
  # The files that read the header (themselves or through a header of theirs) are compiled alone: in a batch
  # they would take the whole batch out of the cache.
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_folder ${target} SOURCE_DIR)
  foreach(_source ${_sources})
    get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_source_folder})
    if(NOT _path MATCHES "\\.cpp$" OR NOT EXISTS ${_path})
      continue()
    endif()
    get_filename_component(_dir ${_path} DIRECTORY)
    file(STRINGS ${_path} _includes REGEX "^#include \"[^\"]+\"")
    foreach(_include ${_includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _name "${_include}")
      set(_reads FALSE)
      if(_name STREQUAL "BuildPaths.h")
        set(_reads TRUE)
      elseif(EXISTS ${_dir}/${_name})
        file(STRINGS ${_dir}/${_name} _reads REGEX "^#include \"BuildPaths\\.h\"")
      endif()
      if(_reads)
        set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

function(qv_use_pch target)
  target_precompile_headers(${target} REUSE_FROM qv_pch)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
endfunction()

# Test programs and their helpers are compiled without optimisation and without debug information: the
# code under test keeps the build's flags, and the tests' own code (mostly template-heavy assertions and
# fixtures, whose failures name their lines themselves) compiles in about half the time. Their precompiled
# header is made with the same flags, or GCC would refuse it.
set(QV_TEST_CXX_OPTIONS -O0 -g0)
add_library(qv_pch_test STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(qv_pch_test PUBLIC qv_pch)
target_compile_options(qv_pch_test PRIVATE ${QV_WARNINGS} ${QV_TEST_CXX_OPTIONS})
target_precompile_headers(qv_pch_test PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)

function(qv_use_test_pch target)
  target_precompile_headers(${target} REUSE_FROM qv_pch_test)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS} ${QV_TEST_CXX_OPTIONS})
endfunction()

# qv_add_subsystem(name [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
# Without SOURCES every .cpp of the folder (not linux/) is taken. DEPS: what the library's headers include,
# which its users then compile against too; PRIVATE_DEPS: what only its sources use (still linked into the
# programs, but not offered to their includes).
function(qv_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(APPEND ARG_SOURCES ${_headers})
  endif()
  add_library(qv_${name} STATIC ${ARG_SOURCES})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC qv_pch ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qv_use_pch(qv_${name})
  set_property(GLOBAL APPEND PROPERTY QV_SUBSYSTEM_LIBRARIES qv_${name})
endfunction()

# qv_add_test(name [SOURCES ...] [DEPS ...] [LABELS ...] [ENV ...] [LOCK ...] [SERIAL])
# Without SOURCES every .cpp of the folder is taken. A unit program runs as one CTest test, the whole
# program in one process with its cases shuffled (test_<name>.shuffled); QV_TEST_EACH_CASE also makes
# each of its cases a test of its own. Programs that drive a desktop, a sound server or terminals
# (labels x11, wayland, pulse, tmux) run each case alone, in its own process. Their cases are found when
# they run, and that discovery writes the properties out flat: give such a program one label and one lock.
# LOCK: CTest resource locks; tests holding the same lock never run at the same time. "desktop": the
# program as it starts (its speech and language-model servers on their fixed loopback ports, its sweep of
# servers left behind by any run). "display": a private display and nothing the program shares, so these run
# beside the "desktop" ones.
# SERIAL: the test drives a whole desktop and must not compete with the rest for the processors.
# WHOLE_RUN_SKIPS: gtest patterns left out of the shuffled whole run: cases that run the whole program for
# minutes and share nothing with the other cases of their process, so a second run only costs time. Such a
# case starts before every other test: the run cannot end sooner than it does.
# COST: about how many seconds the whole run takes on two cores (the plain or the sanitizer build, whichever
# is longer), for the programs that take minutes. CTest starts the costliest first; without it a long program
# that a fresh build's CTest (no times recorded yet) happens to start last is the tail of the run.
function(qv_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "COST" "SOURCES;DEPS;LABELS;ENV;LOCK;NO_UNITY;WHOLE_RUN_SKIPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE qv_testsupport ${ARG_DEPS} GTest::gmock)
  qv_use_test_pch(test_${name})
  # The test files of a program are compiled in batches, as the libraries are (QV_UNITY_BUILD), which
  # saves most of the per-unit cost on a small machine. A file whose own helpers clash with another's (same names in
  # anonymous namespaces) is named in NO_UNITY and compiled alone.
  if(ARG_NO_UNITY)
    list(TRANSFORM ARG_NO_UNITY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARG_NO_UNITY} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # Fixtures in anonymous namespaces are fine in one file; batched, GCC warns about each of their cases.
  target_compile_options(test_${name} PRIVATE -Wno-subobject-linkage)
  # The environment goes into the program itself (the test main sets it first): CTest properties
  # handed on through test discovery lose the separators of list values.
  set(_env LC_ALL=C.UTF-8 TZ=Europe/Rome QV_SOURCE_DIR=${CMAKE_SOURCE_DIR} QV_BINARY_DIR=${CMAKE_BINARY_DIR} ${ARG_ENV})
  set(_entries "")
  foreach(_pair ${_env})
    string(REPLACE "\\" "\\\\" _pair "${_pair}")
    string(REPLACE "\"" "\\\"" _pair "${_pair}")
    string(APPEND _entries "    \"${_pair}\",\n")
  endforeach()
  set(_env_source ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_environment.cpp)
  file(GENERATE OUTPUT ${_env_source} CONTENT
       "// Generated: the environment of test_${name}.\nextern const char* const qvTestEnvironment[];\nconst char* const qvTestEnvironment[] = {\n${_entries}    nullptr,\n};\n")
  target_sources(test_${name} PRIVATE ${_env_source})
  # Its paths differ from clone to clone: alone, it is the only unit of the program another clone compiles again,
  # and without the precompiled header (plain data), which would take most of its time.
  set_source_files_properties(${_env_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(_serial FALSE)
  if(ARG_SERIAL)
    set(_serial TRUE)
  endif()
  # Under the sanitizers a case runs several times slower (the screenshot run takes more than 300 s).
  set(_timeout 300)
  # A desktop case that walks every page of a window with the keyboard waits for each step's focus to be heard:
  # on a machine whose every processor is busy such a walk alone takes more than five minutes. The limit only
  # ends a case that hangs.
  if(ARG_LABELS MATCHES "x11|wayland")
    set(_timeout 600)
  endif()
  if(CMAKE_BUILD_TYPE MATCHES "^(Sanitize|Thread)$")
    set(_timeout 1200)
  endif()
  set(_properties LABELS "${ARG_LABELS}" TIMEOUT ${_timeout} RUN_SERIAL ${_serial})
  if(ARG_LOCK)
    # Cases under one lock run one after another, the longest chains of the whole run: they start first,
    # before a first run has recorded any times, and the rest fill the other processors around them.
    list(APPEND _properties RESOURCE_LOCK "${ARG_LOCK}" COST 1000)
  endif()
  # Desktop, sound-server and terminal cases each run alone: they hold locks and their peers, and a
  # second, whole run would double the longest chain of a two-core CI.
  if(ARG_LABELS MATCHES "x11|wayland|pulse|tmux" OR QV_TEST_EACH_CASE)
    gtest_discover_tests(test_${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ${_properties})
  endif()
  if(ARG_LABELS MATCHES "x11|wayland|pulse|tmux")
    return()
  endif()
  add_dependencies(qv_unit_tests test_${name})
  # Unit programs run as a whole in a random order (the seed is in the output, to replay a failure with
  # --gtest_random_seed): one process per program instead of one per case saves a process start, Qt's
  # set-up and a test listing for each of some fifteen hundred cases.
  set(_whole_run --gtest_shuffle)
  if(ARG_WHOLE_RUN_SKIPS)
    list(JOIN ARG_WHOLE_RUN_SKIPS ":" _skips)
    list(APPEND _whole_run --gtest_filter=-${_skips})
    # What the whole run leaves out still runs, each pattern alone. Such a case is left out for its length
    # (the screenshot run takes over four minutes on two cores), so it gets a longer limit.
    if(NOT QV_TEST_EACH_CASE)
      set(_skip_timeout ${_timeout})
      if(_skip_timeout LESS 900)
        set(_skip_timeout 900)
      endif()
      foreach(_pattern ${ARG_WHOLE_RUN_SKIPS})
        add_test(NAME ${_pattern} COMMAND test_${name} --gtest_filter=${_pattern})
        set_tests_properties(${_pattern} PROPERTIES ${_properties} TIMEOUT ${_skip_timeout} COST 2000)
      endforeach()
    endif()
  endif()
  add_test(NAME test_${name}.shuffled COMMAND test_${name} ${_whole_run})
  set_tests_properties(test_${name}.shuffled PROPERTIES ${_properties} TIMEOUT 1500)
  if(ARG_COST)
    set_tests_properties(test_${name}.shuffled PROPERTIES COST ${ARG_COST})
  endif()
endfunction()
