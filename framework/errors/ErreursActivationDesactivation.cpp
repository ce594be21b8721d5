/*
 * Implements the exceptions raised when starting or stopping a server: how each one is shown, how
 * it reacts and how it is written to and read from a formatter. GererErreur is the decision point:
 * it either answers false, or loosens one check in the context passed by reference and answers
 * true. The plain errors only display themselves, and only when not recoverable. The
 * connected-clients errors build their title and text from session counts through Composer, then
 * put that text to the user as a question. Each Deserialiser reads the fields in exactly the order
 * its Serialiser wrote them, base class part first.
 */
#include "framework/errors/ErreursActivationDesactivation.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/Serialisation.h"

// Binds a class to KvCreerException<C> as its creator and declares its meta info, so an error
// class added to the list below needs just one line.
#define KV_ERREUR_ACTIVATION_IMPL(C)                              \
  KV_CLASSE_IMPL_CREABLE(C, &KvCreerException<C>)                 \
  KV_DECLARER_META_INFO(C)

KV_ERREUR_ACTIVATION_IMPL(EErreurActivationDesactivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurActivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurDesactivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurRecuperableActivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurNonRecuperableActivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurRecuperableDesactivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurNonRecuperableDesactivationServeur)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceEmplacementBaseInaproprie)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceServeurDeconnecteDuControleur)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceEmplacementSauvegardeEnLectureSeule)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceEmplacementArchivageEnLectureSeule)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceBaseNonChargee)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceFichierInaccessible)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceBaseNonSauvee)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceFichiersBaseInvalides)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceFormatFichierInconnu)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceArchiveOuverte)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceMdPAdminNonValide)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceServiceNTPresent)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceServeurDonneesSansNomPublie)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceParametresSecuriteIncorrects)
KV_ERREUR_ACTIVATION_IMPL(EErreurMiseEnServiceParametresDelegationsIncorrects)
KV_ERREUR_ACTIVATION_IMPL(EErreurArretMiseEnServiceClientsConnectes)
KV_ERREUR_ACTIVATION_IMPL(EErreurArretMiseEnServiceClientsConnectesUlv)
KV_ERREUR_ACTIVATION_IMPL(EErreurArretMiseEnServiceClientEnModeExclusif)

void EErreurActivationDesactivationServeur::AfficherMessageDErreur() const
{
  // While the NT service is running, the message goes through the timed call; otherwise the plain
  // error display is used. Both show the same message and title.
  if (TSingletonServiceNTKovalin::EstLance())
    AfficherMessageSimpleTemporise(Message(), FTitre, 10000, GMS_Erreur, BMS_Ok, true, false, 0);
  else
    SignalerErreurSimple(Message(), FTitre);
}

void EErreurActivationDesactivationServeur::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The base part goes first, then title, then flag. Moving or adding a field here requires the
  // same change in Deserialiser, or the values after it are read out of step.
  EExceptionSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FTitre);
  AFormateur->WriteBoolean(FRecuperable);
}

void EErreurActivationDesactivationServeur::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Deserialiser(AFormateur, AFormat);
  FTitre = AFormateur->ReadString();
  FRecuperable = AFormateur->ReadBoolean();
}

bool EErreurActivationServeur::GererErreur(TypeContexteActivation&, std::string&)
{
  // A recoverable error stays silent here and still answers false, with the context untouched; a
  // derived class that can recover overrides this.
  if (!FRecuperable) AfficherMessageDErreur();
  return false;
}

bool EErreurDesactivationServeur::GererErreur(TypeContexteDesactivation&)
{
  if (!FRecuperable) AfficherMessageDErreur();
  return false;
}

bool EErreurMiseEnServiceEmplacementBaseInaproprie::GererErreur(TypeContexteActivation& AContexte, std::string&)
{
  // Shown whatever FRecuperable says, unlike the general activation handler.
  AfficherMessageDErreur();
  // Clears this single flag and keeps the others. The context is a reference, so the caller sees
  // the location check lifted when it receives true.
  AContexte.Drapeaux &= ~CA_VerifierEmplacementBase;
  return true;
}

void EErreurMiseEnServiceEmplacementBaseInaproprie::Serialiser(IFormatter* AFormateur,
                                                               TypeClasseFormatSerialisation AFormat)
{
  EErreurRecuperableActivationServeur::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FNomBase);
  AFormateur->WriteBoolean(FDisqueReseau);
}

void EErreurMiseEnServiceEmplacementBaseInaproprie::Deserialiser(IFormatter* AFormateur,
                                                                 TypeClasseFormatSerialisation AFormat)
{
  EErreurRecuperableActivationServeur::Deserialiser(AFormateur, AFormat);
  FNomBase = AFormateur->ReadString();
  FDisqueReseau = AFormateur->ReadBoolean();
}

bool EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage::GererErreur(TypeContexteActivation& AContexte,
                                                                           std::string& AIDAffichage)
{
  // The inherited handler runs first and its result is returned unchanged; the display identifier
  // is set afterwards, so it replaces anything left in the string.
  const bool r = EErreurNonRecuperableActivationServeur::GererErreur(AContexte, AIDAffichage);
  AIDAffichage = "SAUVEGARDEETARCHIVAGE";
  return r;
}

bool EErreurMiseEnServiceParametresDelegationsIncorrects::GererErreur(TypeContexteActivation& AContexte,
                                                                      std::string& AIDAffichage)
{
  const bool r = EErreurNonRecuperableActivationServeur::GererErreur(AContexte, AIDAffichage);
  AIDAffichage = "DELEGUERAUTHENTIFICATION";
  return r;
}

// The base receives an empty title and message because both are composed here, once the server
// name and the counts are in place.
EErreurArretMiseEnServiceClientsConnectes::EErreurArretMiseEnServiceClientsConnectes(
    std::string ANomServeurDonnees, const TypeDecompteSessions& ANbClients)
    : EErreurRecuperableDesactivationServeur(std::string(), std::string()),
      FNomServeurDonnees(std::move(ANomServeurDonnees)), FDecompteSessions(ANbClients)
{
  Composer();
}

// Title and message are snapshots: changing the counts afterwards leaves both as they were until
// this runs again.
void EErreurArretMiseEnServiceClientsConnectes::Composer()
{
  FTitre = Titre();
  FMessage = Texte();
}

bool EErreurArretMiseEnServiceClientsConnectes::GererErreur(TypeContexteDesactivation& AContexte)
{
  // Any answer other than yes, including a closed question if it yields another code, leaves the
  // client check on and answers false.
  if (QuestionMessageSimple(Message(), FTitre) != RMS_Oui) return false;
  AContexte.VerifierClients = false;
  return true;
}

void EErreurArretMiseEnServiceClientsConnectes::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EErreurRecuperableDesactivationServeur::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FNomServeurDonnees);
  // The count of data-exchange clients does not travel.
  AFormateur->WriteInteger(FDecompteSessions.NbClientsLourd);
  AFormateur->WriteInteger(FDecompteSessions.NbServeursHttp);
  AFormateur->WriteInteger(FDecompteSessions.NbServicesWeb);
  AFormateur->WriteInteger(FDecompteSessions.NbZororo);
  AFormateur->WriteInteger(FDecompteSessions.NbServeurs);
}

void EErreurArretMiseEnServiceClientsConnectes::Deserialiser(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat)
{
  EErreurRecuperableDesactivationServeur::Deserialiser(AFormateur, AFormat);
  FNomServeurDonnees = AFormateur->ReadString();
  // Starts from a fresh structure so that the count which does not travel is 0, not a leftover.
  // Sent with 3 data-exchange clients and 2 web services, the error comes back with 0 and 2.
  FDecompteSessions = TypeDecompteSessions();
  FDecompteSessions.NbClientsLourd = AFormateur->ReadInteger();
  FDecompteSessions.NbServeursHttp = AFormateur->ReadInteger();
  FDecompteSessions.NbServicesWeb = AFormateur->ReadInteger();
  FDecompteSessions.NbZororo = AFormateur->ReadInteger();
  FDecompteSessions.NbServeurs = AFormateur->ReadInteger();
}

EErreurArretMiseEnServiceClientsConnectesUlv::EErreurArretMiseEnServiceClientsConnectesUlv(
    const TypeDecompteSessions& ANbSessions, TypeGenreApplicationKovalin AGenreApplication)
    : EErreurArretMiseEnServiceClientsConnectes(std::string())
{
  // The base constructor has already composed once, without these counts and while virtual calls
  // still stop at the base class. Composer must therefore run again, after the fields below are
  // set.
  FRecuperable = true;
  FGenreApplication = AGenreApplication;
  FDecompteSessions = ANbSessions;
  Composer();
}

namespace
{
std::string NomGenre(TypeGenreApplicationKovalin AGenre)
{
  TRef<IInformationApplication> info;
  // Without application information the product name passed on is empty, and info is not
  // dereferenced.
  return NomApplicationGenre(TryGetInformationApplication(info) ? info->NomProduit() : std::string(), AGenre);
}

void AjouterLigneNombre(std::string& ATexte, std::int32_t ANombre, const TResourceString& AUn,
                        const TResourceString& APlusieurs, TypeGenreApplicationKovalin AGenre)
{
  // Zero or a negative count adds nothing, not even a line break.
  if (ANombre <= 0) return;
  // The singular text takes only the name, the plural the count and then the name: 1 passes
  // {name}, 3 passes {3, name}. The arguments must keep the order the resource strings expect.
  if (ANombre == 1)
    ATexte += Format(LoadResString(AUn), {NomGenre(AGenre)});
  else
    ATexte += Format(LoadResString(APlusieurs), {ANombre, NomGenre(AGenre)});
  ATexte += "\r\n";
}
}  // namespace

// Builds one line per kind of session present, then the confirmation question. With 2 heavy
// clients and 1 HTTP server the result is the plural user line, the singular web server line and
// the question; with no sessions, only the question.
std::string EErreurArretMiseEnServiceClientsConnectesUlv::Texte() const
{
  std::string t;
  const TypeDecompteSessions& d = FDecompteSessions;
  // Handled apart from the helper because these texts take no application name.
  if (d.NbClientsLourd == 1)
    t += LoadResString(ErreursActivationDesactivationUlv_RS_UtilisateurConnecte) + "\r\n";
  else if (d.NbClientsLourd > 1)
    t += Format(LoadResString(ErreursActivationDesactivationUlv_RS_UtilisateursConnectes_D), {d.NbClientsLourd}) + "\r\n";
  AjouterLigneNombre(t, d.NbServeursHttp, ErreursActivationDesactivationUlv_RS_ServeurWebConnecte_S,
                     ErreursActivationDesactivationUlv_RS_ServeursWebConnectes_DS, GAI_ServeurHttp);
  // Shares its strings with the HTTP servers; only the genre, and so the name inserted, differs.
  AjouterLigneNombre(t, d.NbServicesWeb, ErreursActivationDesactivationUlv_RS_ServeurWebConnecte_S,
                     ErreursActivationDesactivationUlv_RS_ServeursWebConnectes_DS, GAI_ServiceWeb);
  AjouterLigneNombre(t, d.NbZororo, ErreursActivationDesactivationUlv_RS_ZororoConnecte_S,
                     ErreursActivationDesactivationUlv_RS_ZororoConnectes_DS, GAI_Zororo);
  // The question depends on the kind of application being stopped, and ends the text without a
  // line break.
  t += LoadResString(FGenreApplication == GAI_Zororo ? ErreursActivationDesactivationUlv_RS_ConfirmerDesactivationZororo
                                                      : ErreursActivationDesactivationUlv_RS_ConfirmerDesactivationServeur);
  return t;
}
