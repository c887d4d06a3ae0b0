// libstdc++'s default terminate handler, __gnu_cxx::__verbose_terminate_handler,
// names the uncaught exception's type on stderr and so links the whole C++
// demangler (about 45 KiB) into every static program. The programs have no
// console to print to, and the crash handler replaces the handler with its own
// as soon as the log is open (std::set_terminate), so this definition, which
// the linker takes instead of the library's, only serves a failure before
// that: it ends the process as the library's handler does after printing.

#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler();

[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
