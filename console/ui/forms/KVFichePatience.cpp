/*
 * Keeps wait windows by key, and a key is in one of two states: a live window, or a record of a
 * window asked for but not built yet. Instancier opens the key in the state the deferred flag
 * chooses, and Afficher turns a record into a window. Setters for text, limits, value and options
 * go to the window when there is one, otherwise into the record, whose values are replayed when
 * the window is built. Liberer ends either state. Calls on an unknown key do nothing, except that
 * Interruption answers true.
 */
#include "console/ui/forms/KVFichePatience.h"

#include <QApplication>

#include "console/ui/controls/KVControlsUtils.h"
#include "platform/gui/Ecran.h"
#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TFabriqueMerePatience)

namespace
{
// Both maps are keyed by this text form of the identifier, so a lookup that bypassed this function
// could miss its entry.
std::string Cle(const TGUID& AIdentifiant) { return AIdentifiant.ToString(); }
}  // namespace

TFabriqueMerePatience::TFabriqueMerePatience(bool ADifferee, bool ADesactiverFenetres)
    : TObjetInterfacable(true), FDifferee(ADifferee), FDesactiverFenetres(ADesactiverFenetres)
{
}

TFabriqueMerePatience::~TFabriqueMerePatience()
{
  // Windows left are freed with the factory; they no longer call it back.
  auto fenetres = std::move(FFenetres);
  // A moved-from map has no guaranteed content. Emptied here, it gives an Oublier arriving during
  // the deletes nothing to erase, and the local map being walked stays untouched.
  FFenetres.clear();
  // A window already destroyed elsewhere reads as null through its QPointer, and deleting null
  // does nothing.
  for (auto& [cle, f] : fenetres) delete f.data();
}

TKVMerePatience* TFabriqueMerePatience::Fenetre(const TGUID& AIdentifiant) const
{
  auto it = FFenetres.find(Cle(AIdentifiant));
  // The answer is also null when the key is still listed but its window was destroyed elsewhere.
  return it == FFenetres.end() ? nullptr : it->second.data();
}

bool TFabriqueMerePatience::CreationDifferee(const TGUID& AIdentifiant) const
{
  return FCreationsDifferees.count(Cle(AIdentifiant)) != 0;
}

TypeInfoCreationDiffereeMerePatience* TFabriqueMerePatience::Differe(const TGUID& AIdentifiant)
{
  // The pointer returned leads into the map and is good only until the record is erased by Liberer
  // or Afficher.
  auto it = FCreationsDifferees.find(Cle(AIdentifiant));
  return it == FCreationsDifferees.end() ? nullptr : &it->second;
}

TKVMerePatience* TFabriqueMerePatience::Creer(QWidget* AProprietaire, IDesactivateurFenetres* ADesactivateur,
                                              const TGUID& AIdentifiant, const std::string& ACaption,
                                              TKVPatienceOptions AOptions)
{
  // A disabler never used keeps the window from disabling the others when it shows.
  TRef<IDesactivateurFenetres> desactivateur(ADesactivateur);
  if (!desactivateur && !FDesactiverFenetres) desactivateur = CreerDesactivateurFenetres();
  TKVMerePatience* f = TKVCustomForm::CreerDepuisDescription<TKVMerePatience>(AProprietaire, desactivateur.get(), this,
                                                                                AIdentifiant, ACaption, AOptions);
  // Nor does it take the focus from the window the user types in: it shows inside the
  // console's window (or the one it was asked over), not as a window of its own.
  if (!FDesactiverFenetres)
  {
    QWidget* hote = Ecran::FormePrincipale();
    // Without a visible main form, the host is the top-level window of the owner, or the active
    // window when there is no owner; Qt may answer null for the latter.
    if (!hote || !hote->isVisible()) hote = AProprietaire ? AProprietaire->window() : QApplication::activeWindow();
    f->Incruster(hote);
  }
  FFenetres[Cle(AIdentifiant)] = f;
  return f;
}

void TFabriqueMerePatience::Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption)
{
  const std::string cle = Cle(AIdentifiant);
  // The test is on the key, not on the window behind it: a key whose window died elsewhere still
  // counts as taken until Liberer or Oublier removes it.
  if (FFenetres.count(cle) || FCreationsDifferees.count(cle)) throw EListError(RTLConsts_RS_SGenericDuplicateItem);
  QWidget* devant = GetFichePremierPlan(nullptr);
  if (!FDifferee)
  {
    // The null disabler lets Creer decide whether to supply an unused one.
    Creer(devant, nullptr, AIdentifiant, ACaption, AOptions);
    return;
  }
  TypeInfoCreationDiffereeMerePatience info;
  info.ProprietaireInit = devant;
  info.HandleProprietaireInit = devant && devant->isVisible();
  info.Options = AOptions;
  info.Caption = ACaption;
  // The other windows are disabled from the request on, not from the showing (or not at all:
  // a disabler never used keeps the window from disabling them when it shows).
  info.DesactivateurFenetres = CreerDesactivateurFenetres();
  if (FDesactiverFenetres) info.DesactivateurFenetres->Desactiver();
  FCreationsDifferees.emplace(cle, std::move(info));
}

void TFabriqueMerePatience::Liberer(const TGUID& AIdentifiant)
{
  const std::string cle = Cle(AIdentifiant);
  if (auto it = FFenetres.find(cle); it != FFenetres.end())
  {
    // The entry leaves the map before the window is deleted, so a call to Oublier for this key
    // during the destruction finds nothing to erase. The copied pointer keeps the window reachable
    // after the erase.
    QPointer<TKVMerePatience> f = it->second;
    FFenetres.erase(it);
    delete f.data();
    return;
  }
  // Released with its record, the disabler enables the windows again.
  FCreationsDifferees.erase(cle);
}

void TFabriqueMerePatience::Afficher(const TGUID& AIdentifiant)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
  {
    f->Demarrer();
    return;
  }
  auto it = FCreationsDifferees.find(Cle(AIdentifiant));
  if (it == FCreationsDifferees.end()) return;
  // The record is taken out before the window is built, so the key does not sit in both maps. The
  // local copy also holds the disabler's reference until the window has started.
  TypeInfoCreationDiffereeMerePatience info = std::move(it->second);
  FCreationsDifferees.erase(it);
  // The form in front at the request owns the window only if it still exists and is visible;
  // otherwise the form in front now takes its place.
  QWidget* proprietaire = info.ProprietaireInit && info.ProprietaireInit->isVisible() ? info.ProprietaireInit.data()
                                                                                    : GetFichePremierPlan(nullptr);
  TKVMerePatience* f = Creer(proprietaire, info.DesactivateurFenetres.get(), AIdentifiant, info.Caption, info.Options);
  // Only values set since the request are replayed. The limits go before the value, so with a
  // maximum of 500 and a value of 300 the range is in place when 300 arrives.
  if (info.ChangeTitreModifie) f->SetChangeTitre(info.ChangeTitre);
  if (info.TexteInfoModifie) f->SetTexteInfo(info.TexteInfo);
  if (info.ValeurMinModifiee) f->SetValeurMin(info.ValeurMin);
  if (info.ValeurMaxModifiee) f->SetValeurMax(info.ValeurMax);
  if (info.ValeurModifiee) f->SetValeur(info.Valeur);
  f->Demarrer();
}

void TFabriqueMerePatience::Masquer(const TGUID& AIdentifiant)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant)) f->Masquer();
}

void TFabriqueMerePatience::SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetChangeTitre(ATexte);
  else if (auto* d = Differe(AIdentifiant))
  {
    d->ChangeTitre = ATexte;
    d->ChangeTitreModifie = true;
  }
}

void TFabriqueMerePatience::SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetTexteInfo(ATexte);
  else if (auto* d = Differe(AIdentifiant))
  {
    d->TexteInfo = ATexte;
    d->TexteInfoModifie = true;
  }
}

void TFabriqueMerePatience::SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetValeur(AValeur);
  else if (auto* d = Differe(AIdentifiant))
  {
    d->Valeur = AValeur;
    // The flag tells a value set to 0 from one never set, since the field itself starts at 0.
    d->ValeurModifiee = true;
  }
}

void TFabriqueMerePatience::SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetValeurMin(AValeurMin);
  else if (auto* d = Differe(AIdentifiant))
  {
    d->ValeurMin = AValeurMin;
    d->ValeurMinModifiee = true;
  }
}

void TFabriqueMerePatience::SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetValeurMax(AValeurMax);
  else if (auto* d = Differe(AIdentifiant))
  {
    d->ValeurMax = AValeurMax;
    d->ValeurMaxModifiee = true;
  }
}

// The record needs no flag for the options: Instancier fills them in, and Creer receives them
// whole.
void TFabriqueMerePatience::SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant))
    f->SetOptions(AOptions);
  else if (auto* d = Differe(AIdentifiant))
    d->Options = AOptions;
}

bool TFabriqueMerePatience::Interruption(const TGUID& AIdentifiant)
{
  // A window gone (or not there yet) stops a caller that polls.
  if (TKVMerePatience* f = Fenetre(AIdentifiant)) return f->Interruption();
  return true;
}

void TFabriqueMerePatience::NettoyerInterruption(const TGUID& AIdentifiant)
{
  if (TKVMerePatience* f = Fenetre(AIdentifiant)) f->NettoyerInterruption();
}

TRectEcran TFabriqueMerePatience::GetScreenRect(const TGUID& AIdentifiant)
{
  TKVMerePatience* f = Fenetre(AIdentifiant);
  if (!f) return {};
  const QRect g = f->frameGeometry();
  // The far edges are exclusive: a window at x 10 and 100 wide gives 110, where QRect::right()
  // would give 109.
  return TRectEcran{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Drops the entry without deleting the window, and leaves a deferred record alone.
void TFabriqueMerePatience::Oublier(const TGUID& AIdentifiant) { FFenetres.erase(Cle(AIdentifiant)); }

TRef<IFabriqueProgression> CreerFabriqueMerePatience(bool ADifferee, bool ADesactiverFenetres)
{
  TRef<TFabriqueMerePatience> fabrique = NouveauRef<TFabriqueMerePatience>(ADifferee, ADesactiverFenetres);
  // The local reference ends with this function, so the progress factory must hold its own for the
  // window factory to live on.
  return CreerFabriqueProgression(fabrique.get());
}

TRef<IProgression> AfficherPatience(TKVPatienceOptions AOptions, const std::string& ACaption)
{
  return CreerFabriqueMerePatience(false)->CreerProgression(AOptions, ACaption);
}
