# One switch puts every target, tests included, under ASan and UBSan, so a
# memory or undefined-behaviour fault fails the test that triggers it.
if(VELMORAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The output store is written by the run's thread without a lock while the
# window reads it; ThreadSanitizer checks that hand-over in the tests.
if(VELMORAN_TSAN)
  if(VELMORAN_SANITIZE)
    message(FATAL_ERROR "VELMORAN_TSAN and VELMORAN_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# A fuzzing build instruments every library for coverage as well.
if(VELMORAN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer targets: velmoran_fuzzer(name source... LIBS libs...).
function(velmoran_fuzzer name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  velmoran_warnings(${name})
endfunction()
