// The handler std::terminate calls, in place of the GNU C++ runtime's default.
//
// The runtime's default, __gnu_cxx::__verbose_terminate_handler, writes the type
// of the exception that ended the program to stderr, demangled. A GUI program has
// no stderr anyone reads, and that handler links in the runtime's demangler and
// printf family: about 75 KiB of the 32-bit Keyloom.exe. The runtime refers to
// the handler by this name only, so this definition is linked in place of its own.
// Every window procedure and callback catches what it throws; reaching terminate
// is a bug, and the program ends as the standard's default handler ends it.

#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

}  // namespace __gnu_cxx
