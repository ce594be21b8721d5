/*
 * Lets a port be typed in place, as free text or as an integer, then checks it and tells the user
 * why it is refused. SaisirPort and SaisirPortSurCellule only prepare arguments for
 * SaisirPortAvecTouches, which opens the input and runs the check. A false result covers both an
 * input given up and a port refused.
 */
#include "console/widgets/SaisiePort.h"

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/transport/UtilitairesWinsock.h"

namespace
{
// An information message without title with the default stacking; the call waits for its
// closing only when asked.
void SignalerMessagePort(const std::string& AMessage, bool AAttendre)
{
  TRef<IPileGestionMessageSimple> pile;
  try
  {
    TSingletonDictionnaireExtensions::TryGetExtension<IPileGestionMessageSimple>(pile);
  }
  catch (const Exception&)
  {
    pile = nullptr;  // not the main thread: nobody to tell
  }
  // Without a message service the text is dropped; the caller still gets the result of its check.
  if (pile) pile->AfficherMessage(AAttendre, AMessage, {}, GMS_Information, BMS_Ok, nullptr, false, true, 0, 0);
}
}  // namespace

bool VerifierEtSignalerPort(std::uint16_t APort, bool AAccepterReserve, bool AAttendreMessage,
                            std::initializer_list<std::uint16_t> AInterdits)
{
  std::string message;
  const bool r = VerifierPort(APort, AAccepterReserve, AInterdits, message);
  // Depends on the message and not on r: whatever VerifierPort has to say is shown, and r is
  // returned as it is.
  if (!message.empty()) SignalerMessagePort(message, AAttendreMessage);
  return r;
}

bool SaisirPortAvecTouches(std::uint16_t& APort, QWidget* AParent, const TRect& ARect,
                           TypeToucheDeValidation& AToucheValidation, bool ASaisieTexte, bool AAccepterReserve,
                           bool AAttendreMessage, const TypeFonctionToucheValidation& AFonctionTouche,
                           bool AObligatoire, std::initializer_list<std::uint16_t> AInterdits)
{
  AToucheValidation = tvAucune;
  if (TSingletonGestionSaisies::SortirSiEnSaisie(false)) return false;
  // An empty function means the usual Enter and Tab keys; SaisirPort relies on this by passing
  // nullptr.
  const TypeFonctionToucheValidation touche =
      AFonctionTouche ? AFonctionTouche : TypeFonctionToucheValidation(ToucheValidationRetourTab);
  if (ASaisieTexte)
  {
    std::string texte = PortEnChaine(APort);
    if (!OuvrirSaisie(AParent, ARect, 30, true, AObligatoire, touche, AToucheValidation, texte, nullptr, false))
      return false;
    // Spaces are removed before the check, so "80 80" is read as 8080.
    texte.erase(std::remove(texte.begin(), texte.end(), ' '), texte.end());
    std::string message;
    const bool r = VerifierChainePort(texte, AAccepterReserve, AInterdits, APort, message);
    if (!message.empty()) SignalerMessagePort(message, AAttendreMessage);
    return r;
  }
  // The integer input works on 32 bits; its bounds of 1 to 65535 let the result go back to 16 bits
  // without loss.
  std::int32_t valeur = APort;
  if (!OuvrirSaisieEntierSimple(AParent, ARect, false, 1, 65535, true, AObligatoire, touche, AToucheValidation, valeur,
                                false, {}, true))
    return false;
  APort = static_cast<std::uint16_t>(valeur);
  // An optional port left at 0 is accepted without a check, while a required one goes through it
  // even at 0. APort is already written at this point, so after a refusal it holds the refused
  // port and the caller must rely on the result.
  if (APort != 0 || AObligatoire) return VerifierEtSignalerPort(APort, AAccepterReserve, AAttendreMessage, AInterdits);
  return true;
}

bool SaisirPort(std::uint16_t& APort, QWidget* AParent, const TRect& ARect, TypeToucheDeValidation& AToucheValidation,
                bool ASaisieTexte, bool AAccepterReserve, bool AAttendreMessage, bool AObligatoire,
                std::initializer_list<std::uint16_t> AInterdits)
{
  return SaisirPortAvecTouches(APort, AParent, ARect, AToucheValidation, ASaisieTexte, AAccepterReserve,
                               AAttendreMessage, nullptr, AObligatoire, AInterdits);
}

bool SaisirPortSurCellule(std::uint16_t& APort, TKovalinListe* AListe, std::int32_t ACol, std::int32_t ARow,
                          TypeToucheDeValidation& AToucheValidation, bool ASaisieTexte, bool AAccepterReserve,
                          bool AAttendreMessage, bool AObligatoire, std::initializer_list<std::uint16_t> AInterdits)
{
  // A row being created has its own validation keys; otherwise the empty function selects the
  // default ones in SaisirPortAvecTouches. AListe must not be null, as its cell rectangle is read
  // below.
  const TypeFonctionToucheValidation touche = saisies_en_place::EstEnCreation(AListe)
                                                  ? TypeFonctionToucheValidation(ToucheValidationCreation)
                                                  : TypeFonctionToucheValidation();
  return SaisirPortAvecTouches(APort, AListe, AListe->CellRect(ACol, ARow), AToucheValidation, ASaisieTexte,
                               AAccepterReserve, AAttendreMessage, touche, AObligatoire, AInterdits);
}

// Looked up in the extension dictionary at each call; no reference is kept here.
TRef<IDossierSpecial> GetDossierSpecial() { return TSingletonDictionnaireExtensions::GetExtension<IDossierSpecial>(); }
