/*
 * Receives exceptions at the application level, journals them and sends error reports over HTTP.
 * GererException sorts the exception by class, writes it to the journals, then asks the stored
 * policy before handing it to Signaler. Signaler compares it with the last reported class and
 * message and either counts it or calls EnvoyerRapport, which gathers the application's, machine's
 * and providers' details and passes them to Poster. The counter, the two dates and the last error
 * are shared from one Signaler call to the next, so calls must come one at a time and in time
 * order. Failures while journaling or sending are caught and journaled here.
 */
#include "framework/errors/GestionRapportErreur.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/ParametresRegionaux.h"
#include "framework/core/SystemeHote.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "platform/core/Fichiers.h"

// The pointer argument selects the overload by its type and is not read, so null will do. The
// description is a function static: each call returns the same address.
PTypeInfo KvTypeInfoDe(const TypeInformationsRapportErreur*)
{
  static const TTypeInfo s_info{.Kind = tkRecord, .Nom = "TypeInformationsRapportErreur",
                                .Taille = sizeof(TypeInformationsRapportErreur),
                                .Operations = &KvOperationsValeur<TypeInformationsRapportErreur>};
  return &s_info;
}

KV_CLASSE_IMPL(TStockagePolitiqueRapportErreur)
KV_CLASSE_IMPL(TGestionRapportErreur)
KV_CLASSE_IMPL(TGestionRapportErreurService)

namespace
{
constexpr const char* NOEUD_POLITIQUE = "TypeParamRapportErreur";
constexpr const char* ATTRIBUT_ACTIVE_AUTO = "ActiveAuto";
constexpr std::uint32_t REPETITIONS_MAX = 1000;
constexpr std::int64_t MINUTES_ENTRE_RAPPORTS = 60;

// The run time's text-to-Boolean reading: "True"/"False" in any case, or a number.
bool TexteEnBooleen(const std::string& ATexte)
{
  std::string t;
  for (char c : ATexte) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "true") return true;
  if (t == "false") return false;
  // strtod skips leading blanks and stops at the first character it can't use, so both ends are
  // checked: "2" gives true, "0" false, while " 1", "1x" and an empty text raise.
  char* fin = nullptr;
  const double v = std::strtod(ATexte.c_str(), &fin);
  if (!ATexte.empty() && fin && *fin == '\0' && !std::isspace(static_cast<unsigned char>(ATexte[0]))) return v != 0;
  throw EConvertError(Format("'%s' n'est pas une valeur booléenne correcte", {ATexte}));
}

// Dates are in days. Rounding to whole milliseconds first keeps a floating-point error from losing
// a minute; the division then drops the partial one, so 59 min 59 s gives 59. The difference is
// absolute: a clock set back by an hour also counts as 60.
std::int64_t MinutesEntre(TDateTime A, TDateTime B)
{
  return std::llround(std::fabs(static_cast<double>(A) - static_cast<double>(B)) * 86400000.0) / 60000;
}

// "dd/mm/yyyy à hh:nn:ss"
std::string DateDePremiereRepetition(TDateTime ADate)
{
  using namespace std::chrono;
  const std::int64_t ms = std::llround(static_cast<double>(ADate) * 86400000.0);
  std::int64_t jours = ms / 86400000;
  std::int64_t reste = ms % 86400000;
  // Integer division truncates towards zero, so a date before day 0 leaves a negative remainder.
  // Borrowing one day brings it back to 0..86399999: -1 ms becomes day -1 with 86399999 ms.
  if (reste < 0)
  {
    reste += 86400000;
    --jours;
  }
  // Day 25569 of a TDateTime is 1 January 1970, the origin of sys_days. For instance 25569.5 gives
  // day 25569 and 43200000 ms, written "01/01/1970 à 12:00:00".
  const year_month_day j{sys_days{days{jours - 25569}}};
  char t[64];
  std::snprintf(t, sizeof t, "%02u/%02u/%04d à %02d:%02d:%02d", static_cast<unsigned>(j.day()),
                static_cast<unsigned>(j.month()), static_cast<int>(j.year()), static_cast<int>(reste / 3600000),
                static_cast<int>(reste / 60000 % 60), static_cast<int>(reste / 1000 % 60));
  return t;
}

TDateTime Maintenant() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false); }
}  // namespace

// ---------------------------------------------------------------------------

TStockagePolitiqueRapportErreur::TStockagePolitiqueRapportErreur(IPersistanceParametresApplicatif* APersistance,
                                                                 std::string AFichier)
    : TObjetInterfacable(true), FPersistance(APersistance), FFichier(std::move(AFichier)),
      FDateLue(FFichier.empty() ? 0 : Fichiers::DateModificationNs(FFichier))
{
}

bool TStockagePolitiqueRapportErreur::LireActiveAuto()
{
  if (!FFichier.empty())
  {
    // The date is taken before the file is read, so a write that lands during the reading shows up
    // as a change at the next call. The test is for a different date, not a later one: restoring
    // an older copy of the file also triggers a reading. FDateLue moves after LireFichier
    // succeeds, so a failed reading is tried again.
    const std::int64_t date = Fichiers::DateModificationNs(FFichier);
    if (date != FDateLue)
    {
      FPersistance->LireFichier();
      FDateLue = date;
    }
  }
  IDOMElement racine = FPersistance->GetNodeRoot();
  if (!racine) return false;
  pugi::xml_node n = racine.child(NOEUD_POLITIQUE);
  if (!n) return false;
  pugi::xml_attribute a = n.attribute(ATTRIBUT_ACTIVE_AUTO);
  // A missing attribute means false, but one that is present with an empty text goes on to
  // TexteEnBooleen and raises.
  if (!a) return false;
  return TexteEnBooleen(a.value());
}

void TStockagePolitiqueRapportErreur::EcrireActiveAuto(bool AActiveAuto)
{
  IDOMElement racine = FPersistance->GetNodeRoot();
  pugi::xml_node n = racine.child(NOEUD_POLITIQUE);
  if (!n) n = TXMLUtils::AjouterNoeudFils(racine, NOEUD_POLITIQUE);
  TXMLUtils::AffecterAttribut(n, ATTRIBUT_ACTIVE_AUTO, AActiveAuto ? "True" : "False");
  FPersistance->EcrireFichier();
  // Remembers the date of our own write, so that the next LireActiveAuto doesn't read back what is
  // already in memory.
  if (!FFichier.empty()) FDateLue = Fichiers::DateModificationNs(FFichier);
}

// ---------------------------------------------------------------------------

TGestionRapportErreur::TGestionRapportErreur(IInformationApplication* AInformationApplication,
                                             IExecuteurRequetesHttp* ASessionsHttp, std::vector<TClass> AClassesIgnorees,
                                             std::vector<TClass> AClassesSansRapport)
    : TObjetInterfacable(true), FInformationApplication(AInformationApplication), FSessionsHttp(ASessionsHttp),
      FClassesIgnorees(std::move(AClassesIgnorees)), FClassesSansRapport(std::move(AClassesSansRapport))
{
  // The lambda keeps a bare this, which doesn't hold the object alive; hence the destructor puts
  // an empty handler in its place.
  DefinirGestionnaireExceptionApplication([this](TObject* ASender, const Exception& E) { GererException(ASender, E); });
}

TGestionRapportErreur::~TGestionRapportErreur() { DefinirGestionnaireExceptionApplication({}); }

void TGestionRapportErreur::AjouterFournisseur(IFournisseurInformationsRapportErreur* AFournisseur)
{
  // Duplicates are not filtered: a provider added twice is called twice per report and needs two
  // removals.
  FFournisseurs.emplace_back(AFournisseur);
}

void TGestionRapportErreur::SupprimerFournisseur(IFournisseurInformationsRapportErreur* AFournisseur)
{
  for (auto it = FFournisseurs.begin(); it != FFournisseurs.end(); ++it)
    if (it->get() == AFournisseur)
    {
      // The erase invalidates the iterator, so the loop must be left at once. One registration
      // goes per call, and an unknown provider changes nothing.
      FFournisseurs.erase(it);
      return;
    }
}

std::uint8_t TGestionRapportErreur::Classer(const Exception& E) const
{
  // This list is tested first: an exception that matches both lists is still journaled, where the
  // other order would drop it entirely.
  for (TClass c : FClassesSansRapport)
    if (E.ClassType()->HeriteDe(c)) return 1;
  for (TClass c : FClassesIgnorees)
    if (E.ClassType()->HeriteDe(c)) return 2;
  return 0;
}

TypeInformationsRapportErreur TGestionRapportErreur::Informations()
{
  TypeInformationsRapportErreur r;
  const auto fournisseurs = FFournisseurs;  // a provider may unsubscribe while it runs
  for (const auto& f : fournisseurs) f->AjouterInformations(r);
  return r;
}

// ---------------------------------------------------------------------------

TGestionRapportErreurService::TGestionRapportErreurService(
    IInformationApplication* AInformationApplication, IExecuteurRequetesHttp* ASessionsHttp,
    std::vector<TClass> AClassesIgnorees, std::vector<TClass> AClassesSansRapport, IJournalException* AJournalException,
    IAdminJournalEvenement* AJournal, IStockagePolitiqueRapportErreur* APolitique, THorloge AHorloge)
    : TGestionRapportErreur(AInformationApplication, ASessionsHttp, std::move(AClassesIgnorees),
                            std::move(AClassesSansRapport)),
      FJournalException(AJournalException), FJournal(AJournal), FPolitique(APolitique),
      FHorloge(AHorloge ? std::move(AHorloge) : THorloge(&Maintenant))
{
}

TGestionRapportErreurService::~TGestionRapportErreurService() = default;

bool TGestionRapportErreurService::PolitiqueActive()
{
  if (!FPolitique) return false;
  try
  {
    return FPolitique->LireActiveAuto();
  }
  catch (const std::exception&)
  {
    // An unreadable policy allows nothing.
    JournaliserExceptionCourante("Politique des rapports d'erreur");
    return false;
  }
}

void TGestionRapportErreurService::GererException(TObject*, const Exception& E)
{
  const std::uint8_t k = Classer(E);
  if (k == 2) return;
  try
  {
    // Journaling comes before reporting so that a trace exists whatever happens to the report. The
    // steps share one try block: if a journal raises, the later steps are skipped, the report
    // included.
    if (FJournalException) FJournalException->EnregistrerException(E, "OnGestionExceptionApplication");
    // A C++ exception has no faulting address: its text stays empty.
    const std::string t = E.ClassName() + " - " + E.Message() + " - ";
    if (FJournal) FJournal->AjouterEvenement({"TRACE"}, 2, t);
    if (!RestrictionsApiWindows.ServicesSansConsole)
    {
      std::printf("EXCEPTION : %s\n", t.c_str());
      std::fflush(stdout);
    }
    // The policy is asked last, so exceptions that are not to be reported never cause the settings
    // file to be looked at. It is asked again for each reportable exception, so a change applies
    // without a restart.
    if (k == 0 && PolitiqueActive()) Signaler(E, FHorloge(), std::string());
  }
  catch (const std::exception&)
  {
    // The handler never raises: what failed here goes to the system journal.
    JournaliserExceptionCourante("Gestion des rapports d'erreur");
  }
}

void TGestionRapportErreurService::Signaler(const Exception& E, TDateTime ADate, const std::string& ACommentaire)
{
  try
  {
    const std::string c = E.ClassName();
    const std::string m = E.Message();
    TDateTime premiere;
    std::uint32_t nombre;
    // Class and message together identify an error, and one error is remembered at a time.
    // Example: the same error at 10:00, 10:05, 10:20 and 11:00 is sent at 10:00, counted twice,
    // then sent at 11:00 with 3 occurrences since 10:05.
    if (c != FDerniereClasse || m != FDernierMessage)
    {
      // Repeats still waiting belong to the previous error and must leave before its class and
      // message are overwritten below. The current exception is a different one, so the count is
      // passed without adding 1.
      if (FCompteurRepetitions > 0)
        EnvoyerRapport(FDerniereClasse, FDernierMessage, FDatePremiereRepetition, ADate, FCompteurRepetitions, {});
      premiere = ADate;
      nombre = 1;
    }
    else
    {
      if (FCompteurRepetitions == 0) FDatePremiereRepetition = ADate;
      // The counter holds the repeats not yet sent, and the current one is added on top: with 1000
      // waiting, the report announces 1001. If the hour has passed with none waiting, the count is
      // 1 and an ordinary report goes out.
      if (FCompteurRepetitions >= REPETITIONS_MAX || MinutesEntre(ADate, FDateDernierRapport) >= MINUTES_ENTRE_RAPPORTS)
      {
        premiere = FDatePremiereRepetition;
        nombre = FCompteurRepetitions + 1;
      }
      else
      {
        // FDateDernierRapport is left alone here, so the hour runs from the last report and not
        // from the last repeat.
        ++FCompteurRepetitions;
        return;
      }
    }
    EnvoyerRapport(c, m, premiere, ADate, nombre, ACommentaire);
    // EnvoyerRapport catches its own failures, so this state is updated even when nothing could be
    // sent: an unreachable server doesn't cause a new attempt at each repeat.
    FDerniereClasse = c;
    FDernierMessage = m;
    FCompteurRepetitions = 0;
    FDateDernierRapport = ADate;
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante("Signalement d'une erreur");
  }
}

void TGestionRapportErreur::EnvoyerRapport(const std::string& AClasse, const std::string& AMessage,
                                                  TDateTime APremiereDate, TDateTime ADate, std::uint32_t ANombre,
                                                  const std::string& ACommentaire)
{
  try
  {
    TypeIdentificationRapportErreur id;
    if (FInformationApplication)
    {
      id.NomProduit = FInformationApplication->NomProduit();
      id.NomComposant = FInformationApplication->CodeGenreApplication();
      id.PaysDistrib = CodePaysDistribution(FInformationApplication->PaysDistribution());
      id.Version = FInformationApplication->Version();
      const TypePlateforme p = FInformationApplication->Plateforme();
      id.Plateforme = p == win64 || p == osx64 ? "64bit" : "32bit";
    }
    const TypeInformationsRapportErreur infos = Informations();

    TypeContenuRapportErreur contenu;
    contenu.Date = ADate;
    contenu.Os = InfoOSEnChaine();
    contenu.IdMachine = NomCompletMachine();
    const std::string separateur = ParametresRegionaux()->SeparateurDecimal;
    contenu.FormatDecimal = separateur.empty() ? std::string() : separateur.substr(0, 1);
    auto it = infos.find("AffichageCourant");
    if (it != infos.end()) contenu.AffichageCourant = it->second;
    contenu.Admin = EstAdministrateur();
    contenu.DisqueDistant = TSingletonLancementADistance::EstLanceSurDisqueDistant();
    contenu.ClassName = AClasse;
    contenu.CauseTechnique = AMessage;
    if (ANombre < 2)
      contenu.Commentaire = ACommentaire;
    else
    {
      const std::string phrase = Format(LoadResString(GestionRapportErreur_RS_ErreurRepetee_DS),
                                        {static_cast<std::int32_t>(ANombre), DateDePremiereRepetition(APremiereDate)});
      // With both texts present the caller's comes first and the repeat sentence follows in
      // brackets; without a comment the sentence stands alone.
      contenu.Commentaire = ACommentaire.empty() ? phrase : Format("%s (%s)", {ACommentaire, phrase});
    }
    // Poster runs for every report, even after a refusal; the flag limits the notice, not the
    // sending. It is set before the notice so that a notice that raises isn't repeated.
    if (!Poster(id, contenu) && !FAdresseRefuseeSignalee)
    {
      FAdresseRefuseeSignalee = true;
      // The service built by Poster is gone by now, so another is made without HTTP sessions, just
      // to ask which address it would use.
      SignalerAdresseRefusee(
          TRef<TServiceRapportErreur>(NouveauRef<TServiceRapportErreur>(nullptr, id, FAdresseIntegree))->Adresse());
    }
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante("Envoi d'un rapport d'erreur");
  }
}

void TGestionRapportErreurService::SignalerAdresseRefusee(const std::string& AAdresse)
{
  if (FJournal)
    FJournal->AjouterEvenement({"TRACE"}, 1, Format(LoadResString(GestionRapportErreur_RS_AdresseNonHttps_S), {AAdresse}));
}

bool TGestionRapportErreur::Poster(const TypeIdentificationRapportErreur& AIdentification,
                                          const TypeContenuRapportErreur& AContenu)
{
  // A new service is built for each report, so an address set by DefinirAdresseIntegree takes
  // effect from the next one.
  TRef<TServiceRapportErreur> s(NouveauRef<TServiceRapportErreur>(FSessionsHttp.get(), AIdentification, FAdresseIntegree));
  return s->Envoyer(AContenu);
}
