# What every target of Kelmora is built with: each links kelmora_build_options.
# Included by the project and by tools/ when that is built by itself.
include_guard(GLOBAL)

set(gcc_like $<CXX_COMPILER_ID:GNU,Clang>)
add_library(kelmora_build_options INTERFACE)
target_compile_options(kelmora_build_options INTERFACE
    "$<${gcc_like}:-Wall;-Wextra;-Wpedantic>"
    "$<$<AND:${gcc_like},$<BOOL:${KELMORA_WERROR}>>:-Werror>")
# One self-contained kelmora.exe: MinGW's own runtime (libstdc++, libgcc,
# winpthread) is linked in, like the static Qt.
target_link_options(kelmora_build_options INTERFACE "$<$<AND:$<PLATFORM_ID:Windows>,${gcc_like}>:-static>")
