# AddressSanitizer + UndefinedBehaviorSanitizer build (scripts/test runs the whole suite in it), and the fuzz
# targets, which need the same sanitizers plus libFuzzer's coverage hooks and so share that build.
option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELMORA_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; implies VELMORA_SANITIZE)" OFF)

if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(VELMORA_SANITIZE ON)
endif()

if(VELMORA_SANITIZE)
  if(VELMORA_TSAN)
    message(FATAL_ERROR "VELMORA_SANITIZE and VELMORA_TSAN cannot share a build")
  endif()
  # Line tables only (-g1): reports name every frame's file and line, and the build stays a third of the size
  # and time of one with full debug info.
  set(velmora_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1 -O1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14's function-type check misreads the resume and destroy functions of C++20 coroutine frames
    # (every Kiln::Routine), reporting calls that are correct.
    list(APPEND velmora_sanitize_flags -fno-sanitize=function)
  else()
    # gcc leaves float-to-int conversion checks out of -fsanitize=undefined.
    list(APPEND velmora_sanitize_flags -fsanitize=float-cast-overflow)
  endif()
  add_compile_options(${velmora_sanitize_flags})
  add_link_options(-fsanitize=address,undefined)
  if(VELMORA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
