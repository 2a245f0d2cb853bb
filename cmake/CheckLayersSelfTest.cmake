# The layer check itself: it passes a tree whose folders include one way and fails, naming the folders,
# on a planted cycle or an include against the layer order.
# Run as: cmake -DQV_SOURCE_DIR=<checkout> -DQV_SCRATCH=<folder> -P CheckLayersSelfTest.cmake
set(_faults "")
# case: name, expected ("pass" or a pattern of the failure), then file=line pairs of the planted tree.
function(qv_layers_case name expected)
  set(_root ${QV_SCRATCH}/${name})
  file(REMOVE_RECURSE ${_root})
  foreach(_pair ${ARGN})
    string(REGEX REPLACE "=.*" "" _path "${_pair}")
    string(REGEX REPLACE "^[^=]*=" "" _text "${_pair}")
    file(WRITE ${_root}/src/${_path} "${_text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DQV_SOURCE_DIR=${_root} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  string(REGEX REPLACE "[ \n]+" " " _out "${_out}")
  if(expected STREQUAL "pass")
    if(NOT _status EQUAL 0)
      set(_faults "${_faults}  ${name}: failed: ${_out}\n" PARENT_SCOPE)
    endif()
  elseif(_status EQUAL 0 OR NOT _out MATCHES "${expected}")
    set(_faults "${_faults}  ${name}: expected \"${expected}\", got (${_status}) ${_out}\n" PARENT_SCOPE)
  endif()
endfunction()

set(_base
  "platform/CMakeLists.txt=qv_add_subsystem(platform)" "platform/P.h=#pragma once"
  "core/CMakeLists.txt=qv_add_subsystem(core)" "core/C.h=#include \"platform/P.h\""
  "alpha/CMakeLists.txt=qv_add_subsystem(alpha)" "alpha/inner/CMakeLists.txt=qv_add_subsystem(alpha_inner)"
  "beta/CMakeLists.txt=qv_add_subsystem(beta)" "app/CMakeLists.txt=qv_add_subsystem(app)"
  "app/Shell.cpp=#include \"alpha/A.h\"")
qv_layers_case(one-way pass ${_base}
  "alpha/A.h=#include \"beta/B.h\"" "alpha/inner/I.cpp=#include \"alpha/A.h\"" "beta/B.h=#include \"core/C.h\"")
qv_layers_case(two-subsystems "cycle between subsystem folders: (alpha -> beta -> alpha|beta -> alpha -> beta)" ${_base}
  "alpha/A.h=#include \"beta/B.h\"" "beta/B.h=#include \"core/C.h\"" "beta/B.cpp=#include \"alpha/A.h\"")
qv_layers_case(through-a-third "cycle between subsystem folders: .*alpha/inner.*beta|cycle between subsystem folders: .*beta.*alpha/inner"
  ${_base} "alpha/A.h=#include \"beta/B.h\"" "beta/B.cpp=#include \"alpha/inner/I.h\"" "alpha/inner/I.h=#include \"alpha/A.h\"")
qv_layers_case(folder-and-its-subfolder "cycle between subsystem folders: (alpha -> alpha/inner -> alpha|alpha/inner -> alpha -> alpha/inner)"
  ${_base} "alpha/A.h=#include \"alpha/inner/I.h\"" "alpha/inner/I.cpp=#include \"alpha/A.h\"")
qv_layers_case(core-above-a-subsystem "includes against the layer order: src/core/C.cpp" ${_base}
  "core/C.cpp=#include \"alpha/A.h\"")
if(_faults)
  message(FATAL_ERROR "the layer check did not answer as it must:\n${_faults}")
endif()
