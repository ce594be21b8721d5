// The editor of the workstation's e-mail settings that the settings storage offers.
// GUI thread only.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"
#include "framework/mail/ParametresInternet.h"

class IGestionnaireMethodeEnvoiEMail;
class TCustomTraceur;

// Options of Editer.
inline constexpr std::uint8_t OPT_EDITEUR_SMTP_MASQUER_IDENTITE_CONNECTEE = 1;
inline constexpr std::uint8_t OPT_EDITEUR_SMTP_MASQUER_COPIE = 2;

class IEditeurParametresEMails : public virtual IInterface
{
public:
  KV_INTERFACE("{1D281A50-0A62-4E7B-B547-272A0356397A}")
  // True when the user validated: AParametres then holds the edited settings.
  // ATraceur may be nil; AComplement is ignored by the console's editor.
  virtual bool Editer(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire,
                      std::uint8_t AOptions, TCustomTraceur* ATraceur, IInterface* AComplement) = 0;
  virtual bool Disponible() = 0;
};
