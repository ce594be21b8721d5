// The handler of a call to a pure virtual function, in the program itself. Every interface's
// table points its pure entries at it, some 24,000 of them in the console: bound to the C++
// runtime's copy they were as many relocations by symbol, half a megabyte of records read and
// applied by the loader at every start; defined here, the link resolves them and they pack
// with the program's other relative relocations. It does what the runtime's does.
#include <unistd.h>

#include <cxxabi.h>
#include <exception>

namespace __cxxabiv1
{
extern "C" void __cxa_pure_virtual() noexcept
{
  // The object is half built or half destroyed: no allocation, no stream, one write.
  static constexpr char message[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
  std::terminate();
}
}  // namespace __cxxabiv1
