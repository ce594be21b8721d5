// The address of the maker's redirect page: one page names a destination, and the
// maker's site sends the reader to the right place for the product, version, country
// and language. The host is a setting (the maker's site by default).
#pragma once

#include <string>

#include "framework/application/Version.h"

class IInformationApplication;

inline constexpr const char* HOTE_REDIRECTION_DEFAUT = "https://www.kovalin.fr/redirection";

const std::string& HoteRedirection();
void DefinirHoteRedirection(std::string AHote);

// The query keys produit, page, version, distrib, lg, then flag when AFlag is not empty;
// every value is percent-encoded.
std::string UrlRedirection(IInformationApplication* AInformation, const std::string& APage,
                           const std::string& ALangue, const std::string& AFlag);
// The same with AVersion in place of the application's.
std::string UrlRedirection(IInformationApplication* AInformation, const std::string& APage, const TypeVersion& AVersion,
                           const std::string& ALangue, const std::string& AFlag);
