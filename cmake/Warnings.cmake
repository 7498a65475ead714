# Our own targets call velmoran_warnings(); third-party code is left alone.
function(velmoran_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    # Designated initializers name only the fields that matter, the rest
    # keep their defaults; GCC 12 warns about every field left out.
    -Wno-missing-field-initializers)
endfunction()
