# POSIX builds: the clocks read time_t, which must be 64 bits wide on every target (the 32-bit
# ARM build gets it from -D_TIME_BITS=64) so that they keep working past 2038.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <ctime>
static_assert(sizeof(time_t) >= 8);
int main() { return 0; }" QUON_TIME_T_64)
if(NOT QUON_TIME_T_64)
  message(FATAL_ERROR "time_t is narrower than 64 bits on this target")
endif()
