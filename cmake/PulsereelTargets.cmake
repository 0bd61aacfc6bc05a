# Helpers that keep module, test and benchmark definitions to one line each.

# pulsereel_engine_module(NAME SOURCES... [LIBS ...])
# Defines the static library stage_NAME (alias stage::NAME) rooted at engine/.
# Include paths are "engine/NAME/file.h" style, relative to the repository root.
function(pulsereel_engine_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(stage_${name} STATIC ${ARG_SOURCES})
  add_library(stage::${name} ALIAS stage_${name})
  target_include_directories(stage_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(stage_${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PULSEREEL_ENGINE_MODULES stage_${name})
endfunction()

# pulsereel_link_whole(TARGET LIBS...)
# Component classes register themselves from static initialisers, so libraries that hold
# components are linked whole: otherwise the linker drops classes that only content names.
# (The libraries are also linked normally, which brings their own dependencies.) A library
# that only gathers others (pulsereel_src) names them in its PULSEREEL_MEMBERS.
function(pulsereel_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  set(files "")
  foreach(lib ${ARGN})
    get_target_property(members ${lib} PULSEREEL_MEMBERS)
    if(NOT members)
      set(members ${lib})
    endif()
    foreach(member ${members})
      string(APPEND files " $<TARGET_FILE:${member}>")
    endforeach()
  endforeach()
  target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${files} -Wl,--no-whole-archive")
endfunction()

# pulsereel_test(NAME SOURCES... [LIBS ...] [WHOLE ...])
# A GoogleTest executable whose cases CTest discovers one by one (so -j spreads them).
function(pulsereel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;WHOLE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_WHOLE)
    pulsereel_link_whole(${name} ${ARG_WHOLE})
  endif()
  target_compile_definitions(${name} PRIVATE
    PULSEREEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PULSEREEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${PULSEREEL_TEST_TIMEOUT}
    PROPERTIES TIMEOUT ${PULSEREEL_TEST_TIMEOUT})
endfunction()

# A test case's time limit: a minute, and ten under an emulator (qemu runs arm64 code about
# ten to thirty times slower than the machine runs its own).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(PULSEREEL_TEST_TIMEOUT 600)
else()
  set(PULSEREEL_TEST_TIMEOUT 60)
endif()
