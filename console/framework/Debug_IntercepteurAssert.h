// The console's assertion interceptor, installed by the graphic application for its run
// over KV_ASSERT's handler: by the library options of assertions (one for
// the main thread, one for the others), a failed assertion goes to the handler that was
// in place, stops in the debugger, or opens the break-point dialog, which can also
// ignore that assertion until the interceptor is installed anew.
#pragma once

#include <cstdint>
#include <string>

void InstallerIntercepteurAssert();
void DesinstallerIntercepteurAssert();
bool IntercepteurAssertInstalle();

// The texts of the dialog for a failed assertion.
struct TypeTextesAssertion
{
  std::string Caption;
  std::string Texte;
  std::string Detail;
};
TypeTextesAssertion TextesAssertion(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne);
