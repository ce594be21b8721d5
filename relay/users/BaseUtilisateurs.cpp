/*
 * Builds the user base's tables, requests and parameters in a base object, then wraps that object
 * in a networked base which reads, writes and creates the profile file or moves the whole base
 * through a stream. Tables receive pointers to the tables they refer to, and the associations,
 * requests and net tables use the same pointers, so table creation comes first. The networked base
 * takes the version and product it reports from a small personalisation object. Failures come back
 * as results, which the profile-file and stream-reading methods turn into exceptions.
 */
#include "relay/users/BaseUtilisateurs.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/peers/Interlocuteur.h"
#include "relay/users/Expediteurs.h"
#include "relay/users/FamillesBU.h"
#include "relay/users/Geographie.h"
#include "relay/users/IdSourceIdentifiant.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/NotificationsApplicatives.h"
#include "relay/users/NetXiBaseUtilisateurs.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/ServeursSecondaires.h"
#include "relay/users/SourcesConnexionsConnues.h"
#include "relay/users/Utilisateurs.h"
#include "relay/users/UtilisateursServeursDonnees.h"

KV_CLASSE_IMPL(TPersonnalisationBaseUTI)
KV_CLASSE_IMPL(TNetBaseUTI)

namespace
{
// The parameters block of the user base, datum version 4.0.1.0.
class TNetDonneeParametresBaseUTI : public TNetDonneeParametresBase
{
  KV_CLASSE(TNetDonneeParametresBaseUTI, TNetDonneeParametresBase)
  using TNetDonneeParametresBase::TNetDonneeParametresBase;
};

// The base object takes ownership of the table; the returned pointer is only borrowed, for the
// member fields and for the tables created later. It is read before the move because the unique
// pointer is empty afterwards.
template <class T, class... A>
T* Creer(TBaseXi& ABase, A&&... AArgs)
{
  auto t = std::make_unique<T>(std::forward<A>(AArgs)...);
  T* r = t.get();
  ABase.AjouterTable(std::move(t));
  return r;
}
}  // namespace

KV_CLASSE_IMPL(TNetDonneeParametresBaseUTI)

// --- TBaseXiUTI

TBaseXiUTI::TBaseXiUTI(std::int32_t AMode, TRef<IAccesseurLectureSessionCourante> ASessions,
                       TRef<INotifieurEventImpactantSession> AFournisseur, std::uint8_t AOptionsGroupes)
    : TBaseXiAvecSession(AMode, TRef<IInterface>(ASessions.get()), Supports<INotifieurChargementBaseAvecSession>(AFournisseur)),
      FOptionsGroupes(AOptionsGroupes)
{
}

TBaseXiUTI::~TBaseXiUTI() = default;

void TBaseXiUTI::CreerParametres()
{
  auto p = std::make_unique<TParametresSaisieMotsDePasse>();
  // The borrowed pointer must be kept before the block is moved into the base.
  // InitialiserParametres and the net parameters block both reach the settings through it.
  FParametresSaisie = p.get();
  AjouterParametresBase(std::move(p));
}

void TBaseXiUTI::CreerTables()
{
  // Order matters here: each constructor argument is a field filled by an earlier line, and a
  // field not yet filled is still null. A table moved above one it refers to would compile and
  // silently receive a null pointer.
  FComptesExpediteurs = Creer<TXiCompteExpediteur>(*this);
  FFamilles = Creer<TXiFamilleBU>(*this);
  FGroupes = Creer<TXiGroupeUtilisateurs>(*this, FOptionsGroupes);
  FModelesServeursDonnees = Creer<TXiModeleServeurDonnees>(*this);
  FNotificationsApplicatives = Creer<TXiNotificationApplicative>(*this);
  FPays = Creer<TXiPaysBU>(*this);
  FRegions = Creer<TXiRegionBU>(*this);
  FServeursDonnees = Creer<TXiServeurDonnees>(*this);
  FServeursSecondaires = Creer<TXiServeurSecondaire>(*this, FServeursDonnees);
  FSousFamilles = Creer<TXiSousFamilleBU>(*this, FFamilles);
  FUtilisateursServeursDonnees = Creer<TXiUtilisateurServeurDonnees>(*this, FServeursDonnees);
  FVilles = Creer<TXiVilleBU>(*this);
  // Placed after countries, regions and towns because it takes all three, and before the
  // assignments, notification targets and the other tables that take the users.
  FUtilisateurs = Creer<TXiUtilisateur>(*this, FPays, FRegions, FVilles);
  FAffectations = Creer<TXiAffectationUtilisateur>(*this, FGroupes, FServeursDonnees, FUtilisateurs);
  FCiblesNotifications = Creer<TXiCibleNotificationApplicative>(*this, FNotificationsApplicatives, FUtilisateurs);
  FContextesNotifications = Creer<TXiContexteNotificationApplicative>(*this, FNotificationsApplicatives, FUtilisateurs);
  FIdSourcesIdentifiants = Creer<TXiIdSourceIdentifiant>(*this, FUtilisateurs);
  // Has the most dependencies, four tables, so it can only come after the users and the
  // user-to-data-server table.
  FInformationsExpediteurs =
      Creer<TXiInformationsExpediteur>(*this, FComptesExpediteurs, FServeursDonnees, FUtilisateurs, FUtilisateursServeursDonnees);
  FModelesAffectations = Creer<TXiModeleAffectationUtilisateur>(*this, FGroupes, FModelesServeursDonnees, FUtilisateurs);
  FRelationsFamilles = Creer<TXiRelationFamilleBU>(*this, FFamilles, FGroupes, FSousFamilles, FUtilisateurs);
  FSourcesConnexionsConnues = Creer<TXiSourceConnexionConnue>(*this, FUtilisateurs);
}

void TBaseXiUTI::DeclarerAssociations()
{
  TAssocParGenreValeurEtTable& a = Associations();
  // Three different genres lead to the users table: GFBU_Utilisateur, GU_BaseUti and
  // GContexteNotif_Utilisateur. GU_ServeurDonnees leads to the users of data servers, not to the
  // data servers themselves.
  a.Associer(GFBU_Utilisateur, FUtilisateurs);
  a.Associer(GFBU_GroupeUtilisateurs, FGroupes);
  a.Associer(GU_BaseUti, FUtilisateurs);
  a.Associer(GU_ServeurDonnees, FUtilisateursServeursDonnees);
  a.Associer(GContexteNotif_Utilisateur, FUtilisateurs);
}

void TBaseXiUTI::CreerRequetes()
{
  // The requests receive the table pointers as they stand now, so CreerTables must already have
  // run.
  AjouterRequetes(std::make_unique<TRequetesUtilisateur>(FUtilisateurs, FGroupes, FAffectations, FServeursDonnees));
}

void TBaseXiUTI::CreerRequetesVisu()
{
  AjouterRequetes(std::make_unique<TRequetesVisuFamilleBU>(FFamilles, FSousFamilles, FRelationsFamilles));
  AjouterRequetes(std::make_unique<TRequetesVisuServeurDonnees>(FServeursDonnees));
  AjouterRequetes(std::make_unique<TRequetesVisuServeurSecondaire>(FServeursDonnees, FServeursSecondaires));
  AjouterRequetes(std::make_unique<TRequetesVisuUtilisateur>(FUtilisateurs, FVilles, FRegions, FPays));
}

void TBaseXiUTI::InitialiserParametres()
{
  // The pointer stays null until CreerParametres has run, and then there is nothing to reset.
  if (FParametresSaisie) FParametresSaisie->Reinitialiser();
}

TRef<IInterface> TBaseXiUTI::TryGetServiceDeGuidBase(const TGUID& AIID) const
{
  // Calling an empty std::function would throw std::bad_function_call, so a base without a
  // provider answers with an empty reference instead.
  return FFournisseurServices ? FFournisseurServices(AIID) : TRef<IInterface>();
}

TRef<IInterface> TBaseXiUTI::GetServiceDeGuidBase(const TGUID& AIID) const
{
  TRef<IInterface> s = TryGetServiceDeGuidBase(AIID);
  // An empty reference means either no provider or a provider that does not know this interface;
  // both raise the same error. Callers that can do without the service use the Try variant.
  if (!s) throw Exception(LoadResString(BaseUtilisateurs_RS_ServiceAbsent));
  return s;
}

// --- TNetBaseUTI

TNetBaseUTI::TNetBaseUTI(std::int32_t AMode, TBaseXiUTI* ABaseXi, std::uint8_t AOptions, TRef<IPersonnalisationNetBase> AInstanciateur)
    : TNetBaseTrans(AMode, ABaseXi, AOptions, std::move(AInstanciateur), NouveauRef<TPersonnalisationBaseUTI>()),
      FBaseXiUTI(ABaseXi),
      FPersonnalisation(dynamic_cast<TPersonnalisationBaseUTI*>(Personnalisation()))
{
  SetInterlocuteur(NouveauRef<TInterlocuteur>(8192, nullptr, nullptr, false));
}

TNetBaseUTI::~TNetBaseUTI()
{
  // Both subscribed to this base's event manager, which goes with it: they go first
  // (a sister base made for a copy shares the base object, not them).
  if (FBaseXiUTI && (OptionsCreation() & 1) == 0)
  {
    FBaseXiUTI->DeEnregistrerObjet(TAbonneModificationEtatServeursUTI::ClasseStatique(), true);
    FBaseXiUTI->DeEnregistrerObjet(TGestionNotificationsCommandesModifications::ClasseStatique(), true);
  }
}

void TNetBaseUTI::DefinirVersionEtProduit(TypeProduitKovalin AProduit, std::uint8_t ADernierNumero,
                                          TypeProduitsKovalin AProduitsAcceptes)
{
  FPersonnalisation->Definir(TypeVersion{8, 0, 10, ADernierNumero}, AProduit);
  FProduitsAcceptes = AProduitsAcceptes;
}

bool TNetBaseUTI::AccepteProduit(TypeProduitKovalin AProduit)
{
  // The range test comes before the set lookup, so a product numbered 32 or more never reaches
  // Contient. A product numbered 40, for instance, is accepted only when it is this program's own.
  return AProduit == FPersonnalisation->Produit() || (static_cast<int>(AProduit) < 32 && FProduitsAcceptes.Contient(AProduit));
}

std::int32_t TNetBaseUTI::AccepterFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                                         std::string& AMessage)
{
  // The generic check decides first. Any non-zero answer passes through unchanged, and only 0 is
  // turned into 1.
  const std::int32_t r = TNetBaseTrans::AccepterFichier(AStatut, AProduit, AVersion, AMessage);
  return r == 0 ? 1 : r;
}

TNetBase* TNetBaseUTI::CreerBaseSoeur(std::uint8_t AOptions)
{
  // The sister works on the same base object and the same instantiator, not on copies, so both
  // networked bases see the same tables.
  auto* soeur = Nouveau<TNetBaseUTI>(Genre(), FBaseXiUTI, AOptions, TRef<IPersonnalisationNetBase>(Instanciateur()));
  soeur->DefinirVersionEtProduit(Produit(), static_cast<std::uint8_t>(GetVersionBase().Numeros.at(3)), FProduitsAcceptes);
  return soeur;
}

void TNetBaseUTI::OuvrirFichierProfils(const std::string& AChemin, const std::vector<TypeModeOuvertureFichier>& AModes,
                                       bool AOptionLecture)
{
  TOptionsLectureBase options;
  options.StrategieCertificatActuel = AOptionLecture;
  // Cleared before reading, so the flag does not survive from an earlier example base even when
  // this opening fails.
  FBaseExemple = false;
  TRef<IResultat> r = LireBaseDepuisFichiers(AChemin, AModes, nullptr, nullptr, options);
  // A null result counts as success; only a result marked as an error raises. Journaling is then
  // set up for a file that was really opened.
  if (r && r->EstErreur()) throw EExceptionLectureFichier(r);
  JournaliserCommandesSiModifiable();
}

void TNetBaseUTI::CreerFichierProfils(const std::string& AChemin, const std::vector<TypeModeOuvertureFichier>& AModes,
                                      bool AExemple)
{
  FBaseExemple = false;
  TRef<IResultat> r = CreerBase(AChemin, AModes, nullptr, false, TOptionsLectureBase{});
  if (r && r->EstErreur()) throw EExceptionEcritureFichier(r);
  // Set only once creation has succeeded. If CreerBase fails, the exception leaves the flag false.
  FBaseExemple = AExemple;
  JournaliserCommandesSiModifiable();
}

void TNetBaseUTI::JournaliserCommandesSiModifiable()
{
  // Without it a committed transaction's commands never reach the file: the change
  // would be lost at the next opening unless the whole base were saved first.
  const TypeModeOuvertureFichier mode = ModeOuvertureFichier();
  // The base becomes its own control, through its file interface. With any other opening mode the
  // current control is left as it was.
  if (mode == GOF_LectureEcriture || mode == GOF_LectureEcritureExclusive) SetControle(static_cast<IBaseFichierNet*>(this));
}

void TNetBaseUTI::EnregistrerProfils() { Enregistrer(TIdentificationUtilisateurBase{}, nullptr, 1, 0); }

void TNetBaseUTI::EnregistrerProfilsSous(const std::string& AChemin)
{
  // The result is checked as in CreerFichierProfils: null passes, an error raises the write
  // exception.
  TRef<IResultat> r = EnregistrerSous(AChemin, SCC_CertificatActuel, false, true, TDateTime(0.0));
  if (r && r->EstErreur()) throw EExceptionEcritureFichier(r);
}

void TNetBaseUTI::EcrireBaseDans(IFormatter* AFormateur)
{
  // One size-prefixed image: the reader knows where the base ends and the state blocks begin.
  EcrireBase(AFormateur, FlagEcritureInclure | FlagEcritureGarderSession, SCC_CertificatActuel, TDateTime(0.0), nullptr);
}

void TNetBaseUTI::LireBaseDepuis(IFormatter* AFormateur)
{
  // The stream options must agree with the size-prefixed image that EcrireBaseDans writes. An
  // error raises the stream exception, not the file one.
  TRef<IResultat> r =
      LireBaseDepuisStream(AFormateur, nullptr, nullptr, OptionLectureStreamDistant | OptionLectureStreamAgglomere, nullptr);
  if (r && r->EstErreur()) throw EExceptionLectureStream(r);
}

void TNetBaseUTI::DefinirGestionnairesArticlesInitiaux(TGestionnairesArticlesInitiauxUTI AGestionnaires)
{
  // The managers are only stored here. They reach the base object when EnregistrerNetDonneesCorps
  // runs, so a call made after that has no effect on the tables already registered.
  FGestionnaires = std::move(AGestionnaires);
}

void TNetBaseUTI::EnregistrerNetDonneesCorps()
{
  auto donnee = TPossede<TNetDonneeParametresBaseUTI>(Nouveau<TNetDonneeParametresBaseUTI>(static_cast<IBaseFichierNet*>(this)));
  // The plain pointer is kept because the next line hands ownership of the block to the base,
  // while the password-entry parameters still have to be added to it. These wrap the object made
  // by CreerParametres, which must therefore exist by now.
  TNetDonneeParametresBaseUTI* parametres = donnee.get();
  EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(donnee.release()));
  parametres->AjouterNetParametresBase(std::make_unique<TNetParametresSaisieMotsDePasse>(
      static_cast<IBaseFichierNet*>(this), FBaseXiUTI->ParametresSaisieMotsDePasse()));

  // In the order of the file's sections.
  TInstanciateurProfilServeur::Instancier(this, 168, false);
  // From here to the known connection sources the calls run in the same order as CreerTables. The
  // server profile before them and the notification data after them have no table there. A table
  // added in one list needs its place in the other.
  TInstanciateurCompteExpediteur::Instancier(this, 96, false);
  TInstanciateurFamilleBU::Instancier(this, 29, false);
  TInstanciateurGroupeUtilisateurs::Instancier(this, 50, false);
  TInstanciateurModeleServeurDonnees::Instancier(this, 50, false);
  TInstanciateurNotificationApplicative::Instancier(this, 110, false);
  TInstanciateurPaysBU::Instancier(this, 37, false);
  TInstanciateurRegionBU::Instancier(this, 15, false);
  TInstanciateurServeurDonnees::Instancier(this, 260, false);
  TInstanciateurServeurSecondaire::Instancier(this, 120, false);
  TInstanciateurSousFamilleBU::Instancier(this, 33, false);
  TInstanciateurUtilisateurServeurDonnees::Instancier(this, 148, false);
  TInstanciateurVilleBU::Instancier(this, 31, false);
  TInstanciateurUtilisateur::Instancier(this, 148, false);
  TInstanciateurAffectationUtilisateur::Instancier(this, 16, false);
  TInstanciateurCibleNotificationApplicative::Instancier(this, 110, false);
  TInstanciateurContexteNotificationApplicative::Instancier(this, 110, false);
  TInstanciateurIdSourceIdentifiant::Instancier(this, 128, false);
  TInstanciateurInformationsExpediteur::Instancier(this, 96, false);
  TInstanciateurModeleAffectationUtilisateur::Instancier(this, 16, false);
  TInstanciateurRelationFamilleBU::Instancier(this, 17, false);
  TInstanciateurSourceConnexionConnue::Instancier(this, 20, false);
  EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(Nouveau<TNetDonneeNotification>(static_cast<IBaseFichierNet*>(this))));

  // Managers are keyed by the table's C++ type, so each must be paired with its own table class.
  // An empty reference is skipped and no manager is added for that table.
  if (FGestionnaires.ServeursDonnees)
    FBaseXiUTI->AjouterGestionnaireArticlesInitiaux(typeid(TXiServeurDonnees), FGestionnaires.ServeursDonnees);
  if (FGestionnaires.ServeursSecondaires)
    FBaseXiUTI->AjouterGestionnaireArticlesInitiaux(typeid(TXiServeurSecondaire), FGestionnaires.ServeursSecondaires);
  if (FGestionnaires.Utilisateurs)
    FBaseXiUTI->AjouterGestionnaireArticlesInitiaux(typeid(TXiUtilisateur), FGestionnaires.Utilisateurs);
  if (FGestionnaires.Groupes)
    FBaseXiUTI->AjouterGestionnaireArticlesInitiaux(typeid(TXiGroupeUtilisateurs), FGestionnaires.Groupes);
  if (FGestionnaires.Affectations)
    FBaseXiUTI->AjouterGestionnaireArticlesInitiaux(typeid(TXiAffectationUtilisateur), FGestionnaires.Affectations);
}

void TNetBaseUTI::EcrireControleServeurs(IFormatter* AFormateur)
{
  EcrireEtatsServeurs(*this, AFormateur);
}

void TNetBaseUTI::LireControleServeurs(IFormatter* AFormateur)
{
  // When the states travel with the base, they come after its image, so LireBaseDepuis goes first
  // on the same stream.
  LireEtatsServeurs(*this, AFormateur);
}
