/*
 * Runs the life of a networked base, from the collaborators its instantiator creates to the
 * ordered release of its session, blocks and file. The constructor only stores what it is given,
 * and Initialiser must follow before the base is used. State changes pass to the file and the net
 * tables, and a change of version empties the block registry and fills it again. Events go out
 * through one shared event manager, which the session and the journal also use. A failed physical
 * write during a flush leads to the same closing path as a normal close.
 */
#include "framework/database/net/NetBase.h"

#include <filesystem>

#include "framework/core/Guid.h"
#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/FiltreCiblesCommandesModification.h"
#include "framework/database/net/GestionnaireFluxPersonnalisationsUtilisateur.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/NetXi.h"

KV_CLASSE_IMPL(TNetBase)

namespace
{
enum : std::int32_t {
  EtatCorrectionPremierePasse = 17,
  EtatCorrectionSecondePasse = 18,
  EtatBase16 = 16,
};

// The states are bits of one 32-bit word, and shifting by a negative number or by 32 and more is
// undefined, so the range is checked before a shift.
bool EstEtatValide(std::int32_t AEtat) { return AEtat >= 0 && AEtat < 32; }
}  // namespace

TNetBase::TNetBase(std::int32_t AGenre, TBaseXi* ABaseXi, std::uint8_t AOptions, TRef<IPersonnalisationNetBase> AInstanciateur,
                   TRef<IPersonnalisationApplicationNetBase> APersonnalisation)
    : TObjetInterfacable(false),
      FGestionnaireEvenements(std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner)),
      FInstanciateurCreation(std::move(AInstanciateur)),
      FPersonnalisation(std::move(APersonnalisation)),
      FOptions(AOptions),
      FGenre(AGenre),
      FBaseXi(ABaseXi)
{
  // With option bit 0 set, FInstanciateur stays null and the later calls guarded by it (binding,
  // closing, header read) are skipped; only FInstanciateurCreation serves, until the end of
  // Initialiser.
  if ((FOptions & 1) == 0) FInstanciateur = FInstanciateurCreation;
  if (FInstanciateurCreation) FListeNetFormatterClass = FInstanciateurCreation->ListeNetFormatterClass();
}

void TNetBase::Initialiser()
{
  if (FBaseXi) FChiffreur = FBaseXi->ChiffreurBase();
  // This call is virtual: made from the constructor, it would not reach a derived class's
  // override.
  AttacherBaseXi(FBaseXi);
  if (FInstanciateurCreation)
  {
    // The context comes before the journal, which receives it below.
    FContexteSerialisation = FInstanciateurCreation->CreerContexteSerialisation(this);
    FFichier = FInstanciateurCreation->CreerFichier(this);
    if (FFichier)
    {
      // A name set while there was no file was only stored by SetNomBase, so it is handed to the
      // file now.
      if (!FNomBase.empty()) FFichier->SetNomFichier(FNomBase, false);
      FFichier->SetAbonneEnvoiPartiel(FInstanciateurCreation->AbonneEnvoiPartiel());
    }
    if (FListeNetFormatterClass)
      FJournal = std::make_unique<TLectureEcritureCommandesModifications>(FListeNetFormatterClass, FContexteSerialisation);
    // The session receives a bare pointer to the event manager and the base itself, which is why
    // the destructor releases it early.
    FSession = FInstanciateurCreation->CreerSessionDeTravail(FGestionnaireEvenements.get(), this, this);
  }
  // Only the creation needed it when the base does not keep its instantiator.
  if ((FOptions & 1) != 0) FInstanciateurCreation = nullptr;
  // SetInterlocuteur subscribes only when this filter exists, so an endpoint set before this point
  // would not be subscribed.
  FFiltreCibles = NouveauRef<TFiltreCiblesCommandesModification>();
}

void TNetBase::SetInterlocuteur(TRef<IInterlocuteur> AInterlocuteur)
{
  // Setting the same endpoint again changes nothing, which avoids a second subscription of the
  // filter.
  if (FInterlocuteur.get() == AInterlocuteur.get()) return;
  if (FInterlocuteur && FFiltreCibles) FInterlocuteur->GetAbonnes().Desabonner(FFiltreCibles.get());
  FInterlocuteur = std::move(AInterlocuteur);
  if (FInterlocuteur && FFiltreCibles) FInterlocuteur->GetAbonnes().Abonner(FFiltreCibles.get());
}

void TNetBase::DefinirInterlocuteurPublication(TRef<IInterlocuteur> AInterlocuteur)
{
  FInterlocuteurPublication = std::move(AInterlocuteur);
}

TGUID TNetBase::IdInterlocuteur() const { return FInterlocuteur ? FInterlocuteur->GetIdentifiant() : TGUID{}; }

TNetBase::~TNetBase()
{
  // An exception leaving a destructor would end the program, so calls to the instantiator and to
  // the subscribers are journaled and the release goes on.
  try
  {
    if (FInstanciateur) FInstanciateur->Delier(this);
  }
  catch (...)
  {
    JournaliserExceptionCourante("TNetBase : déliaison à la destruction");
  }
  FSession = nullptr;
  FConvertisseurs.reset();
  FJournal.reset();
  // The blocks first (each tells the file it goes away, and each refers to the base), then the file.
  ViderRegistre();
  if (FFichier) FFichier->Fermer();
  FFichier = nullptr;
  try
  {
    // Subscribers are told once the blocks and the file are gone, but while the endpoint and the
    // tables are still attached.
    Notifier(evt_DestructionBase);
  }
  catch (...)
  {
    JournaliserExceptionCourante("TNetBase : abonné de la destruction");
  }
  // Unsubscribes the filter from the endpoint while both still exist.
  SetInterlocuteur(nullptr);
  AttacherBaseXi(nullptr);
  FContexteSerialisation = nullptr;
}

void TNetBase::AttacherBaseXi(TBaseXi* ABaseXi) { FBaseXi = ABaseXi; }

// --- States

bool TNetBase::EtatPresent(std::int32_t AEtat) { return EstEtatValide(AEtat) && (FEtats & (1u << AEtat)) != 0; }

void TNetBase::AjouterEtat(std::int32_t AEtat)
{
  // A state already present is not announced again, so tables hear only real transitions. The bit
  // is set before anyone is told, so a table asking EtatPresent gets the new answer; state 13, for
  // example, sets 0x2000.
  if (!EstEtatValide(AEtat) || EtatPresent(AEtat)) return;
  FEtats |= 1u << AEtat;
  if (AEtat == EtatBaseEnvoiPartiel)
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(FFichier.get())) envoi->SurActivationEnvoiPartiel();
  for (TNetXi* t : FTablesNet) t->SurAjoutEtatBase(AEtat);
}

void TNetBase::RetirerEtat(std::int32_t AEtat)
{
  // An out-of-range number also stops here, since EtatPresent answers false for it.
  if (!EtatPresent(AEtat)) return;
  FEtats &= ~(1u << AEtat);
  if (AEtat == EtatBaseEnvoiPartiel)
    if (TRef<INetEnvoiPartiel> envoi = Supports<INetEnvoiPartiel>(FFichier.get())) envoi->SurDesactivationEnvoiPartiel();
  for (TNetXi* t : FTablesNet) t->SurRetraitEtatBase(AEtat);
}

bool TNetBase::EstCopiePubliee() { return EtatPresent(EtatBaseLectureStream) && !EtatPresent(EtatBaseLectureStreamLocal); }

bool TNetBase::CommandesAutorisees()
{
  // The first corrective pass wins over the other tests: with 17 and 18 both set the answer is
  // true, while a published copy with 18 alone answers false.
  if (EtatPresent(EtatCorrectionPremierePasse)) return true;
  return EstCopiePubliee() && !EtatPresent(EtatCorrectionSecondePasse) && !EtatPresent(EtatBase16);
}

bool TNetBase::EnSimulation() { return FGenre != 0 && !EtatPresent(EtatBaseNonSimulee); }

// --- Identity and versions

TypeVersion TNetBase::VersionProgramme() { return FPersonnalisation ? FPersonnalisation->VersionProgramme() : TypeVersion(); }

void TNetBase::InfosEcrivain(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenre, TypePaysDistribution& APays,
                             TypeVersion& AVersion)
{
  AProduit = FPersonnalisation ? FPersonnalisation->Produit() : PKV_NONASSIGNE;
  AGenre = FPersonnalisation ? FPersonnalisation->GenreApplication() : GAI_Indefini;
  APays = FPersonnalisation ? FPersonnalisation->PaysDistribution() : FRANCE;
  AVersion = VersionProgramme();
}

TRef<IGestionSecretChiffrementSymetrique> TNetBase::GestionSecret()
{
  return FChiffreur ? FChiffreur->GetGestionSecret() : nullptr;
}

void TNetBase::DefinirGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion)
{
  // The cipher object is obtained in Initialiser; without one the holder is simply dropped.
  if (FChiffreur) FChiffreur->SetGestionSecret(std::move(AGestion));
}

void TNetBase::NouvelIdentifiant()
{
  // The identifier is replaced before the event, so subscribers read the new one.
  FIdentifiant = TKVFactoryGUID::CreateGUID();
  Notifier(evt_ChangementIdentifiantBase);
}

void TNetBase::AppliquerVersion(const TypeVersion& AVersion, bool AVerifier)
{
  // This test needs the previous FVersionBase, so it comes before the assignments below.
  // Converters already present are kept.
  if (AVerifier && !EstCopiePubliee() && !AVersion.Numeros.empty() && AVersion != FVersionBase && !FConvertisseurs)
    FConvertisseurs = std::make_unique<TDictionnaireConvertisseurs>();
  if (TypeVersion(AVersion, 3) != TypeVersion(FVersionBase, 3))
  {
    // A base of an older major or minor version becomes another base.
    if (!FVersionBase.Numeros.empty() && FVersionBase < TypeVersion(AVersion, 2) && (FOptions & 2) == 0) NouvelIdentifiant();
    // Assigned after the comparison that may renew the identifier, and before the blocks are
    // registered, so that they see the new version.
    FVersionBase = AVersion;
    if (AVerifier)
    {
      FVersionFichier = AVersion;
      FVersionDerniereEcriture = AVersion;
    }
    ViderRegistre();
    // An empty version leaves the registry empty.
    if (!AVersion.Numeros.empty()) EnregistrerNetDonnees();
  }
  else
  {
    FVersionBase = AVersion;
    if (AVerifier)
    {
      FVersionFichier = AVersion;
      FVersionDerniereEcriture = AVersion;
    }
  }
}

void TNetBase::LibererConvertisseurs() { FConvertisseurs.reset(); }

void TNetBase::DefinirFlagBaseClient1(bool AValeur)
{
  if (AValeur)
    FFlags |= FlagEnteteBaseClient1;
  else
    FFlags &= ~FlagEnteteBaseClient1;
}

void TNetBase::VerifierEcritureBaseClient()
{
  // Either of the two client flags is enough to allow the write; the exception is raised only when
  // both are clear.
  if ((FFlags & (FlagEnteteBaseClient0 | FlagEnteteBaseClient1)) == 0)
    throw Exception(LoadResString(NetBase_RS_RetrogradationImpossible));
}

// --- Registry

void TNetBase::EnregistrerNetDonnee(TPossede<TCustomNetDonnee> ADonnee)
{
  if (!ADonnee) return;
  // The bare pointer is taken now because ownership moves into the map before the table list and
  // the file need it.
  TCustomNetDonnee* donnee = ADonnee.get();
  const std::string nom = donnee->Nom();
  auto existant = FNetDonnees.find(nom);
  if (existant != FNetDonnees.end())
  {
    // The table list does not own its entries, so the replaced block leaves it before the map
    // frees the block. For a block that is not a table the cast gives null, which matches no
    // entry.
    std::erase(FTablesNet, dynamic_cast<TNetXi*>(existant->second.get()));
    FNetDonnees.erase(existant);
  }
  FNetDonnees.emplace(nom, std::move(ADonnee));
  if (auto* table = dynamic_cast<TNetXi*>(donnee)) FTablesNet.push_back(table);
  if (FFichier) FFichier->SuivreNetDonnee(donnee);
}

void TNetBase::ViderRegistre()
{
  // Cleared first so that the list holds no dangling pointer while the blocks are being destroyed.
  FTablesNet.clear();
  // Freed one by one: each block tells the file it goes away.
  while (!FNetDonnees.empty()) FNetDonnees.erase(FNetDonnees.begin());
}

TCustomNetDonnee* TNetBase::NetDonneeParNom(const std::string& ANom)
{
  // The translator, when one is set, maps the requested name to the registered one before the
  // lookup; an unknown name answers nullptr.
  const std::string nom = FTraducteur ? FTraducteur->TraduireNomNetDonnee(ANom) : ANom;
  auto it = FNetDonnees.find(nom);
  return it == FNetDonnees.end() ? nullptr : it->second.get();
}

void TNetBase::ExecuterCommande(TCommandeModification* ACommande)
{
  if (!ACommande) return;
  // No result, or a result that is not an error, counts as success.
  TRef<IResultat> erreur = ACommande->Appliquer();
  if (erreur && erreur->EstErreur()) throw EExceptionNet(erreur);
}

// --- Control, session, notifications

void TNetBase::SetNotifierApresEnregistrement(bool AValeur)
{
  const bool avant = FNotifierApresEnregistrement;
  FNotifierApresEnregistrement = AValeur;
  // Only the change from false to true calls the subscriber; setting true twice calls it once.
  if (AValeur && !avant && FAbonneEnregistrement) FAbonneEnregistrement->BaseEnregistree(this);
}

void TNetBase::NotifierModification()
{
  if (FSession) FSession->Commencer();
}

void TNetBase::Notifier(TypeEvenementNetBase AEvenement)
{
  FGestionnaireEvenements->GetInvocateur<TEvenementNetBase>().Invoquer(this, AEvenement);
}

// --- Name

bool TNetBase::SetNomBase(const std::string& ANom)
{
  std::string nom = ANom;
  // A relative name is made absolute and normalised, so from /bases "x/../a" becomes "/bases/a".
  // An empty name stays empty, and a name that cannot be resolved is used as given.
  if (!nom.empty())
  {
    std::error_code erreur;
    std::filesystem::path absolu = std::filesystem::absolute(ANom, erreur);
    if (!erreur) nom = absolu.lexically_normal().string();
  }
  const std::string avant = FNomBase;
  if (FFichier)
  {
    TRef<IResultat> r = FFichier->SetNomFichier(nom, false);
    if (r && r->EstErreur())
    {
      // The file gets its previous name back; FNomBase has not been touched yet, so both agree
      // again.
      FFichier->SetNomFichier(avant, false);
      return false;
    }
    // The name is read back from the file, whose full name may differ from the one passed in.
    FNomBase = FFichier->GetNomComplet();
  }
  else
    FNomBase = nom;
  if (FNomBase != avant) Notifier(evt_NomBaseChange);
  return true;
}

// --- Flush

bool TNetBase::DemanderFlush()
{
  // Requests merge: the first answers true, and the following ones answer false until
  // ExecuterFlush clears the mark.
  if (FFlushEnAttente) return false;
  FFlushEnAttente = true;
  return true;
}

void TNetBase::ExecuterFlush()
{
  // Cleared before the work, so a request made during the flush, or after one that failed, is
  // accepted as a new one.
  FFlushEnAttente = false;
  if (!FFichier || !FFichier->DonneesNonFlushees()) return;
  try
  {
    FFichier->Flush();
  }
  catch (EExceptionEcritureFichierPhysique&)
  {
    // Commands the disk did not take: the base can no longer promise them.
    try
    {
      Fermer();
    }
    catch (...)
    {
      JournaliserExceptionCourante("TNetBase : fermeture après l'échec du Flush");
    }
    throw EExceptionArretServeurNecessaire(ErreurNet(LoadResString(NetBase_RS_ErreurEcritureFlush)));
  }
}

// --- Close

void TNetBase::Fermer()
{
  Notifier(evt_AvantFermetureBase);
  OperationFermeture();
  Notifier(evt_ApresFermetureBase);
  // The tables are emptied last, after both closing events have gone out.
  if (FBaseXi) FBaseXi->ViderTables();
}

void TNetBase::OperationFermeture()
{
  // The instantiator is told while the file is still open, then unbound before the file closes.
  if (FInstanciateur)
  {
    FInstanciateur->AvantFermeture(this, false, false);
    FInstanciateur->Delier(this);
  }
  if (FFichier) FFichier->Fermer();
  // State 13 goes before the event, so subscribers asking Chargee already get false.
  RetirerEtat(EtatBaseChargee);
  if (FBaseXi) FBaseXi->DefinirDonneesChargees(false);
  Notifier(evt_ChargementBaseChange);
}

void TNetBase::ApresEnteteLu()
{
  if (FBaseXi) FBaseXi->ViderTables();
  if (FInstanciateur) FInstanciateur->ApresEnteteLu(this);
  if (FBaseXi)
  {
    // The local guard is built right after events are inhibited and lifts the inhibition at the
    // end of this block, even if InitialiserParametres throws. The binding steps below thus run
    // with events active again.
    FBaseXi->Publisher().InhiberEvenementsBase();
    struct TDesinhiber
    {
      TBaseXi* Base;
      ~TDesinhiber() { Base->Publisher().DesinhiberEvenementsBase(); }
    } desinhiber{FBaseXi};
    FBaseXi->InitialiserParametres();
  }
  if (!EtatPresent(EtatBaseRelectureCorrective))
  {
    if (FInstanciateur)
    {
      // Any earlier binding is removed before the base is offered for routing again.
      FInstanciateur->Delier(this);
      FInstanciateur->RendreRoutable(this);
    }
    Notifier(evt_GestionProxiesSurOuvertureBase);
  }
}

// --- Command journal

void TNetBase::VerrouillerMAJ()
{
  if (FJournal) FJournal->VerrouillerMAJ();
}

void TNetBase::DeverrouillerMAJ()
{
  if (FJournal) FJournal->DeverrouillerMAJ(FGestionnaireEvenements.get());
}

void TNetBase::RecevoirCommandes(const TBytes& AFluxCommandes, bool AEstEmetteur)
{
  // An empty packet, or a base without a journal, is ignored without an error.
  if (FJournal && !AFluxCommandes.empty())
    FJournal->LireCommandes(AFluxCommandes, FGestionnaireEvenements.get(), AEstEmetteur, TContexteAppel{});
}
