/*
 * Lets the user edit SMTP settings in a modal dialog and writes them back only when the dialog is
 * accepted. The collaborators given at construction are kept and passed to a new dialog at each
 * edit; a replacement dialogue, when set, takes over the whole edit.
 */
#include "console/mail/ImplAncienEditeurParametresEmails.h"

#include <memory>

#include <QApplication>

#include "console/mail/FicheParametresInternet.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TAncienEditeurParametresEmails)

TAncienEditeurParametresEmails::TAncienEditeurParametresEmails(ISessionsClientsHttp* ASessions,
                                                               IInformationApplication* AInformationApplication,
                                                               IInterface* ASourceIdentite, IAttente* AAttente,
                                                               bool AAfficherAnciennesVersionsTLS,
                                                               IFournisseurSourcesServeurEmails* AFournisseur)
    : TObjetInterfacable(true), FSessions(ASessions), FInformationApplication(AInformationApplication),
      FSourceIdentite(ASourceIdentite), FAttente(AAttente), FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS),
      FFournisseur(AFournisseur)
{
}

TAncienEditeurParametresEmails::~TAncienEditeurParametresEmails() = default;

// Returns true only when AParametres has received the accepted settings from the dialog. The last
// parameter is not used.
bool TAncienEditeurParametresEmails::Editer(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire,
                                            std::uint8_t AOptions, TCustomTraceur* ATraceur, IInterface*)
{
  if (FDialogue)
  {
    // The stand-in may be replaced while it runs: it runs from a copy.
    TypeDialogue dialogue = FDialogue;
    return dialogue(AParametres, AGestionnaire, AOptions, ATraceur);
  }
  TRef<IInterface> sourceEnvoiServeur;
  TypeSourceProfilsMessagerie sourceProfils;
  // The provider is optional: without it the server source stays nil and the profile source empty.
  // It is asked at each edit, so the dialog gets the sources current at that moment.
  if (FFournisseur)
  {
    sourceEnvoiServeur = FFournisseur->GetSourceEnvoiServeur();
    sourceProfils = FFournisseur->GetSourceProfils();
  }
  // The unique_ptr destroys the dialog on every way out, including a cancel or an exception. The
  // AOptions bits are turned into separate flags here.
  std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
      qApp, FSessions.get(), sourceEnvoiServeur.get(), sourceProfils, FInformationApplication.get(),
      FSourceIdentite.get(), FAttente.get(), (AOptions & OPT_EDITEUR_SMTP_MASQUER_IDENTITE_CONNECTEE) != 0, ATraceur,
      (AOptions & OPT_EDITEUR_SMTP_MASQUER_COPIE) != 0, FAfficherAnciennesVersionsTLS));
  fiche->SetParametresSmtp(AParametres);
  fiche->SetGestionnaireMethodeEnvoi(AGestionnaire);
  // Any result other than mrOk leaves AParametres untouched, as the dialog was given the settings
  // to work on and they are read back only below.
  if (fiche->ShowModal() != mrOk) return false;
  AParametres = fiche->GetParametresSmtp();
  return true;
}
