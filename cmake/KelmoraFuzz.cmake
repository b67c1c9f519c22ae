# A fuzz build: the fuzzer can only steer by, and the sanitizers can only check,
# code that is instrumented, so every library of this build is; the fuzz
# targets then link libFuzzer's main. The build makes nothing but them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELMORA_FUZZ needs libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

set(KELMORA_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${KELMORA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=${KELMORA_SANITIZERS})

function(kelmora_fuzzer name library)
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE ${library} kelmora_build_options)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
