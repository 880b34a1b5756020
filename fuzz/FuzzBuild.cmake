# The fuzz build (-DCV_FUZZ=ON, clang): the core libraries the fuzz targets need, compiled with
# libFuzzer's coverage and AddressSanitizer + UBSan, and the targets themselves. Nothing of the
# desktop program is built.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CV_FUZZ needs clang (CXX=clang++), for libFuzzer")
endif()
if(NOT CV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CV_FUZZ brings its own sanitizers; leave CV_SANITIZE empty")
endif()

set(CV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
add_compile_options(${CV_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
# QtCore only because the message layer's folder also names its Qt loop; it is never built here.
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(CURL REQUIRED)
find_package(CLI11 REQUIRED CONFIG)  # cvsim's command line, in the simulated unit's library

foreach(dir msg link files protocol sim)
  add_subdirectory(${dir} EXCLUDE_FROM_ALL)
endforeach()
add_subdirectory(fuzz)
