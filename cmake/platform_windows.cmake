# Windows link settings of the engine program.

# The search recurses up to 256 plies on the main thread; the default 2 MB reserve is too
# tight for that, so reserve 16 MB.
set(QUON_WINDOWS_STACK_BYTES 16777216 CACHE STRING "Stack reserve of the main thread (bytes)")
target_link_options(quonrise PRIVATE "-Wl,--stack,${QUON_WINDOWS_STACK_BYTES}")

# Self-contained by default: libgcc, libstdc++ and winpthread linked in, so only system DLLs are
# imported. OFF links them as DLLs that must travel with the program.
option(QUON_STATIC_RUNTIME "Link the compiler's run-time libraries statically" ON)
if(QUON_STATIC_RUNTIME)
  target_link_options(quonrise PRIVATE -static)
endif()
