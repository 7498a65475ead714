# One switch puts every target, tests included, under ASan and UBSan, so a
# memory or undefined-behaviour fault fails the test that triggers it.
if(VELMORAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
