// How the e-mail addresses typed in an edit are shown: a malformed address turns the text
// red and says why in the edit's hint. The addresses are only shown, never refused here.
// GUI thread only.
#pragma once

#include <string>

#include "framework/core/ResourceStrings.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/Graphiques.h"

class TKVCustomEdit;

KV_RESOURCESTRING(UtilitaireAdresseEmail_RS_AuMoinsUneAdresseMalFormee, "Au moins une des adresses e-mail est mal formée.")
KV_RESOURCESTRING(UtilitaireAdresseEmail_RS_AdresseMalFormee, "Adresse e-mail est mal formée.")

// The red of a malformed address, as a Windows colour value (blue 1E, green 00, red DC).
inline constexpr TColor COULEUR_ADRESSE_MAL_FORMEE = 0x1E00DC;

class TUtilitaireAdresseEmail
{
public:
  TUtilitaireAdresseEmail() = delete;

  // A ";"-separated list: the font turns red when one address is malformed, and back to the
  // window-text colour when all are well formed and AEstPourEdition. True when well formed.
  static bool SetFontPourMultiAdressesMail(const std::string& AdressesMail, TFont& AFont, bool AEstPourEdition);
  // The same for exactly one address.
  static bool SetFontPourAdresseMail(const std::string& AdresseMail, TFont& AFont, bool AEstPourEdition);
  // Sets the edit's text and shows whether its addresses are well formed (colour and hint).
  static void EditerDesAdresses(const std::string& AdresseMail, TKVCustomEdit* AEdit);
};
