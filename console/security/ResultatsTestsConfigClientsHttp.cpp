/*
 * Shows the outcome of testing an HTTP client configuration and lets the user act on it.
 * TesterConfigCourante runs the test, displays one line per test address and, if an access failed
 * and the user asks for it, goes on to RechercherMeilleuresConfigs, which offers the suggested
 * changes in a second list. Each list draws its cells from a content object that works directly on
 * the caller's IConfigClientsHttp, so edits and the chosen suggestion reach the configuration at
 * once. Lines come from the configuration's addresses and results are looked up by address, so a
 * line may have no result.
 */
#include "console/security/ResultatsTestsConfigClientsHttp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "console/lists/KVSkinListe.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TContenuSelecResultat)
KV_CLASSE_IMPL(TKVSelecAvecMeilleureConfiguration)
KV_CLASSE_IMPL(TContenuSelecProposition)

namespace
{
// Runs AAction while a waiting window of unlimited length is displayed, and returns once both are
// finished.
template <class F>
void AvecPatienceResultats(F AAction)
{
  TRef<IProgression> patience = AfficherPatience(TKVPatienceOptions{KVPOInfinie}, std::string());
  patience->Afficher();
  // The window is hidden by a destructor, so it also goes away when AAction throws. P is borrowed:
  // patience is declared earlier and so outlives this object.
  struct TFermeture
  {
    IProgression* P;
    ~TFermeture() { P->Masquer(); }
  } fermeture{patience.get()};
  AAction();
}

// A results column's widest, at 96 DPI: the list scrolls across to the rest.
constexpr std::int32_t LARGEUR_DETAIL_MAX = 3000;

std::string TexteOuVide(const std::string& ATexte, const TResourceString& ASiVide)
{
  return ATexte.empty() ? LoadResString(ASiVide) : ATexte;
}

std::string JoindreExceptionsResultat(const TypeTabChaines& ATab)
{
  // The separator is put before each text but the first: "a" and "b" give "a, b", and an empty
  // table gives an empty string.
  std::string r;
  for (const auto& t : ATab) r += (r.empty() ? "" : ", ") + t;
  return r;
}

// Texts from the configuration go into HTML: their markup characters are escaped.
std::string EchapperHtml(const std::string& ATexte)
{
  // Each character is handled once, so text that is already escaped is escaped again: "a<b" gives
  // "a&lt;b", and "&lt;" gives "&amp;lt;", which displays as typed. Other bytes, including those
  // of multi-byte characters, pass unchanged.
  std::string r;
  for (const char c : ATexte)
    switch (c)
    {
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '&': r += "&amp;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  return r;
}

bool DansLignes(const std::vector<std::string>& ALignes, std::int32_t ALigne)
{
  // The size is cast to a signed type, so a negative line, as used for a creation, is compared as
  // such and refused.
  return ALigne >= 0 && ALigne < static_cast<std::int32_t>(ALignes.size());
}
}  // namespace

std::string TexteEtatTestConfigHttp(TypeEtatTestConfigClientsHttp AEtat)
{
  // The state's numeric value is the index, so the table of names must follow the order of the
  // enumeration.
  return GetNomsEtatsTests()[static_cast<std::size_t>(AEtat)];
}

std::string ImageEtatTestConfigHttp(TypeEtatTestConfigClientsHttp AEtat)
{
  // The names are keys for GetImageFromCache; a state outside the list gives an empty name.
  switch (AEtat)
  {
    case etcErreurComm: return "CocheCroixRouge";
    case etcAuthProxyNecessaire: return "VerrouJaune";
    case etcErreurServeur: return "CocheGrise";
    case etcSucces: return "CocheVerte";
  }
  return std::string();
}

std::string HtmlPropositionConfigHttp(const TypePropositionModifConfigClientsHttp& P)
{
  using namespace std::string_literals;
  // Values that come from the configuration are escaped, but resource texts are inserted as they
  // stand, so a translation must be valid HTML.
  switch (P.GenreConfigProxy)
  {
    case gcpConfigSysteme: return "<b>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_ConfigSysteme) + "</b>";
    // This case has a title and a three-row table: HTTP proxy, HTTPS proxy and servers reached
    // directly. An empty value gets a placeholder text rather than a blank cell.
    case gcpConfigKovalin:
      return "<b>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_ConfigKovalin) +
             "</b><br/><table><tr><td>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_PourHttp) + "</td><td>" +
             EchapperHtml(TexteOuVide(P.ProxyHttpKovalin, ChoixConfigClientsHttp_RS_PasDeServeurProxy)) +
             "</td></tr><tr><td>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_PourHttps) + "</td><td>" +
             EchapperHtml(TexteOuVide(P.ProxyHttpsKovalin, ChoixConfigClientsHttp_RS_PasDeServeurProxy)) +
             "</td></tr><tr><td>" +
             Format(LoadResString(ResultatsTestsConfigClientsHttp_RS_Libelle_S),
                    {LoadResString(ChoixConfigClientsHttp_RS_ServeursAccesDirect)}) +
             "</td><td>" +
             EchapperHtml(P.TabExceptionsProxiesKovalin.empty()
                              ? LoadResString(ResultatsTestsConfigClientsHttp_RS_AucunServeur)
                              : JoindreExceptionsResultat(P.TabExceptionsProxiesKovalin)) +
             "</td></tr></table>";
    case gcpUrlConfig:
      return "<b>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_UrlConfig) + "</b><br/>" +
             EchapperHtml(P.UrlConfigProxies);
    case gcpWpad: return "<b>" + LoadResString(ResultatsTestsConfigClientsHttp_RS_Wpad) + "</b>";
  }
  return std::string();
}

std::string CheminTracesAutoProxy()
{
  // The path is the same at each call, so a new trace takes the place of the one before.
  return (std::filesystem::temp_directory_path() / LoadResString(ResultatsTestsConfigClientsHttp_RS_NomFichierTraces))
      .string();
}

// ---------------------------------------------------------------------------

TContenuSelecResultat::TContenuSelecResultat(IConfigClientsHttp* AConfig,
                                             TypeTabResultatsTestsConfigClientsHttp AResultats)
    : FConfig(AConfig), FResultats(std::move(AResultats))
{
}

bool TContenuSelecResultat::Charger(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&,
                                    std::int32_t& ANbLignes, std::uint8_t)
{
  // FLignes is a snapshot of the configured and built-in addresses. The other methods use line
  // numbers as indexes into it, so it has to be taken again after the configuration changes.
  FLignes = FConfig->TabUrlTestPlusBuiltIn();
  ANbLignes = static_cast<std::int32_t>(FLignes.size());
  return false;
}

bool TContenuSelecResultat::Resultat(std::int32_t ALigne, TypeResultatTestConfigClientsHttp& AResultat) const
{
  // False means that the line does not exist or that its address has no result, as for one added
  // after the test. The match is on the address, so the order of FResultats does not matter.
  return DansLignes(FLignes, ALigne) && ChercherResultatTest(FResultats, FLignes[static_cast<std::size_t>(ALigne)], AResultat);
}

std::string TContenuSelecResultat::GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne)
{
  if (!DansLignes(FLignes, ALigne)) return std::string();
  // The address is returned before any result is looked up, so an untested address still appears,
  // with its other cells empty.
  if (AColonne == 0) return FLignes[static_cast<std::size_t>(ALigne)];
  TypeResultatTestConfigClientsHttp r;
  if (!Resultat(ALigne, r)) return std::string();
  switch (AColonne)
  {
    case 1: return TexteEtatTestConfigHttp(r.Etat);
    case 2: return r.InfoCompl;
    case 3: return r.Proxy;
  }
  return std::string();
}

std::string TContenuSelecResultat::GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre)
{
  // These column numbers must agree with GetTexteCellule and with the columns defined in
  // PreparerSelecResultats.
  switch (AColonne)
  {
    case 0: return LoadResString(Type_ResultatTestConfigClientsHttp_RS_ColonneAdresse);
    case 1: return LoadResString(Type_ResultatTestConfigClientsHttp_RS_ColonneResultat);
    case 2: return LoadResString(Type_ResultatTestConfigClientsHttp_RS_ColonneDetail);
    case 3: return LoadResString(Type_ResultatTestConfigClientsHttp_RS_ColonneProxy);
  }
  return std::string();
}

TGraphic* TContenuSelecResultat::GetImageCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne,
                                                 TypeOptionsAffichageImageCellule& AOptionsImage)
{
  TypeResultatTestConfigClientsHttp r;
  if (AColonne != 1 || !Resultat(ALigne, r)) return nullptr;
  // The picture sits at the left of the state's text; PreparerSelecResultats widens the column by
  // one row height to make room for it.
  AOptionsImage.HAlign = taLeftJustify;
  return GetImageFromCache(ImageEtatTestConfigHttp(r.Etat));
}

bool TContenuSelecResultat::LigneModifiable(std::int32_t ALigne)
{
  // Holding Shift+Ctrl opens up even lines the configuration says are fixed. The keys are read at
  // each call, so the answer for one line can change between two calls.
  return DansLignes(FLignes, ALigne) &&
         (ShiftCtrlEnfonces() || FConfig->UrlTestModifiable(FLignes[static_cast<std::size_t>(ALigne)]));
}

bool TContenuSelecResultat::EstLectureSeule(TListeSelec*, std::int32_t, std::int32_t ALigne)
{
  // A negative line is the creation line and is never read-only.
  return ALigne >= 0 && !LigneModifiable(ALigne);
}

bool TContenuSelecResultat::EstSupprimable(TListeSelec*, const std::vector<std::int32_t>& ALignes,
                                           std::string& AMessage)
{
  AMessage.clear();
  // One fixed line is enough to refuse the whole selection. The empty case needs its own test,
  // because all_of is true for an empty range.
  return !ALignes.empty() &&
         std::all_of(ALignes.begin(), ALignes.end(), [this](std::int32_t L) { return LigneModifiable(L); });
}

void TContenuSelecResultat::Supprimer(TListeSelec*, const std::vector<std::int32_t>& ALignes)
{
  // The addresses are gathered first and removed in one call, so the indexes stay meaningful
  // throughout. Each line is checked again, since the keys may have been released after
  // EstSupprimable.
  TypeTabChaines tab;
  for (const std::int32_t l : ALignes)
    if (LigneModifiable(l)) tab.push_back(FLignes[static_cast<std::size_t>(l)]);
  if (!tab.empty()) FConfig->SupprimerTabUrlTest(tab);
}

// Returns true only if the configuration was changed. A negative ALigne adds an address; otherwise
// the line is renamed.
bool TContenuSelecResultat::AppliquerSaisie(std::int32_t ALigne, const std::string& ATexte)
{
  const std::string texte(TrimBlancs(ATexte));
  if (texte.empty()) return false;
  if (ALigne >= 0 && !LigneModifiable(ALigne)) return false;
  if (!VerifierAdresseConfigHttp(texte)) return false;
  if (ALigne < 0)
    FConfig->AjouterUrlTest(texte);
  else
  {
    // This is a reference into FLignes, so it must not be used after the reload below.
    const std::string& avant = FLignes[static_cast<std::size_t>(ALigne)];
    // The comparison is made on the trimmed text, so adding only spaces around an address counts
    // as no change.
    if (avant == texte) return false;
    FConfig->RenommerUrlTest(avant, texte);
  }
  // The lines are read back from the configuration rather than patched here, as it decides their
  // order and content.
  FLignes = FConfig->TabUrlTestPlusBuiltIn();
  return true;
}

bool TContenuSelecResultat::OuvrirTraces(std::int32_t ALigne)
{
  TypeResultatTestConfigClientsHttp r;
  // False tells Editer that there was nothing to open, and it then goes on with the ordinary
  // edition.
  if (!Resultat(ALigne, r) || r.TracesAutoProxy.empty()) return false;
  const std::string chemin = CheminTracesAutoProxy();
  {
    // The inner block closes the stream, and so writes out its buffer, before the opener is given
    // the path. Binary mode keeps the trace's line ends as they are.
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << r.TracesAutoProxy;
    if (!f) throw Exception("Impossible d'écrire le fichier \"" + chemin + "\"");
  }
  // An opener that fails leaves the file where the user can find it.
  OuvrirAvecShell(chemin, "open");
  return true;
}

bool TContenuSelecResultat::Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t,
                                   std::int32_t& ALigne)
{
  if (!AListeSelec) return false;
  const bool creation = AMode == cEditSelecNouveau;
  // Shift+Ctrl on a line with a trace: the trace instead of the edition.
  if (!creation && ShiftCtrlEnfonces() && OuvrirTraces(ALigne)) return false;
  // A creation skips this check, and ALigne is then not used as an index.
  if (!creation && !LigneModifiable(ALigne)) return false;
  std::string texte = creation ? std::string() : FLignes[static_cast<std::size_t>(ALigne)];
  TypeToucheDeValidation touche{};
  // Content column 0 and the line are converted to their places in the displayed list, which may
  // differ. Leaving the input without confirming changes nothing.
  if (!OuvrirSaisieSurCellule(&AListeSelec->ListeChoix()->Grille(), AListeSelec->ColonneContenuVersListe(0),
                              AListeSelec->GetRangDansListe(creation ? -1 : ALigne), LongueurMaxSaisieConfigHttp, true,
                              false, nullptr, touche, texte, nullptr))
    return false;
  return AppliquerSaisie(creation ? -1 : ALigne, texte);
}

// ---------------------------------------------------------------------------

void TKVSelecAvecMeilleureConfiguration::DemanderMeilleureConfiguration()
{
  // The dialog closes with mrCancel like any cancellation, so this flag alone tells
  // AfficherResultats that the search was asked for.
  FMeilleureConfigurationDemandee = true;
  SetModalResult(mrCancel);
}

// ---------------------------------------------------------------------------

TContenuSelecProposition::TContenuSelecProposition(IConfigClientsHttp* AConfig,
                                                   TypeTabPropositionsModifConfigClientsHttp APropositions)
    : FConfig(AConfig), FPropositions(std::move(APropositions))
{
}

bool TContenuSelecProposition::Charger(TListeSelec*, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>&,
                                       std::int32_t& ANbLignes, std::uint8_t)
{
  ANbLignes = static_cast<std::int32_t>(FPropositions.size());
  // The first suggestion is preselected.
  ACoches.clear();
  if (ANbLignes > 0) ACoches.push_back(0);
  return false;
}

bool TContenuSelecProposition::Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>&,
                                       const std::vector<std::int32_t>&)
{
  // The choice is read from the list itself, not from the two vectors received. Exactly one valid
  // line is required; otherwise false is returned and the configuration is left alone.
  const std::vector<std::int32_t> s = AListeSelec->GetLignesSelectionnees();
  if (s.size() != 1 || s.front() < 0 || s.front() >= static_cast<std::int32_t>(FPropositions.size())) return false;
  FConfig->AppliquerPropositionModifConfig(FPropositions[static_cast<std::size_t>(s.front())]);
  return true;
}

std::string TContenuSelecProposition::GetTexteCellule(TListeSelec*, std::int32_t, std::int32_t ALigne)
{
  if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(FPropositions.size())) return std::string();
  return HtmlPropositionConfigHttp(FPropositions[static_cast<std::size_t>(ALigne)]);
}

bool TContenuSelecProposition::GetOptionsAffichageCellule(TListeSelec*, std::int32_t, std::int32_t,
                                                          TypeOptionsAffichageCellule& AOptions)
{
  // GetTexteCellule returns markup, which would be displayed as raw tags without this option.
  AOptions.AfficherHtml(true);
  return true;
}

std::int32_t TContenuSelecProposition::GetHauteurLigne(TListeSelec* AListeSelec, std::int32_t)
{
  // Four rows match the longest suggestion, a title followed by three table rows. The height is
  // the same for shorter ones.
  return 4 * AListeSelec->ListeChoix()->DefaultRowHeight();
}


// ---------------------------------------------------------------------------

void PreparerSelecResultats(TKVSelecAvecMeilleureConfiguration& ASelec, std::uint32_t AFlags,
                            const TypeTabResultatsTestsConfigClientsHttp& AResultats)
{
  TListeSelec* l = ASelec.ListeSelec();
  // The state and the detail (a failed request's reason runs long) are read whole: each column
  // is as wide as its longest text (the state's beside its picture), within reason; widths are
  // given at 96 DPI.
  TKovalinListe& grille = l->ListeChoix()->Grille();
  // The lower bound of 1 protects the division in largeur.
  const std::int32_t ppi = std::max(1, grille.PPI());
  const auto largeur = [&](const std::string& ATexte, std::int32_t AEnPlus) {
    // The width is that of the text plus the extra room asked for, a margin on both sides and 8
    // more.
    const std::int32_t w = TextExtentDPI(grille.PoliceListe(), ATexte, ppi).cx + AEnPlus + 2 * grille.GetMargeCellule() + 8;
    // Converts from the screen's density to 96 DPI, adding 1 because the integer division drops
    // the remainder: at 144 DPI, 301 * 96 / 144 gives 200, so 201. The result is then capped at
    // LARGEUR_DETAIL_MAX.
    return std::min(LARGEUR_DETAIL_MAX, w * 96 / ppi + 1);
  };
  // These starting values are also minimum widths, kept when there are no results or only short
  // texts.
  std::int32_t etat = 70, detail = 130;
  for (const TypeResultatTestConfigClientsHttp& r : AResultats)
  {
    // The row height stands for the width of the state's picture.
    etat = std::max(etat, largeur(TexteEtatTestConfigHttp(r.Etat), grille.DefaultRowHeight()));
    detail = std::max(detail, largeur(r.InfoCompl, 0));
  }
  // Without the flag, content column 3 is simply left out; the numbers of the others do not
  // change.
  if (AFlags & AfficherResultats_ColonneProxy)
    l->DefinirColonnes({0, 1, 2, 3}, {300, etat, detail, 200});
  else
    l->DefinirColonnes({0, 1, 2}, {300, etat, detail});
  l->DefinirColonnesEditables({0}, {0});
  l->SetLignesTitres({1.0});
  l->SetLibellesCreation(LoadResString(ResultatsTestsConfigClientsHttp_RS_AjouterAdresseTest),
                         LoadResString(ResultatsTestsConfigClientsHttp_RS_AjouterAdresseTest));
  l->SetAvecExportCSV(true);
  // The button's action outlives this function, so it keeps a pointer to the dialog. The dialog
  // itself holds the action, so the pointer stays valid as long as the action can run.
  TKVSelecAvecMeilleureConfiguration* s = &ASelec;
  if (AFlags & AfficherResultats_ChercherMeilleure)
    ASelec.SetBoutonPersonnalise(LoadResString(ResultatsTestsConfigClientsHttp_RS_ChercherMeilleureConfig),
                                 [s](const TRect&) {
                                   s->DemanderMeilleureConfiguration();
                                   return cActionNeutre;
                                 });
}

bool AfficherResultats(QWidget* AControle, IConfigClientsHttp* AConfig, const std::string& ATitre,
                       const TypeTabResultatsTestsConfigClientsHttp& AResultats, std::uint32_t AFlags)
{
  std::unique_ptr<TKVSelecAvecMeilleureConfiguration> selec(new TKVSelecAvecMeilleureConfiguration(ATitre, AControle));
  TPossede<TContenuSelecResultat> contenu(Nouveau<TContenuSelecResultat>(AConfig, AResultats));
  PreparerSelecResultats(*selec, AFlags, AResultats);
  // The notification comes once the columns are ready and before Executer, which does not return
  // until the modal dialog closes.
  NotifierOuvertureSelecConfigHttp(selec.get());
  // There is no validation step: additions, renamings and deletions have already been made in
  // AConfig by contenu.
  selec->Executer(contenu.get(), OptionsSelec::Modale | OptionsSelec::SansValidation | OptionsSelec::Redimensionnable,
                  OptionsListeResultats);
  return selec->MeilleureConfigurationDemandee();
}

void PreparerSelecPropositions(TKVSelec& ASelec) { ASelec.ListeSelec()->DefinirColonnes({0}, {460}); }

void AfficherPropositions(QWidget* AControle, IConfigClientsHttp* AConfig,
                          const TypeTabPropositionsModifConfigClientsHttp& APropositions)
{
  std::unique_ptr<TKVSelec> selec(
      new TKVSelec(LoadResString(ResultatsTestsConfigClientsHttp_RS_ModificationsSuggerees), AControle));
  TPossede<TContenuSelecProposition> contenu(Nouveau<TContenuSelecProposition>(AConfig, APropositions));
  PreparerSelecPropositions(*selec);
  NotifierOuvertureSelecConfigHttp(selec.get());
  // Unlike the results, this list is validated, and TContenuSelecProposition::Valider then applies
  // the chosen suggestion.
  selec->Executer(contenu.get(), OptionsSelec::Modale, OptionsListePropositions);
}

void RechercherMeilleuresConfigs(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                 bool AMessageSiAucune)
{
  TypeTabPropositionsModifConfigClientsHttp propositions;
  // The search fills propositions by reference and ends before this call returns, so the waiting
  // window is gone when the next dialog opens.
  AvecPatienceResultats([&] { AConfig->RechercherAutresConfigs(propositions, AAttente); });
  if (!propositions.empty())
    AfficherPropositions(AControle, AConfig, propositions);
  else if (AMessageSiAucune)
    AfficherMessageSimple(LoadResString(ResultatsTestsConfigClientsHttp_RS_AucuneMeilleureConfig), std::string(), 3,
                          BMS_Ok, 0);
}

void TesterConfigCourante(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente)
{
  // Shift+Ctrl skips the test and its results and goes straight to the search.
  if (!ShiftCtrlEnfonces())
  {
    TypeTabResultatsTestsConfigClientsHttp resultats;
    AvecPatienceResultats([&] { AConfig->TesterConfig(resultats, AAttente); });
    // One failed access is enough to offer the search button; if everything succeeded, the results
    // are only displayed.
    const bool echec = AuMoinsUnEchecAcces(resultats);
    const bool chercher =
        AfficherResultats(AControle, AConfig, LoadResString(ResultatsTestsConfigClientsHttp_RS_TestConfigCourante),
                          resultats,
                          AfficherResultats_ColonneProxy | (echec ? AfficherResultats_ChercherMeilleure : 0));
    if (!echec || !chercher) return;
  }
  // The user asked for this search, so it reports even when it finds nothing.
  RechercherMeilleuresConfigs(AControle, AConfig, AAttente, true);
}
