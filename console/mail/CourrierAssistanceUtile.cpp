/*
 * Runs a support request from the form to the sending. Both Lancer calls meet in LancerAvec, which
 * builds the request on the stack, calls Init, shows the modal form on it, then zips the chosen
 * database and sends the mail. Init copies what the database information object supplies into the
 * inherited fields, and ActualiserVersionBase refreshes the part that depends on the current
 * database. The request must outlive the form, which works on a pointer to it, and CompresserBase
 * has to run before EnvoyerMailAssistance so that the archive exists when the mail goes out.
 */
#include "console/mail/CourrierAssistanceUtile.h"

#include <zip.h>

#include <filesystem>
#include <memory>

#include "console/mail/FicheCourrierAssistance.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Progression.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

TCourrierAssistanceUtile::TCourrierAssistanceUtile(IInformationApplication* AInformationApplication,
                                                   ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente,
                                                   IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                                                   const TypePiecesJointesCourrierAssistance& APiecesJointes)
    : TCourrierAssistance(AInformationApplication, ASessionsHttp, AAttente, SME_Applicative),
      FInfoBasePourAssistance(AInfoBasePourAssistance)
{
  // Null references are dropped here, so later loops over FPiecesJointes can use each element
  // without testing it. The caller's order is kept.
  for (const TRef<IPieceJointeCourrierAssistance>& p : APiecesJointes)
    if (p) FPiecesJointes.push_back(p);
}

std::string TCourrierAssistanceUtile::TexteVersionLogiciel()
{
  // Without an application object the text is empty, not an error; TexteEntete follows the same
  // rule.
  return FInformationApplication ? FInformationApplication->LibelleVersionDe(FVersionLogiciel, 4, 17) : std::string();
}

std::string TCourrierAssistanceUtile::TexteEntete()
{
  return FInformationApplication
             ? std::string(TrimBlancs(FInformationApplication->LibelleVersionDe(FVersionLogiciel, 0, 6)))
             : std::string();
}

void TCourrierAssistanceUtile::Init()
{
  // The inherited initialisation comes first, so the values set below are the ones that remain.
  TCourrierAssistance::Init();
  if (FInfoBasePourAssistance)
  {
    // These values are read once, here. The name, version and establishment of the database are
    // instead asked for again on each call of ActualiserVersionBase.
    FInformationClient.NumeroClient = FInfoBasePourAssistance->NumeroClient();
    FInformationClient.TypeDeVersion = FInfoBasePourAssistance->TypeDeVersion();
    FInformationClient.VersionHebergee = FInfoBasePourAssistance->VersionHebergee();
    FExtensionBase = FInfoBasePourAssistance->ExtensionBase();
    FEmplacementBaseParDefaut = FInfoBasePourAssistance->EmplacementBaseParDefaut();
    FFiltreRecherche = FInfoBasePourAssistance->FiltreRecherche();
  }
  // Must precede ActualiserVersionBase, which compares the database's version with this one.
  if (FInformationApplication) FVersionLogiciel = FInformationApplication->Version();
  // An empty name makes ActualiserVersionBase take the one the information object proposes.
  FNomBase.clear();
  ActualiserVersionBase();
  TRef<IFabriqueProgression> fabrique;
  // The progress display is optional: when no extension supplies a factory, FProgression is left
  // as it was.
  if (TSingletonDictionnaireExtensions::TryGetExtension(fabrique))
    FProgression = fabrique->CreerProgression({}, LoadResString(CourrierAssistanceUtile_RS_EnvoiEnCours));
}

void TCourrierAssistanceUtile::ActualiserVersionBase()
{
  // Cleared first, so that both early returns below leave the database version marked as not to be
  // shown.
  FAvecVersionBase = false;
  if (!FInfoBasePourAssistance) return;
  // A name already set is kept; the proposed one only fills a gap.
  if (FNomBase.empty()) FNomBase = FInfoBasePourAssistance->NomBase();
  if (!FInfoBasePourAssistance->BaseDisponible()) return;
  FVersionBase = FInfoBasePourAssistance->VersionBase();
  FNomEtablissement = FInfoBasePourAssistance->NomEtablissement();
  FRneEtablissement = FInfoBasePourAssistance->RneEtablissement();
  // The flag is raised only when the two versions differ, equal ones bringing nothing new.
  FAvecVersionBase = !(FVersionBase == FVersionLogiciel);
}

void TCourrierAssistanceUtile::CompresserBase()
{
  const std::filesystem::path base(FNomBase);
  // A name the support's side can open whatever its system.
  std::string nom = base.stem().string();
  // The cast matters: where char is signed, the bytes of an accented UTF-8 letter are negative and
  // would pass for control characters. For example "a:b?" becomes "a_b_", while accented letters
  // stay.
  for (char& c : nom)
    if (static_cast<unsigned char>(c) < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  // The stem is empty when the path ends with a separator, and the archive would then be named
  // just ".zip".
  if (nom.empty()) nom = "base";
  const std::string zip = (std::filesystem::path(FRepertoireTemp) / (nom + ".zip")).string();
  // Builds the exception without throwing it, so each failure below first releases what it holds
  // and then reports the same message.
  const auto echec = [&] { return EFCreateError(Format(LoadResString(CourrierAssistanceUtile_RS_CompressionImpossible_S), {FNomBase})); };
  if (FRepertoireTemp.empty()) throw echec();  // no folder of its own could be made
  int erreur = 0;
  // ZIP_TRUNCATE empties an archive left by an earlier attempt; otherwise adding an entry of the
  // same name would fail.
  zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
  if (!archive) throw echec();
  // Offset 0 and length -1 mean the whole file. libzip only notes the path here, so the database
  // must stay in place until zip_close.
  zip_source_t* source = zip_source_file(archive, FNomBase.c_str(), 0, -1);
  // The entry keeps the database's real file name, extension included; only the archive's own name
  // is cleaned. With "ecole.dat", "ecole.zip" holds "ecole.dat".
  if (!source || zip_file_add(archive, base.filename().string().c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
  {
    // The archive takes ownership of the source only when the add succeeds, so after a failure it
    // must be freed here, and never after a success.
    if (source) zip_source_free(source);
    zip_discard(archive);
    throw echec();
  }
  // The archive is written here, the database read whole.
  if (zip_close(archive) != 0)
  {
    // A failed zip_close leaves the archive open, and zip_discard is what frees it.
    zip_discard(archive);
    throw echec();
  }
  // Set last, so a failed compression never leaves the name of an unfinished archive behind.
  FNomFichierZip = zip;
}

bool TCourrierAssistanceUtile::LancerAvec(IInformationApplication* AInformationApplication,
                                          ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente,
                                          IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                                          IGestionnaireListeTokenSAV* AGestionnaireListeToken,
                                          const TypePiecesJointesCourrierAssistance& APiecesJointes,
                                          TypeOptionBaseJointe AOptionBaseJointe, const std::string& ASujet,
                                          const std::string& ATexte)
{
  // 1.
  TCourrierAssistanceUtile courrier(AInformationApplication, ASessionsHttp, AAttente, AInfoBasePourAssistance,
                                    APiecesJointes);
  // The subject and description are set after Init and before the form is prepared, so the form
  // receives a request that is already filled in.
  courrier.Init();
  courrier.SetEnvoiBaseMemoire(AOptionBaseJointe == objBaseJointeEnMemoire);
  if (!ASujet.empty()) courrier.SetObjetDemande(ASujet);
  if (!ATexte.empty()) courrier.SetDescription(ATexte);
  // 2.
  std::unique_ptr<TFicheEnvoiCourrierAssistance> fiche(new TFicheEnvoiCourrierAssistance(nullptr));
  fiche->Preparer(&courrier, AOptionBaseJointe, AGestionnaireListeToken);
  TFicheEnvoiCourrierAssistance::NotifierOuverture(fiche.get());
  // Any result other than mrOk abandons the request: nothing is compressed or sent, and the caller
  // gets the same False as for a failed sending.
  if (fiche->ShowModal() != mrOk) return false;
  // The form is destroyed while the request it points to still exists, and before the long work
  // starts. An EFCreateError from the compression leaves through Lancer to the caller.
  fiche.reset();
  // 3.
  if (courrier.AvecBase() && !courrier.NomBase().empty()) courrier.CompresserBase();
  return courrier.EnvoyerMailAssistance();
}

bool TCourrierAssistanceUtile::Lancer(IInformationApplication* AInformationApplication,
                                      ISessionsClientsHttp* ASessionsHttp, IAttente* AAttente,
                                      IInfoBasePourEnvoiAssistance* AInfoBasePourAssistance,
                                      IGestionnaireListeTokenSAV* AGestionnaireListeToken,
                                      const TypePiecesJointesCourrierAssistance& APiecesJointes,
                                      TypeOptionBaseJointe AOptionBaseJointe)
{
  return LancerAvec(AInformationApplication, ASessionsHttp, AAttente, AInfoBasePourAssistance, AGestionnaireListeToken,
                    APiecesJointes, AOptionBaseJointe, {}, {});
}

bool TCourrierAssistanceUtile::Lancer(IInformationApplication* AInformationApplication,
                                      IExecuteurRequetesHttp* ASessions, IAttente* AAttente, const std::string& ASujet,
                                      const std::string& ATexte, const TypePiecesJointesCourrierAssistance& APiecesJointes)
{
  // The object returned by Supports lives until the end of this statement, so the raw pointer
  // taken from it stays valid for the whole modal call.
  return LancerAvec(AInformationApplication, Supports<ISessionsClientsHttp>(ASessions).get(), AAttente, nullptr,
                    nullptr, APiecesJointes, objSansBaseJointe, ASujet, ATexte);
}
