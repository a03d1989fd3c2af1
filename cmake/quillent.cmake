# Project-wide compile settings and helpers shared by every folder.

set(QUILLENT_WARNINGS -Wall -Wextra)

# Boost.Wave (the effect preprocessor, and the Boost library it links) builds Spirit
# classic thread-safe; every other grammar must see the same definitions of Spirit's
# templates, or the program holds two layouts of one class and corrupts its memory.
add_compile_definitions(BOOST_SPIRIT_THREADSAFE)

if(QUILLENT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLENT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# quillent_library(name folder deps...): one library per source folder, built from
# every .cpp in that folder; the repository root is the include root.
function(quillent_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QUILLENT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# quillent_platform_detail(targets...): the targets may include the platform's detail/
# headers (the platform's own libraries, their tests and fuzz targets); they refuse to
# build anywhere else.
function(quillent_platform_detail)
  foreach(target ${ARGN})
    target_compile_definitions(${target} PRIVATE QUILLENT_PLATFORM_DETAIL)
  endforeach()
endfunction()

# quillent_test(name deps...): one GoogleTest executable per test folder, built from
# every .cpp in that folder, run from the folder so fixtures are found by relative path.
function(quillent_test name)
  cmake_parse_arguments(ARG "" "LOCK" "DEPS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${QUILLENT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(QUILLENT_SANITIZE)
    # The leak check at exit walks the records of dynamically loaded thread-local
    # storage, which this toolchain's runtime reads wrongly once Mesa's driver has
    # been loaded, and then crashes; static thread-local storage is still scanned.
    list(APPEND ARG_ENV "ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
  if(ARG_ENV)
    # The variables reach each test through env as a launcher: gtest_discover_tests
    # writes PROPERTIES as key-value pairs, which splits a list of variables and
    # keeps only the first.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${ARG_ENV}")
  endif()
  if(ARG_LOCK)
    # Tests that share something outside the process (a log file next to the
    # program) run one at a time.
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
