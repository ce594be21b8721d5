// The program's own handler of a call to a pure virtual function.
#include <dlfcn.h>

#include <csignal>
#include <cxxabi.h>

#include <gtest/gtest.h>

namespace
{
// The derived object's entry is not yet in place while the base is being built, so the call
// made from the base's constructor lands on the pure entry.
class TBase
{
public:
  TBase() { Appeler(); }
  virtual ~TBase() = default;
  void Appeler() { Faire(); }
  virtual void Faire() = 0;
};

class TDerivee : public TBase
{
public:
  void Faire() override {}
};

const void* BaseDuModule(const void* AAdresse)
{
  Dl_info info{};
  return ::dladdr(AAdresse, &info) != 0 ? info.dli_fbase : nullptr;
}
}  // namespace

// A handler that returned would let the program run on with a half-built object.
TEST(AppelVirtuelPur, EndsTheProgramWithTheRuntimesMessage)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({ TDerivee d; }, testing::KilledBySignal(SIGABRT), "pure virtual method called");
}

// Bound to the C++ runtime's copy, every pure entry is a relocation by symbol again.
TEST(AppelVirtuelPur, IsTheProgramsOwn)
{
  const void* programme = BaseDuModule(reinterpret_cast<const void*>(&BaseDuModule));
  ASSERT_NE(programme, nullptr);
  EXPECT_EQ(BaseDuModule(reinterpret_cast<const void*>(&abi::__cxa_pure_virtual)), programme);
}
