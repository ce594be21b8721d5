/*
 * Free functions on text views for the console's exchanges with the browser gateway; they keep no
 * state between calls.
 */
#include "console/mail/IntfPasserelleNavigateur.h"

#include "framework/core/Exceptions.h"

std::string CalculerControle(std::string_view, std::string_view, std::string_view)
{
  throw Exception("not built yet");
}

std::string CalculerControle(std::string_view, std::string_view) { throw Exception("not built yet"); }

std::string MasquerValeursSecretes(std::string_view AChaine) { return std::string(AChaine); }
