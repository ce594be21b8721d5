/*
 * Turns what happens on the link to the main server into states, operator messages and journal
 * entries, and decides whether the link is still wanted. Reports come in by three paths:
 * SurEvenement for the link's life cycle, four subscriptions on the client's events for errors and
 * updates, and FGestionDeconnexion for disconnection notices, which end in
 * SurDeconnexionApplicatif. The services it drives, such as the journal or the link cycle, are
 * looked up at the moment of use, and an unregistered one just has its step skipped. Constructor
 * and destructor must stay paired, since the subscribed lambdas capture this.
 */
#include "relay/Module_ClientZororo.h"

#include <cstring>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/PaysDistribution.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/database/net/InfosBasePublieeServeur.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/KvClient.h"
#include "framework/transport/KvServeur.h"
#include "relay/GestionDeconnexionApplicatif.h"
#include "relay/login/I_InformationsMachineAEtats.h"
#include "relay/login/I_MessagesServeur.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "framework/administration/I_ClientSvcMaj.h"

KV_CLASSE_IMPL(TModuleClientZororo)

namespace
{
// An empty version counts as major 0, so the comparison of majors needs no separate test for a
// version without numbers.
std::uint32_t Majeure(const TypeVersion& AVersion) { return AVersion.Numeros.empty() ? 0 : AVersion.Numeros[0]; }

std::string TexteApplication(const TEnvoiHost& AHost)
{
  return AHost.FNomApplication + " " + TypeVersion(AHost.FVersion, 4).EnChaine(".");
}

// Without application information the text is empty, and callers still send their message, with a
// gap where the program's name would be.
std::string TexteProgramme(IInformationApplication* AInformation, std::uint8_t AOptions)
{
  if (!AInformation) return std::string();
  return AInformation->NomProduit() + " " + AInformation->LibelleVersion(4, AOptions);
}

// The maker's download page of the host's version, in its country.
std::string AdresseTelechargement(IInformationApplication* AInformation, const TEnvoiHost& AHost)
{
  std::string r = AInformation ? AdresseRedirection(AInformation, "TelechMAJ", "", "") : std::string();
  // Replaces a parameter already in the address, from its "&" to the next "&" or the end. In
  // "&version=1&distrib=2", debut is 0 and fin 10, so "&version=1" gives way to the new pair. A
  // parameter that is absent, or that directly follows "?", stays as it is, because the search
  // wants the "&".
  auto remplacer = [&r](const std::string& ACle, const std::string& AValeur) {
    const std::size_t debut = r.find("&" + ACle + "=");
    if (debut == std::string::npos) return;
    const std::size_t fin = r.find('&', debut + 1);
    r.replace(debut, (fin == std::string::npos ? r.size() : fin) - debut, "&" + ACle + "=" + AValeur);
  };
  remplacer("version", TypeVersion(AHost.FVersion, 4).EnChaine("."));
  remplacer("distrib", CodePaysDistribution(AHost.FPaysDeDistribution));
  // The fragment is added last: replacing a final parameter runs to the end of the text and would
  // swallow a fragment already there.
  return r + "#ClientVersionIncompatible";
}
}  // namespace

// Works with a null client or a null invoker manager: the first means no event subscriptions, the
// second no published base information. The disconnection handler is made in both cases.
TModuleClientZororo::TModuleClientZororo(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                                         IFournisseurMessageAttente* AFournisseurAttente, IGestionMessagesEvenementsReseau* AGestionMessages,
                                         INotifieurMessagesServeur* ANotifieurMessages, TKvClient* AClient)
    : TObjetInterfacable(true),
      FClient(AClient),
      FGestionnaireInvocateurs(AGestionnaireInvocateurs),
      FGestionMessages(AGestionMessages),
      FNotifieurMessages(ANotifieurMessages),
      FFournisseurAttente(AFournisseurAttente)
{
  if (FGestionnaireInvocateurs) FInfosBasePubliee = NouveauRef<TImplInfosBasePublieeServeur>(*FGestionnaireInvocateurs);
  if (FClient)
  {
    auto& e = FClient->GetGestionnaireEvenements();
    // Each identifier has a fixed index in FAbonnements, and the destructor gives back the same
    // index to the same event type. A fifth subscription needs a larger array and its own line in
    // the destructor.
    FAbonnements[0] = e.GetInvocateur<TEvenementMettreAJour>().Abonner(
        [this](const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite, TDemandeMiseAJour& ADemande) {
          SurMettreAJour(AHost, ACompatibilite, ADemande);
        });
    FAbonnements[1] = e.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
        [this](const std::string& ANomCanal, const std::string& ARaison) { SurMauvaisFormatEchangeDonnees(ANomCanal, ARaison); });
    FAbonnements[2] = e.GetInvocateur<TEvenementVersionServeurIncompatible>().Abonner(
        [this](const TEnvoiHostServeur& AHost, TypeCauseIncompatibiliteApplication ACause) {
          SurVersionServeurIncompatible(AHost, ACause);
        });
    FAbonnements[3] = e.GetInvocateur<TEvenementErreurSocketTCP>().Abonner(
        [this](TErrorEvent AErreur, std::int32_t ACode) { SurErreurSocketTCP(AErreur, ACode); });
  }
  // Made even without a client, because DeconnecterApplicatif and GestionDeconnexion dereference
  // it without a test.
  FGestionDeconnexion = NouveauRef<TGestionDeconnexionApplicatifClientZororo>(
      FGestionnaireInvocateurs, FClient,
      [this](std::int32_t AIdent, TypeModeDeconnexionApplicatif AMode, std::int64_t ADelai) {
        SurDeconnexionApplicatif(AIdent, AMode, ADelai);
      });
}

TModuleClientZororo::~TModuleClientZororo()
{
  // Its callback captures this. As the first declared member it would otherwise be released last,
  // after the fields the callback uses.
  FGestionDeconnexion = nullptr;
  FInfosBasePubliee = nullptr;
  // The identifiers were taken only when there was a client, so without one there is nothing to
  // give back.
  if (!FClient) return;
  auto& e = FClient->GetGestionnaireEvenements();
  e.GetInvocateur<TEvenementMettreAJour>().Desabonner(FAbonnements[0]);
  e.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Desabonner(FAbonnements[1]);
  e.GetInvocateur<TEvenementVersionServeurIncompatible>().Desabonner(FAbonnements[2]);
  e.GetInvocateur<TEvenementErreurSocketTCP>().Desabonner(FAbonnements[3]);
}

// Sends each life cycle event to its handler. The identifier is ignored, as the module follows one
// link.
void TModuleClientZororo::SurEvenement(TKvClientServeur&, TEvenementClientServeur AEvenement, std::int32_t)
{
  switch (AEvenement)
  {
    case TEvenementClientServeur::Activation:
      return SurActivationLien();
    case TEvenementClientServeur::Desactivation:
      return SurDesactivationLien();
    case TEvenementClientServeur::Connexion:
      return SurConnexionLien();
    case TEvenementClientServeur::Deconnexion:
      return SurDeconnexionLien();
    // Nothing to do here: the ready state is set by SurReceptionHostServeur, once the server's
    // record has come in.
    case TEvenementClientServeur::CommunicationPrete:
      return;
  }
}

void TModuleClientZororo::SetPortParDefaut(std::uint16_t APort)
{
  if (FClient) FClient->SetPortDistant(APort);
}

IInfosBasePublieeServeur* TModuleClientZororo::InfosBasePubliee() const { return FInfosBasePubliee.get(); }

// Gives the link's own events, not the application's manager passed to the constructor, and null
// when there is no client.
TGestionnaireInvocateursMultiples* TModuleClientZororo::GetGestionnaireInvocateurs()
{
  return FClient ? &FClient->GetGestionnaireEvenements() : nullptr;
}

void TModuleClientZororo::DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs,
                                                bool AFermer)
{
  FGestionDeconnexion->Deconnecter(AMode, ADelaiAvantReconnexionMs, AFermer);
}

// The main server ended the relay's session: as if it had disconnected the link, which stays.
void TModuleClientZororo::SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) { DeconnecterApplicatif(AMode, 0, false); }

void TModuleClientZororo::SetEtatPersonnalisation(std::int32_t AEtat)
{
  if (TRef<IPersonnalisationZororo> p = ExtensionSiRecensee<IPersonnalisationZororo>()) p->SetEtat(AEtat);
}

void TModuleClientZororo::SignalerReseau(const std::string& AMessage, const std::string& ATitre)
{
  if (FGestionMessages) FGestionMessages->SignalerMessage(1, 0, 0, AMessage, ATitre, 0);
}

void TModuleClientZororo::SignalerServeur(const std::string& AMessage, const std::string& ATitre, bool AHTML)
{
  if (!FNotifieurMessages) return;
  // The message goes out through the notifier's trigger. Without an invoker, or when the trigger
  // lacks the expected interface, it is dropped silently.
  TRef<IInvocateurMultiple> invocateur = FNotifieurMessages->GetInvocateur();
  TRef<INotificationMessagesServeur> d =
      invocateur ? Supports<INotificationMessagesServeur>(invocateur->GetDeclencheur()) : nullptr;
  if (d) d->SurAjoutMessage(AMessage, ATitre, AHTML);
}

// No wait message is shown by the relay: it has no wait provider.
void TModuleClientZororo::SurActivationLien()
{
  // The message on show is shown again: one per connection under way.
  if (!FMessageAttente && FFournisseurAttente)
    FMessageAttente = FFournisseurAttente->CreerMessageAttente(2, LoadResString(Module_ClientZororo_RS_ConnexionEnCours));
  // A message left from an earlier connection is the same object shown again, since
  // SurConnexionLien closes it without releasing it.
  if (FMessageAttente) FMessageAttente->Afficher();
}

void TModuleClientZororo::SurDesactivationLien()
{
  if (FMessageAttente)
  {
    // The field is emptied before Fermer while the local reference keeps the object alive, so code
    // called back during the closing finds no message on show.
    TRef<IMessageAttente> message = FMessageAttente;
    FMessageAttente = nullptr;
    message->Fermer();
  }
  SetEtatPersonnalisation(EPZ_DeconnecteDuServeur);
}

void TModuleClientZororo::SurConnexionLien()
{
  // Forgetting the cause lets NoterErreurLien record the same one again if the link fails after
  // this success.
  FErreurLien.clear();
  // Closed but kept for the next activation; SurDesactivationLien is where the module lets go of
  // it.
  if (FMessageAttente) FMessageAttente->Fermer();
  SetEtatPersonnalisation(EPZ_ConnecteAuServeur);
}

void TModuleClientZororo::SurDeconnexionLien()
{
  SetEtatPersonnalisation(EPZ_DeconnecteDuServeur);
  // The stored login token is erased at every disconnection event, whatever ended the link.
  if (TRef<IMemorisationJetonLogin> jeton = ExtensionSiRecensee<IMemorisationJetonLogin>()) jeton->EffacerJeton();
  // The programs' sessions stand on the main server's word: they end with the link.
  if (TRef<IGestionSessionsUtilisateurs> sessions = ExtensionSiRecensee<IGestionSessionsUtilisateurs>()) sessions->SurPerteLienServeur();
}

// Compares the server's record with the running program and gives the verdict, with its cause in
// ACause. Without application information the program keeps its default version and country, and
// the comparison still takes place.
TypeCompatibiliteApplications TModuleClientZororo::SurVerificationHostServeur(const TEnvoiHost& AHost,
                                                                            TypeCauseIncompatibiliteApplication& ACause)
{
  TRef<IInformationApplication> information = ExtensionSiRecensee<IInformationApplication>();
  TypeProduitsKovalin produits{static_cast<TypeProduitKovalin>(0)};
  // Only product numbers up to 23 are added: 23 goes into the set, 24 does not. Value 0 is in it
  // from the start, so the set is not empty even without application information.
  if (information && static_cast<int>(information->Produit()) <= 23) produits.Inclure(information->Produit());
  TRef<IPersonnalisationZororo> p = ExtensionSiRecensee<IPersonnalisationZororo>();
  // The depth is 4 only when a personalisation is registered and its configuration value is not
  // zero; otherwise it is 3.
  const std::int32_t profondeur = p && p->GetValeurConfiguration() != 0 ? 4 : 3;
  TProgrammeCourant programme;
  if (information)
  {
    programme.Version = information->Version();
    programme.PaysDistribution = information->PaysDistribution();
  }
  return CompatibiliteHostServeur(AHost, programme, profondeur, 0, 0, produits, TypeGenresApplicationKovalin{GAI_ServeurDonnees},
                                  ACause);
}

// Always accepts: a refusal comes from SurVerificationHostServeur, not from here. The base's
// details are stored before the state becomes ready, so whatever reacts to that state already
// finds them.
bool TModuleClientZororo::SurReceptionHostServeur(const TEnvoiHostServeur& AHost)
{
  if (FInfosBasePubliee)
  {
    FInfosBasePubliee->SetNomBase(AHost.FNomFichier);
    FInfosBasePubliee->SetIdentifiantBase(AHost.FIdentifiantBase);
    FInfosBasePubliee->SetGenreBase(AHost.FEstUneBaseClient ? 1 : 0);
  }
  SetEtatPersonnalisation(EPZ_ConnexionPrete);
  return true;
}

void TModuleClientZororo::SurMettreAJour(const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite,
                                         TDemandeMiseAJour& ADemande)
{
  // One update at a time. A request that comes during another, or with no update client
  // registered, leaves ADemande untouched, so its completion is not taken over here.
  if (FMiseAJourEnCours) return;
  TRef<IClientSvcMajSecondaire> maj = ExtensionSiRecensee<IClientSvcMajSecondaire>();
  if (!maj) return;
  // Set before the call: should the end be reported from inside MettreAJourVersion, setting it
  // afterwards would undo the reset and block later updates.
  FMiseAJourEnCours = true;
  // True for these three verdicts; with another one the update client is told false.
  const bool continuer = ACompatibilite == CA_MiseAJourInutile || ACompatibilite == CA_MiseAJourPossible ||
                         ACompatibilite == CA_VersionsCompatibles;
  // The end may be reported after the module has gone. The weak reference to FPresence tells, and
  // the flag is touched only while the module exists, but fin is called in both cases because the
  // record waits for it. ADemande.Prendre runs while the lambda is built, so the completion is
  // already held when the update starts.
  maj->MettreAJourVersion(TypeVersion(AHost.FVersion, 4), continuer, true,
                          [presence = std::weak_ptr<void>(FPresence), this, fin = ADemande.Prendre()](bool AArret, std::exception_ptr) {
                            if (!presence.expired()) FMiseAJourEnCours = false;
                            fin(AArret);
                          });
}

void TModuleClientZororo::SurMauvaisFormatEchangeDonnees(const std::string&, const std::string& ARaison)
{
  // The link stops being wanted first, so the choice stands even if a later message or journal
  // step fails.
  if (TRef<IInformationsMachineAEtats> i = ExtensionSiRecensee<IInformationsMachineAEtats>()) i->SetConnexionVoulue(false);
  TRef<IInformationApplication> information = ExtensionSiRecensee<IInformationApplication>();
  const std::string programme = TexteProgramme(information.get(), 2);
  // The operator is told only that the server does not suit the program; the technical reason goes
  // to the journal entry below.
  SignalerReseau(Format(LoadResString(Module_ClientZororo_RS_MauvaisFormatDonnees_S), {programme}),
                 LoadResString(Module_ClientZororo_RS_ConnexionImpossible));
  try
  {
    if (TRef<IAdminJournalEvenement> journal = ExtensionSiRecensee<IAdminJournalEvenement>())
      journal->AjouterEvenement({"APPLICATION"}, 2,
                                Format(LoadResString(Module_ClientZororo_RS_MauvaisFormatDonneesAvecRaison_SS), {programme, ARaison}));
  }
  catch (const std::exception&)
  {
    // The message went out already; the journal's own failure is written down, never in the way.
    SignalerExceptionCouranteJournalSysteme("Journal de l'incompatibilité du serveur");
  }
}

// Builds the message that suits the cause, then stops wanting the link unless the versions are
// close enough. A cause without its own case shows nothing but still stops it.
void TModuleClientZororo::SurVersionServeurIncompatible(const TEnvoiHostServeur& AHost, TypeCauseIncompatibiliteApplication ACause)
{
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  TRef<IInformationApplication> information = ExtensionSiRecensee<IInformationApplication>();
  const std::string hote = TexteApplication(AHost);
  const std::string propre = TexteProgramme(information.get(), 0);
  bool effacer = true;
  switch (ACause)
  {
    case CIA_ProduitsIncompatibles:
      // SignalerServeur takes the text first and the title second: the advice is the body here,
      // and the sentence naming the host is the title.
      SignalerServeur(LoadResString(UtilitairesCompatibiliteClientServeur_RS_VerifierParametres),
                      Format(LoadResString(UtilitairesCompatibiliteClientServeur_RS_ProduitsIncompatibles_S), {hote}), false);
      break;
    case CIA_ApplicationsIncompatibles:
      SignalerServeur(LoadResString(UtilitairesCompatibiliteClientServeur_RS_VerifierParametres),
                      Format(LoadResString(UtilitairesCompatibiliteClientServeur_RS_ApplicationsIncompatibles_S), {hote}), false);
      break;
    case CIA_DistributionsIncompatibles:
      // One line for each side, program then country, in plain text. Without application
      // information the country falls back to FRANCE and the program's name is empty.
      SignalerServeur(propre + " - " + NomPaysDistribution(information ? information->PaysDistribution() : FRANCE) + "\r\n" + hote +
                          " - " + NomPaysDistribution(AHost.FPaysDeDistribution),
                      LoadResString(UtilitairesCompatibiliteClientServeur_RS_VersionsIncompatibles), false);
      break;
    case CIA_VersionsIncompatibles:
    {
      // The same major number keeps the link wanted: 5.1 against 5.3 keeps it, 5.1 against 6.0
      // ends it. Without application information it ends as well.
      effacer = !information || Majeure(AHost.FVersion) != Majeure(information->Version());
      // The placeholders are numbered: %1 takes the address, given second, and %0 the caption,
      // given first. Swapping the arguments would put the caption in the link's target.
      const std::string lien = Format("<a href=\"%1:s\">%0:s</a>", {LoadResString(UtilitairesCompatibiliteClientServeur_RS_VersionsIncompatibles),
                                                                    AdresseTelechargement(information.get(), AHost)});
      // The only message here sent as HTML, hence the line break tags and the final true; the
      // others use plain text.
      SignalerServeur(propre + "<br />" + hote + "<br />" + lien,
                      LoadResString(UtilitairesCompatibiliteClientServeur_RS_VersionsIncompatiblesTitre), true);
      break;
    }
    default: break;
  }
  if (effacer && infos) infos->SetConnexionVoulue(false);
}

void TModuleClientZororo::NoterErreurLien(const std::string& ACause)
{
  // Only the last cause is remembered: the sequence A, A, B, A gives three entries, the second A
  // being the one left out.
  if (ACause == FErreurLien) return;
  // Stored before the journal is tried, so ErreurLien is right even if the journal fails, and a
  // failed entry is not attempted again for the same cause.
  FErreurLien = ACause;
  const std::string serveur = FClient ? Format("%s:%d", {FClient->AdresseDistant(), std::int64_t(FClient->PortDistant())}) : std::string();
  try
  {
    // In the operations' history too: the administrator who asked for the link reads why it failed.
    if (TRef<IAdminJournalEvenement> journal = ExtensionSiRecensee<IAdminJournalEvenement>())
      journal->AjouterEvenement({"APPLICATION", "HIST"}, 1,
                                Format(LoadResString(Module_ClientZororo_RS_LiaisonImpossible_SS), {serveur, ACause}));
  }
  catch (const std::exception&)
  {
    // The failure stops here, so that SurErreurSocketTCP can go on to the operator's message.
    SignalerExceptionCouranteJournalSysteme("Journal de la liaison");
  }
}

void TModuleClientZororo::SurErreurSocketTCP(TErrorEvent AErrorEvent, std::int32_t AErrorCode)
{
  // The general texts serve for events without a case below. Every message chosen in this method
  // is formatted with the error code alone at the end, so a new one must hold a single number
  // placeholder.
  const TResourceString* message = &Module_ClientZororo_RS_ErreurReseauNonGeree;
  const TResourceString* titre = &Module_ClientZororo_RS_ErreurReseauTitre;
  switch (AErrorEvent)
  {
    case eeSend:
    case eeReceive:
    case eeDisconnect:
      message = &Module_ClientZororo_RS_ErreurReseau;
      titre = &Module_ClientZororo_RS_ConnexionInterrompueTitre;
      break;
    case eeConnect:
    {
      // Retried while the link is wanted: the operator hears of each new cause once.
      NoterErreurLien(MessageErreurSysteme(AErrorCode));
      TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
      // Returns instead of breaking, which skips the network message while attempts go on; the
      // cause has been noted just above.
      if (infos && (infos->ConnexionVoulue() || infos->EstEnRetablissement())) return;
      message = &Module_ClientZororo_RS_ErreurConnexion;
      titre = &Module_ClientZororo_RS_ConnexionImpossible;
      break;
    }
    case eeLookup:
      // Unlike a refused connection, an unknown address is shown each time, even while the link is
      // wanted. Only its journal entry is held back when the cause repeats.
      NoterErreurLien(Format(LoadResString(Module_ClientZororo_RS_AdresseInconnue_D), {AErrorCode}));
      message = &Module_ClientZororo_RS_ErreurDNSFormat;
      titre = &Module_ClientZororo_RS_ConnexionImpossible;
      break;
    default: break;
  }
  SignalerReseau(Format(LoadResString(*message), {AErrorCode}), LoadResString(*titre));
}

void TModuleClientZororo::SurDeconnexionApplicatif(std::int32_t AIdentConnexion, TypeModeDeconnexionApplicatif AMode,
                                                   std::int64_t ADelaiAvantReconnexionMs)
{
  const std::int32_t propre = FClient ? FClient->IdentConnexionDirecte() : 0;
  // With own identifier 7, notices for 7 and for 0 are handled and one for 9 is left alone. While
  // the own identifier is still 0, every notice is handled.
  if (AIdentConnexion != propre && AIdentConnexion != 0 && propre != 0) return;
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  switch (AMode)
  {
    case MDA_DeconnexionParAdministrateur:
      SignalerReseau(LoadResString(Module_ClientZororo_RS_ConnexionInterrompu), std::string());
      // An administrator's disconnection is meant to last, so the link is no longer wanted.
      if (infos) infos->SetConnexionVoulue(false);
      break;
    // Same text as above, but the wanted state is left as it was.
    case MDA_ArretFonctionServeur: SignalerReseau(LoadResString(Module_ClientZororo_RS_ConnexionInterrompu), std::string()); break;
    case MDA_AdresseIpInterditeACeTypeDeClient:
    {
      TRef<IInformationApplication> information = ExtensionSiRecensee<IInformationApplication>();
      SignalerReseau(Format(LoadResString(Module_ClientZororo_RS_AdresseIpNonAutoriseeFormat),
                            {LoadResString(Module_ClientZororo_RS_AdresseIpNonAutoriseeLeZororo),
                             information ? information->NomProduit() : std::string()}),
                     std::string());
      break;
    }
    case MDA_AdresseIpBlacklistee:
      // The end is a tick count, not a time of day: at tick 1000, a delay of 5000 gives 6000, and
      // a negative delay counts as zero and gives 1000. Whoever reads GetFinBlacklistage must
      // compare it with the same counter.
      FFinBlacklistage = static_cast<std::uint64_t>(TickCountActuel()) + static_cast<std::uint64_t>(std::max<std::int64_t>(0, ADelaiAvantReconnexionMs));
      SignalerReseau(LoadResString(Module_ClientZororo_RS_Blacklistage), LoadResString(Module_ClientZororo_RS_BlacklistageTitre));
      break;
    case MDA_DeconnexionParAdministrateurAvantRedemarrage:
    {
      SignalerReseau(LoadResString(Module_ClientZororo_RS_ClientConnectionInterrompueAvantRedemarrage), std::string());
      // The interruption comes before a restart, so the link is marked as wanted, the opposite of
      // a plain disconnection by the administrator.
      if (infos) infos->SetConnexionVoulue(true);
      TRef<IAdministrationGestionPublication> publication = ExtensionSiRecensee<IAdministrationGestionPublication>();
      // Activation after login is turned off only when the publication's administration reports
      // that a stop was asked for; otherwise the setting is untouched.
      if (publication && publication->GetArretDemande() && infos) infos->SetActiverApresLogin(false);
      // The local server is deactivated last, once both settings are in place, and even when the
      // link cycle's information is not registered.
      if (TRef<IServeur> serveur = ExtensionSiRecensee<IServeur>())
        serveur->Desactiver(TypeContexteDesactivation{MDA_DeconnexionParAdministrateurAvantRedemarrage, true}, true);
      break;
    }
    default: break;
  }
}
