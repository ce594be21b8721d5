// Entering a TCP port in place, over a list cell or a rectangle of a control: as a text
// that also takes a service name (looked up in the system's services database), or as a
// number bounded to 1..65535. The port is checked (0 invalid, 1..1023 reserved and
// accepted with a warning unless the caller accepts them, a caller's list forbidden) and
// a problem reported by an information message. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "console/widgets/Saisies.h"
#include "framework/core/ObjetInterfacable.h"

class IDossierSpecial;

// AFonctionTouche empty: Enter or Tab. APort holds the port typed even when the check
// refuses it. True when a port was entered and accepted.
bool SaisirPortAvecTouches(std::uint16_t& APort, QWidget* AParent, const TRect& ARect,
                           TypeToucheDeValidation& AToucheValidation, bool ASaisieTexte, bool AAccepterReserve,
                           bool AAttendreMessage, const TypeFonctionToucheValidation& AFonctionTouche,
                           bool AObligatoire, std::initializer_list<std::uint16_t> AInterdits);
bool SaisirPort(std::uint16_t& APort, QWidget* AParent, const TRect& ARect, TypeToucheDeValidation& AToucheValidation,
                bool ASaisieTexte, bool AAccepterReserve, bool AAttendreMessage, bool AObligatoire,
                std::initializer_list<std::uint16_t> AInterdits);
// Over a cell; a list entering a new line validates with ToucheValidationCreation.
bool SaisirPortSurCellule(std::uint16_t& APort, TKovalinListe* AListe, std::int32_t ACol, std::int32_t ARow,
                          TypeToucheDeValidation& AToucheValidation, bool ASaisieTexte, bool AAccepterReserve,
                          bool AAttendreMessage, bool AObligatoire, std::initializer_list<std::uint16_t> AInterdits);
// The port's check, its message (a refusal or the reserved-port warning) shown as an
// information without title, waited for when AAttendreMessage.
bool VerifierEtSignalerPort(std::uint16_t APort, bool AAccepterReserve, bool AAttendreMessage,
                            std::initializer_list<std::uint16_t> AInterdits);

// The special-folder service of the extension dictionary.
TRef<IDossierSpecial> GetDossierSpecial();
