// The editor of the workstation's e-mail settings that the console hands to the settings
// storage: it opens the internet parameters dialog on the settings and gives them back when
// the user validates. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "console/mail/FicheConfigurationSmtp.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/mail/I_EditeurParametresEMails.h"

class IAttente;
class ISessionsClientsHttp;
class IInformationApplication;

// The server-side sources a server program's console would give the dialog: the mail
// profiles and the server's own sending. The console has none.
class IFournisseurSourcesServeurEmails : public virtual IInterface
{
public:
  KV_INTERFACE("{F884C844-2E79-4CA9-AF63-0E5038E9B3C3}")
  virtual TypeSourceProfilsMessagerie GetSourceProfils() = 0;
  virtual TRef<IInterface> GetSourceEnvoiServeur() = 0;
};

class TAncienEditeurParametresEmails : public TObjetInterfacable, public virtual IEditeurParametresEMails
{
  KV_CLASSE(TAncienEditeurParametresEmails, TObjetInterfacable)
  KV_INTERFACES(IEditeurParametresEMails)
  // ASourceIdentite and AFournisseur may be nil (the console gives neither).
  TAncienEditeurParametresEmails(ISessionsClientsHttp* ASessions, IInformationApplication* AInformationApplication,
                                 IInterface* ASourceIdentite, IAttente* AAttente, bool AAfficherAnciennesVersionsTLS,
                                 IFournisseurSourcesServeurEmails* AFournisseur);
  ~TAncienEditeurParametresEmails() override;

  // IEditeurParametresEMails
  bool Editer(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire, std::uint8_t AOptions,
              TCustomTraceur* ATraceur, IInterface* AComplement) override;
  bool Disponible() override { return true; }

  // Stands for the dialog when set (screens tests drive without it): the same contract as
  // Editer, the complement aside.
  using TypeDialogue = std::function<bool(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire,
                                          std::uint8_t AOptions, TCustomTraceur* ATraceur)>;
  void DefinirDialogue(TypeDialogue ADialogue) { FDialogue = std::move(ADialogue); }

private:
  TRef<ISessionsClientsHttp> FSessions;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IInterface> FSourceIdentite;
  TRef<IAttente> FAttente;
  bool FAfficherAnciennesVersionsTLS;
  TRef<IFournisseurSourcesServeurEmails> FFournisseur;
  TypeDialogue FDialogue;
};
