# Small helpers shared by the folders' CMakeLists.

# renoval_library(<target> [DEPS <libs>...])
# A static library of every .cpp in the calling folder; the folder's parent
# chain up to src/ is the include root, so headers are included as
# "engine/frame/dbcDBOptions.h".
function(renoval_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# renoval_tests(<target> [FIREBIRD] [DEPS <libs>...])
# One GoogleTest program of every *_test.cpp in the calling folder, with the
# shared helpers of tests/common. FIREBIRD: the program loads Firebird, and
# gets the leak checker's settings for it.
function(renoval_tests target)
  cmake_parse_arguments(ARG "FIREBIRD" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  if(ARG_FIREBIRD)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/FirebirdSanitizerOptions.cpp)
  endif()
  target_compile_definitions(${target} PRIVATE
    RENOVAL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    RENOVAL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# renoval_package_note(<target> [VERSION <version>] [NAME <name>])
# Gives an executable the package note of the freedesktop package-metadata
# convention (ELF section .note.package, written by the linker), from which
# the updater and other tools read its version. The version defaults to the
# project's.
function(renoval_package_note target)
  cmake_parse_arguments(ARG "" "VERSION;NAME" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT ARG_NAME)
    set(ARG_NAME renoval)
  endif()
  set(json "{\"type\":\"deb\",\"name\":\"${ARG_NAME}\",\"version\":\"${ARG_VERSION}\"}")
  # -Xlinker rather than -Wl: the note's text holds commas.
  target_link_options(${target} PRIVATE -Xlinker "--package-metadata=${json}")
endfunction()
