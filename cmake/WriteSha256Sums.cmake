# usage: cmake -D OUTPUT=SHA256SUMS -D "FILES=a;b" -P WriteSha256Sums.cmake
# Writes one line per file as sha256sum writes them, "<hash>  <file name>", so
# that `sha256sum -c SHA256SUMS` checks the files in the folder beside it.
set(lines "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} hash)
  cmake_path(GET file FILENAME name)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUTPUT} "${lines}")
