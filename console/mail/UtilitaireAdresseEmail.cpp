/*
 * Turns the verdict of TOutilsAdresseMail on typed addresses into a font colour and, for an edit,
 * a palette colour and a hint.
 */
#include "console/mail/UtilitaireAdresseEmail.h"

#include <QPalette>

#include "console/ui/controls/KVComCtrls.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"
#include "platform/gui/CouleursQt.h"

namespace
{
// A malformed address sets the red in both modes. A well-formed one resets the colour only for an
// edit, since the same font serves there from one text to the next; elsewhere the font keeps the
// colour it came with.
bool AppliquerCouleur(bool ABienFormee, TFont& AFont, bool AEstPourEdition)
{
  if (!ABienFormee)
    AFont.SetColor(COULEUR_ADRESSE_MAL_FORMEE);
  else if (AEstPourEdition)
    AFont.SetColor(clWindowText);
  return ABienFormee;
}
}  // namespace

bool TUtilitaireAdresseEmail::SetFontPourMultiAdressesMail(const std::string& AdressesMail, TFont& AFont,
                                                           bool AEstPourEdition)
{
  return AppliquerCouleur(TOutilsAdresseMail::SontCorrectementFormees(AdressesMail), AFont, AEstPourEdition);
}

bool TUtilitaireAdresseEmail::SetFontPourAdresseMail(const std::string& AdresseMail, TFont& AFont,
                                                     bool AEstPourEdition)
{
  return AppliquerCouleur(TOutilsAdresseMail::EstCorrectementFormee(AdresseMail), AFont, AEstPourEdition);
}

void TUtilitaireAdresseEmail::EditerDesAdresses(const std::string& AdresseMail, TKVCustomEdit* AEdit)
{
  // The hint goes first, so the one of an earlier malformed text does not stay on a well-formed
  // one.
  AEdit->setToolTip(QString());
  AEdit->setText(QString::fromStdString(AdresseMail));
  TFont& police = AEdit->Font();
  const bool bienFormee = SetFontPourMultiAdressesMail(AdresseMail, police, true);
  AEdit->AppliquerFont();
  // An edit draws its text in the palette's text colour, not the window-text one.
  QPalette p = AEdit->palette();
  p.setColor(QPalette::Text, EnQColor(police.Color()));
  AEdit->setPalette(p);
  // A ";" anywhere in the text selects the message about several addresses: "a;b" gets it, "a"
  // gets the one for a single address.
  if (!bienFormee)
    AEdit->setToolTip(QString::fromStdString(LoadResString(AdresseMail.find(';') != std::string::npos
                                                               ? UtilitaireAdresseEmail_RS_AuMoinsUneAdresseMalFormee
                                                               : UtilitaireAdresseEmail_RS_AdresseMalFormee)));
}
