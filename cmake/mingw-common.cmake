# The posix thread model: the standard library's std::mutex and
# std::condition_variable (GoogleTest needs them; GCC 12's win32 model has
# neither), linked statically with winpthreads. The C++ runtime's unwinder and
# exception allocator take their locks through it, which costs the 32-bit
# Keyloom.exe about 25 KiB.
set(CMAKE_C_COMPILER ${KEYLOOM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEYLOOM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KEYLOOM_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KEYLOOM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every program links statically (no MinGW DLLs), stripped: the runtime's static
# libraries carry debug sections, about half of an unstripped program. Sections
# nothing refers to are dropped; no link time is stamped into the PE header, so
# the same sources give the same bytes.
# __DATE__ and __TIME__ would make each build's bytes differ: an error.
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections -Werror=date-time")
# Address space layout randomisation and no execution from data pages, stated rather
# than left to the linker's defaults, which have changed between binutils versions;
# 64-bit programs also get the whole 64-bit address space for it.
set(keyloom_hardening "-Wl,--dynamicbase -Wl,--nxcompat")
if(KEYLOOM_MINGW_TRIPLE MATCHES "^x86_64")
  string(APPEND keyloom_hardening " -Wl,--high-entropy-va")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections -Wl,--no-insert-timestamp ${keyloom_hardening}")
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
