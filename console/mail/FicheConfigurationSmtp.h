// The SMTP server dialog: the messaging parameters panel, with the choice of one of the
// server's mail profiles when a profile source gives some. GUI thread only.
#pragma once

#include <cstddef>
#include <functional>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/mail/ParametresInternet.h"

class TFrameParametresMessagerie;
class TKVButton;
class TKVCustomSkinPanel;
class TKVPopupMenu;

KV_RESOURCESTRING(FicheConfigurationSmtp_RS_Titre, "Paramètres du serveur SMTP")
KV_RESOURCESTRING(FicheConfigurationSmtp_RS_RecuperationProfils, "Récupérer un profil d'envoi d'e-mails")
KV_RESOURCESTRING(FicheConfigurationSmtp_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheConfigurationSmtp_RS_Valider, "Valider")

// The mail profiles a server offers; may raise. An empty source: no profiles.
using TypeSourceProfilsMessagerie = std::function<TArrayProfilMessagerie()>;

class TFicheConfigurationSmtp : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigurationSmtp, TKVSkinForm)
  // The services outlive the dialog. AParametres is copied.
  TFicheConfigurationSmtp(QObject* AOwner, IInformationApplication* AInformationApplication,
                          ISessionsClientsHttp* ASessions, IAttente* AAttente, TypeSourceProfilsMessagerie ASource,
                          const TypeParametresSmtp& AParametres, bool AAfficherAnciennesVersionsTLS);
  ~TFicheConfigurationSmtp() override;

  // The frame's.
  TypeConfigSmtp GetConfigSmtp();

  // Handlers.
  void KVSkinFormCreate();
  void btnValiderClick();
  void btnRecuperationProfilsClick();
  // The popup's items, one per profile, as the button fills them before showing it.
  void RemplirChoixProfils();
  // The profile at AIndex of the sorted list into the frame, as the popup's item does.
  void ChoisirProfil(std::size_t AIndex);

  // Sorted by name.
  const TArrayProfilMessagerie& Profils() const { return FProfils; }
  TFrameParametresMessagerie* Frame() const { return FFrame; }
  TKVCustomSkinPanel* pnlProfilsMessagerie() const { return FpnlProfilsMessagerie; }
  TKVButton* btnRecuperationProfils() const { return FbtnRecuperationProfils; }
  TKVCustomSkinPanel* pnlBoutons() const { return FpnlBoutons; }
  TKVButton* btnAnnuler() const { return FbtnAnnuler; }
  TKVButton* btnValider() const { return FbtnValider; }
  TKVPopupMenu* popupChoixProfil() const { return FpopupChoixProfil; }

private:
  TRef<IInformationApplication> FInformationApplication;
  TRef<ISessionsClientsHttp> FSessions;
  TRef<IAttente> FAttente;
  TypeSourceProfilsMessagerie FSource;
  TypeParametresSmtp FParametres;
  bool FAfficherAnciennesVersionsTLS;
  TArrayProfilMessagerie FProfils;
  TFrameParametresMessagerie* FFrame = nullptr;
  TKVCustomSkinPanel* FpnlProfilsMessagerie = nullptr;
  TKVButton* FbtnRecuperationProfils = nullptr;
  TKVCustomSkinPanel* FpnlBoutons = nullptr;
  TKVButton* FbtnAnnuler = nullptr;
  TKVButton* FbtnValider = nullptr;
  TKVPopupMenu* FpopupChoixProfil = nullptr;
};
