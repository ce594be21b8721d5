/*
 * Runs three modal choice forms, each a TKVSelec fed by a content object that turns rows of text
 * into calls on IConfigClientsHttp. Charger copies the configuration's texts into FLignes, and the
 * row numbers the list hands back are indexes into that copy. Additions, renames and deletions
 * reach the configuration at once, whereas the selected or checked rows are written to it by
 * Valider. The opening functions build the form, its content and, for two of them, a test button,
 * then call the observer and run the form. The keyboard reading and the observer are process-wide,
 * replaceable functions.
 */
#include "console/security/ChoixConfigClientsHttp.h"

#include <QGuiApplication>

#include <algorithm>
#include <memory>

#include "console/lists/KVSkinListe.h"
#include "console/security/ResultatsTestsConfigClientsHttp.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "framework/core/GestionIcu.h"
#include "framework/transport/Type_UrlDecomposee.h"

KV_CLASSE_IMPL(TContenuSelecListeConfigHttp)
KV_CLASSE_IMPL(TContenuSelecProxy)
KV_CLASSE_IMPL(TContenuSelecException)
KV_CLASSE_IMPL(TContenuSelecUrlConfig)

namespace
{
// An empty function stands for the real keyboard. As a local static it is built on first use, so
// callers do not depend on the initialisation order of other units.
std::function<bool()>& LectureShiftCtrl()
{
  static std::function<bool()> lecture;
  return lecture;
}

std::function<void(TKVSelec*)>& ObservateurChoixConfigClientsHttp()
{
  static std::function<void(TKVSelec*)> observateur;
  return observateur;
}

// Ignoring case makes "Proxy:80" and "proxy:80" one text. LigneDe and Supprimer rely on this to
// match a stored choice with a line whose case differs.
bool MemeTexte(const std::string& A, const std::string& B)
{
  return CompareChaineLocale(std::string_view(), NORM_IGNORECASE, A, B) == 0;
}

constexpr std::uint32_t OptionsListeEdition = OptionsListeChoixConfigHttp;

// A wait window around a test; hidden whatever happens.
template <class F>
void AvecPatienceChoix(F AAction)
{
  TRef<IProgression> patience = AfficherPatience(TKVPatienceOptions{KVPOInfinie}, std::string());
  patience->Afficher();
  // The destructor runs on a normal return and when AAction throws. Since fermeture is declared
  // after patience it is destroyed first, so P still points to a live object when Masquer is
  // called.
  struct TFermeture
  {
    IProgression* P;
    ~TFermeture() { P->Masquer(); }
  } fermeture{patience.get()};
  AAction();
}

void PreparerListe(TKVSelec& ASelec) { PreparerSelecChoixConfigHttp(ASelec); }
}  // namespace

void PreparerSelecChoixConfigHttp(TKVSelec& ASelec)
{
  TListeSelec* l = ASelec.ListeSelec();
  // Both calls name column 0, the same content column that Editer converts to place its input.
  l->DefinirColonnes({0}, {260});
  l->DefinirColonnesEditables({0}, {0});
}

bool ShiftCtrlEnfonces()
{
  // An installed reading decides alone; Qt is then not asked.
  if (LectureShiftCtrl()) return LectureShiftCtrl()();
  // queryKeyboardModifiers polls the keys as they are now, not as they were at the last event
  // received. The mask drops flags such as KeypadModifier that would make the equality below fail.
  // Shift+Ctrl gives true, while Shift+Ctrl+Alt keeps its Alt bit and gives false.
  const Qt::KeyboardModifiers touches = QGuiApplication::queryKeyboardModifiers() &
                                        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return touches == (Qt::ShiftModifier | Qt::ControlModifier);
}

void DefinirLectureShiftCtrl(std::function<bool()> ALecture) { LectureShiftCtrl() = std::move(ALecture); }

void DefinirObservateurSelecConfigHttp(std::function<void(TKVSelec*)> AObservateur)
{
  ObservateurChoixConfigClientsHttp() = std::move(AObservateur);
}

void NotifierOuvertureSelecConfigHttp(TKVSelec* ASelec)
{
  // Calling an empty std::function throws std::bad_function_call, so the test is what makes having
  // no observer a normal case.
  if (ObservateurChoixConfigClientsHttp()) ObservateurChoixConfigClientsHttp()(ASelec);
}

bool VerifierAdresseConfigHttp(const std::string& ATexte)
{
  // The object is used only for its parsing: the parts are dropped and the caller keeps the text
  // as typed.
  TypeUrlDecomposee url;
  if (url.TrySetUrlComplete(ATexte)) return true;
  AfficherMessageSimple(Format(LoadResString(ChoixConfigClientsHttp_RS_AdresseMalFormee_S), {ATexte}), std::string(), 0,
                        BMS_Ok, 0);
  return false;
}

// ---------------------------------------------------------------------------

TContenuSelecListeConfigHttp::TContenuSelecListeConfigHttp(IConfigClientsHttp* AConfig) : FConfig(AConfig) {}

// Rereads the lines at every load, so a row number obtained before a load may mean another text
// after it. ADecoches is left as received, and so is ACoches when the list allows several choices.
bool TContenuSelecListeConfigHttp::Charger(TListeSelec*, std::vector<std::int32_t>& ACoches,
                                          std::vector<std::int32_t>&, std::int32_t& ANbLignes, std::uint8_t)
{
  FLignes = LireLignes();
  ANbLignes = static_cast<std::int32_t>(FLignes.size());
  // A one-row list's choice is its row held: the current one, or the one just typed.
  if (ChoixUnique())
  {
    ACoches.clear();
    // Checks are replaced by the row of FChoix. With lines "", "a", "B" and the choice "b",
    // LigneDe gives 2 and ACoches becomes {2}. A choice that matches no line leaves ACoches empty.
    if (const std::int32_t l = LigneDe(FChoix); l >= 0) ACoches.push_back(l);
  }
  return false;
}

// A row out of range, including the -1 used for the creation line, gives an empty text. The sign
// is tested before the cast, because -1 as a std::size_t would be a huge index.
std::string TContenuSelecListeConfigHttp::GetTexteCellule(TListeSelec*, std::int32_t, std::int32_t ALigne)
{
  return ALigne >= 0 && ALigne < static_cast<std::int32_t>(FLignes.size()) ? FLignes[static_cast<std::size_t>(ALigne)]
                                                                           : std::string();
}

std::string TContenuSelecListeConfigHttp::ValeurLigne(std::int32_t ALigne) const
{
  return ALigne >= 0 && ALigne < static_cast<std::int32_t>(FLignes.size()) ? FLignes[static_cast<std::size_t>(ALigne)]
                                                                           : std::string();
}

// Compares through the virtual ValeurLigne, so a derived class's own idea of a row's text is what
// gets matched. When two lines differ only by case, the first one wins.
std::int32_t TContenuSelecListeConfigHttp::LigneDe(const std::string& ATexte) const
{
  for (std::size_t i = 0; i < FLignes.size(); ++i)
    if (MemeTexte(ValeurLigne(static_cast<std::int32_t>(i)), ATexte)) return static_cast<std::int32_t>(i);
  return -1;
}

// The range is checked first, so EstModifiable is only asked about a text that is in FLignes.
bool TContenuSelecListeConfigHttp::LigneModifiable(std::int32_t ALigne)
{
  return ALigne >= 0 && ALigne < static_cast<std::int32_t>(FLignes.size()) &&
         EstModifiable(FLignes[static_cast<std::size_t>(ALigne)]);
}

// A negative row is not read-only: this lets the creation line accept input although
// LigneModifiable refuses it.
bool TContenuSelecListeConfigHttp::EstLectureSeule(TListeSelec*, std::int32_t, std::int32_t ALigne)
{
  return ALigne >= 0 && !LigneModifiable(ALigne);
}

bool TContenuSelecListeConfigHttp::EstSupprimable(TListeSelec*, const std::vector<std::int32_t>& ALignes,
                                                  std::string& AMessage)
{
  AMessage.clear();
  // std::all_of is true on an empty range, so without this test an empty selection would count as
  // deletable.
  if (ALignes.empty()) return false;
  // One read-only line in the selection refuses the whole deletion, and AMessage stays empty.
  return std::all_of(ALignes.begin(), ALignes.end(), [this](std::int32_t L) { return LigneModifiable(L); });
}

bool TContenuSelecListeConfigHttp::ConfirmerSuppression(TListeSelec*, const std::vector<std::int32_t>&) { return true; }

void TContenuSelecListeConfigHttp::Supprimer(TListeSelec*, const std::vector<std::int32_t>& ALignes)
{
  // The texts are collected before anything is deleted, since the configuration is addressed by
  // text and row numbers stop matching once entries go. Read-only rows are filtered out again
  // here, independently of EstSupprimable.
  std::vector<std::string> textes;
  for (const std::int32_t l : ALignes)
    if (LigneModifiable(l)) textes.push_back(ValeurLigne(l));
  if (textes.empty()) return;
  SupprimerTextes(textes);
  // A deleted text cannot remain the choice. In the proxy list the cleared choice equals the empty
  // text of row 0, so the next load falls back to that row.
  for (const auto& t : textes)
    if (MemeTexte(t, FChoix)) FChoix.clear();
}

// Refusals that show nothing come first and the address check, which opens a message, comes last.
// The configuration is changed before FChoix and FLignes, so if that call throws, both keep their
// former values.
bool TContenuSelecListeConfigHttp::AppliquerSaisie(std::int32_t ALigne, const std::string& ATexte)
{
  const std::string texte(TrimBlancs(ATexte));
  if (texte.empty()) return false;
  if (ALigne >= 0 && !LigneModifiable(ALigne)) return false;
  if (AdresseExigee() && !VerifierAdresseConfigHttp(texte)) return false;
  if (ALigne < 0)
    Ajouter(texte);
  else
  {
    const std::string avant = ValeurLigne(ALigne);
    // The same text again: nothing to rename.
    if (avant == texte) return false;
    // The comparison above is exact, so changing "proxy" to "Proxy" does reach this call, even
    // though LigneDe treats the two as the same text.
    Renommer(avant, texte);
  }
  if (ChoixUnique()) FChoix = texte;
  // Reread at once because the configuration decides where the text is placed, and Editer looks up
  // its row right after this call.
  FLignes = LireLignes();
  return true;
}

bool TContenuSelecListeConfigHttp::Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t,
                                          std::int32_t& ALigne)
{
  if (!AListeSelec) return false;
  const bool creation = AMode == cEditSelecNouveau;
  if (!creation && !LigneModifiable(ALigne)) return false;
  // This variable both prefills the input and receives what was typed; a creation starts from an
  // empty text.
  std::string texte = creation ? std::string() : ValeurLigne(ALigne);
  TKovalinListe* grille = &AListeSelec->ListeChoix()->Grille();
  TypeToucheDeValidation touche{};
  if (!OuvrirSaisieSurCellule(grille, AListeSelec->ColonneContenuVersListe(0),
                              AListeSelec->GetRangDansListe(creation ? -1 : ALigne), LongueurMaxSaisieConfigHttp, true,
                              false, nullptr, touche, texte, nullptr))
    return false;
  if (!AppliquerSaisie(creation ? -1 : ALigne, texte)) return false;
  // The text is trimmed as in AppliquerSaisie, otherwise " a " would be searched for while "a" was
  // stored. The row found may differ from the one edited, so it is handed back through ALigne. A
  // single-choice list also checks it on screen, in step with FChoix.
  const std::int32_t l = LigneDe(std::string(TrimBlancs(texte)));
  if (l >= 0)
  {
    ALigne = l;
    if (ChoixUnique()) AListeSelec->CocherLignes({l});
  }
  return true;
}

// ---------------------------------------------------------------------------

TContenuSelecProxy::TContenuSelecProxy(IConfigClientsHttp* AConfig, bool AHttps)
    : TContenuSelecListeConfigHttp(AConfig), FHttps(AHttps)
{
  // The same row list serves both protocols; FHttps picks which setting is read here and written
  // in Valider.
  FChoix = FHttps ? FConfig->ProxyHttpsKovalin() : FConfig->ProxyHttpKovalin();
}

std::vector<std::string> TContenuSelecProxy::LireLignes()
{
  // Row 0 is an empty text, so known proxy number i, counted from 0, is row i + 1. The row 0 tests
  // in the methods below depend on this layout.
  std::vector<std::string> r{std::string()};
  for (auto& p : FConfig->TabProxiesConnus()) r.push_back(std::move(p));
  return r;
}

std::string TContenuSelecProxy::GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne)
{
  // The label is for display only. ValeurLigne returns "" for the same row, so the label is
  // neither stored as a proxy nor sent to a test.
  if (ALigne == 0) return LoadResString(ChoixConfigClientsHttp_RS_PasDeServeurProxy);
  return TContenuSelecListeConfigHttp::GetTexteCellule(AListeSelec, AColonne, ALigne);
}

std::string TContenuSelecProxy::ValeurLigne(std::int32_t ALigne) const
{
  return ALigne == 0 ? std::string() : TContenuSelecListeConfigHttp::ValeurLigne(ALigne);
}

bool TContenuSelecProxy::LigneModifiable(std::int32_t ALigne)
{
  // Row 0 is excluded, so the "no proxy" choice can be neither renamed nor deleted.
  return ALigne > 0 && TContenuSelecListeConfigHttp::LigneModifiable(ALigne);
}

bool TContenuSelecProxy::EstModifiable(const std::string& ATexte) { return FConfig->ProxyConnuModifiable(ATexte); }
void TContenuSelecProxy::Ajouter(const std::string& ATexte) { FConfig->AjouterProxyConnu(ATexte); }
void TContenuSelecProxy::Renommer(const std::string& AAvant, const std::string& AApres)
{
  FConfig->RenommerProxyConnu(AAvant, AApres);
}
void TContenuSelecProxy::SupprimerTextes(const std::vector<std::string>& ATextes)
{
  FConfig->SupprimerTabProxiesConnus(ATextes);
}

// Reads the rows selected in the list and ignores the check arguments. Returns false without
// writing unless exactly one row is selected; row 0 writes an empty proxy.
bool TContenuSelecProxy::Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>&,
                                 const std::vector<std::int32_t>&)
{
  const std::vector<std::int32_t> s = AListeSelec->GetLignesSelectionnees();
  if (s.size() != 1) return false;
  const std::string proxy = ValeurLigne(s.front());
  if (FHttps)
    FConfig->SetProxyHttpsKovalin(proxy);
  else
    FConfig->SetProxyHttpKovalin(proxy);
  return true;
}

// ---------------------------------------------------------------------------

TContenuSelecException::TContenuSelecException(IConfigClientsHttp* AConfig) : TContenuSelecListeConfigHttp(AConfig) {}

std::vector<std::string> TContenuSelecException::LireLignes() { return FConfig->TabExceptionsProxiesConnues(); }

bool TContenuSelecException::Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches,
                                     std::vector<std::int32_t>& ADecoches, std::int32_t& ANbLignes, std::uint8_t AMode)
{
  // The user's pending checks survive a reload (an entry added or renamed).
  const bool premier = FLignes.empty();
  // The base call fills FLignes, so whether it was empty had to be noted before. As ChoixUnique is
  // false here, the base leaves ACoches untouched, which is how a later load keeps the checks
  // passed in.
  TContenuSelecListeConfigHttp::Charger(AListeSelec, ACoches, ADecoches, ANbLignes, AMode);
  if (premier)
  {
    ACoches.clear();
    // Only the first load takes its checks from the custom list. With known lines "a", "b", "c"
    // and the custom list "C", "a", ACoches becomes {2, 0}. An entry with no known line gets no
    // check.
    for (const auto& e : FConfig->TabExceptionsProxiesKovalin())
      if (const std::int32_t l = LigneDe(e); l >= 0) ACoches.push_back(l);
  }
  return false;
}

bool TContenuSelecException::EstModifiable(const std::string& ATexte)
{
  return FConfig->ExceptionProxiesConnueModifiable(ATexte);
}
void TContenuSelecException::Ajouter(const std::string& ATexte) { FConfig->AjouterExceptionProxiesConnue(ATexte); }
void TContenuSelecException::Renommer(const std::string& AAvant, const std::string& AApres)
{
  FConfig->RenommerExceptionProxiesConnue(AAvant, AApres);
}
void TContenuSelecException::SupprimerTextes(const std::vector<std::string>& ATextes)
{
  FConfig->SupprimerTabExceptionsProxiesConnues(ATextes);
}

bool TContenuSelecException::Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>&,
                                     const std::vector<std::int32_t>&)
{
  // The custom list is replaced as a whole by the checked rows, not amended. With nothing checked,
  // an empty list is written and the call still succeeds.
  TypeTabChaines tab;
  for (const std::int32_t l : AListeSelec->GetLignesCochees()) tab.push_back(ValeurLigne(l));
  FConfig->SetTabExceptionsProxiesKovalin(tab);
  return true;
}

// ---------------------------------------------------------------------------

TContenuSelecUrlConfig::TContenuSelecUrlConfig(IConfigClientsHttp* AConfig) : TContenuSelecListeConfigHttp(AConfig)
{
  FChoix = FConfig->UrlConfigProxies();
}

std::vector<std::string> TContenuSelecUrlConfig::LireLignes() { return FConfig->TabUrlConfigProxiesConnues(); }
void TContenuSelecUrlConfig::Ajouter(const std::string& ATexte) { FConfig->AjouterUrlConfigProxiesConnue(ATexte); }
void TContenuSelecUrlConfig::Renommer(const std::string& AAvant, const std::string& AApres)
{
  FConfig->RenommerUrlConfigProxiesConnue(AAvant, AApres);
}
void TContenuSelecUrlConfig::SupprimerTextes(const std::vector<std::string>& ATextes)
{
  FConfig->SupprimerTabUrlConfigProxiesConnues(ATextes);
}

bool TContenuSelecUrlConfig::Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>&,
                                     const std::vector<std::int32_t>&)
{
  const std::vector<std::int32_t> s = AListeSelec->GetLignesSelectionnees();
  // Without exactly one selected row the address in use is left as it was.
  if (s.size() != 1) return false;
  FConfig->SetUrlConfigProxies(ValeurLigne(s.front()));
  return true;
}

// ---------------------------------------------------------------------------

TypeResultatActionCustom TTesteurProxy::Tester(const TRect&)
{
  const std::vector<std::int32_t> s = FSelec->ListeSelec()->GetLignesSelectionnees();
  if (s.size() != 1) return cActionNeutre;
  // The text comes from ValeurLigne, not from the displayed cell, so row 0 tests an empty proxy,
  // for which the title below has its own wording.
  const std::string proxy = FContenuSelec->ValeurLigne(s.front());
  TypeTabResultatsTestsConfigClientsHttp resultats;
  // The lambda runs before AvecPatienceChoix returns, so filling resultats by reference is sound
  // and the wait window is hidden before the results open.
  AvecPatienceChoix([&] { FConfigHttp->TesterProxy(resultats, proxy, FAttente); });
  const std::string titre = proxy.empty() ? LoadResString(ChoixConfigClientsHttp_RS_TestSansProxy)
                                          : Format(LoadResString(ChoixConfigClientsHttp_RS_TestProxy_S), {proxy});
  AfficherResultats(FSelec, FConfigHttp, titre, resultats, 0);
  return cActionNeutre;
}

TypeResultatActionCustom TTesteurUrlConfig::Tester(const TRect&)
{
  const std::vector<std::int32_t> s = FSelec->ListeSelec()->GetLignesSelectionnees();
  if (s.size() != 1) return cActionNeutre;
  const std::string url = FContenuSelec->ValeurLigne(s.front());
  TypeTabResultatsTestsConfigClientsHttp resultats;
  // Same sequence as for a proxy, but the results are shown with the
  // AfficherResultats_ColonneProxy option.
  AvecPatienceChoix([&] { FConfigHttp->TesterUrlConfig(resultats, url, FAttente); });
  AfficherResultats(FSelec, FConfigHttp, Format(LoadResString(ChoixConfigClientsHttp_RS_TestUrlConfig_S), {url}),
                    resultats, AfficherResultats_ColonneProxy);
  return cActionNeutre;
}

// ---------------------------------------------------------------------------

void ChoisirProxy(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente, bool AHttps)
{
  std::unique_ptr<TKVSelec> selec(new TKVSelec(LoadResString(ChoixConfigClientsHttp_RS_ServeursProxy), AControle));
  TPossede<TContenuSelecProxy> contenu(Nouveau<TContenuSelecProxy>(AConfig, AHttps));
  PreparerListe(*selec);
  // The tester borrows raw pointers to the form and its content, and the button's lambda refers to
  // the tester. All three are locals of this function and outlive the modal Executer call below.
  TTesteurProxy testeur(AConfig, AAttente, selec.get(), contenu.get());
  selec->SetBoutonPersonnalise(LoadResString(ChoixConfigClientsHttp_RS_Tester),
                               [&testeur](const TRect& R) { return testeur.Tester(R); });
  // Called once the form is fully set up and before Executer, which is the last moment an observer
  // can act before the modal run.
  NotifierOuvertureSelecConfigHttp(selec.get());
  selec->Executer(contenu.get(), OptionsSelec::Modale, OptionsListeEdition);
}

void ChoisirExceptionsProxies(QWidget* AControle, IConfigClientsHttp* AConfig)
{
  std::unique_ptr<TKVSelec> selec(
      new TKVSelec(LoadResString(ChoixConfigClientsHttp_RS_ServeursAccesDirect), AControle));
  TPossede<TContenuSelecException> contenu(Nouveau<TContenuSelecException>(AConfig));
  PreparerListe(*selec);
  NotifierOuvertureSelecConfigHttp(selec.get());
  // The check column and multiple selection match ChoixUnique being false and Valider reading the
  // checked rows. The single-choice lists go without both.
  selec->Executer(contenu.get(), OptionsSelec::Modale,
                  OptionsListeEdition | OptionsListeSelec::ColonneCoche | OptionsListeSelec::MultiSelection);
}

void ChoisirUrlConfigProxies(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente)
{
  std::unique_ptr<TKVSelec> selec(
      new TKVSelec(LoadResString(ChoixConfigClientsHttp_RS_AdressesConfigAuto), AControle));
  TPossede<TContenuSelecUrlConfig> contenu(Nouveau<TContenuSelecUrlConfig>(AConfig));
  PreparerListe(*selec);
  // As in ChoisirProxy, the tester has to stay alive until Executer returns, because the button
  // refers to it.
  TTesteurUrlConfig testeur(AConfig, AAttente, selec.get(), contenu.get());
  selec->SetBoutonPersonnalise(LoadResString(ChoixConfigClientsHttp_RS_Tester),
                               [&testeur](const TRect& R) { return testeur.Tester(R); });
  NotifierOuvertureSelecConfigHttp(selec.get());
  selec->Executer(contenu.get(), OptionsSelec::Modale, OptionsListeEdition);
}
