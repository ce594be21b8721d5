/*
 * Locks the administration after a time without input, and drives the button and menu that go with
 * it. An application-wide filter passes events to the watcher, which restarts its timer on
 * activity; at expiry the timer stops and a deferred treatment is posted, which calls
 * VerrouillerTout once its state is ready. The lock holds a counted reference to its watcher,
 * while the watcher it creates points back with a raw pointer. State changes go through
 * AppliquerEtat or VerrouillerTout, which set the watcher to match and then notify the
 * subscribers.
 */
#include "console/shell/VerrouillageAdministration.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <pugixml.hpp>

#include <charconv>
#include <string>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/errors/TraitementDiffere.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TControleurActiviteUtilisateur)
KV_CLASSE_IMPL(TControleurActiviteUtilisateurVerrouillageIU)
KV_CLASSE_IMPL(TCustomVerrouillageAdmin)
KV_CLASSE_IMPL(TTraitementVerrouillageDiffere)

namespace
{
constexpr const char* cNoeudControleur = "ControleurActiviteUtilisateur";
constexpr const char* cNoeudDelai = "Delai";
// In seconds; the menu shows them as minutes, from 3 to 60.
constexpr std::int32_t cDelaisProposes[] = {180, 300, 600, 1200, 1800, 3600};
}  // namespace

// --- watcher --------------------------------------------------------------

class TControleurActiviteUtilisateur::TFiltre : public QObject
{
public:
  explicit TFiltre(TControleurActiviteUtilisateur* AControleur) : FControleur(AControleur) {}
  bool eventFilter(QObject* ACible, QEvent* AEvenement) override
  {
    FControleur->FiltrerEvenement(ACible, AEvenement);
    // The event goes on to its target whether or not it counted as activity; returning the
    // watcher's answer would swallow the user's input.
    return false;
  }

private:
  TControleurActiviteUtilisateur* FControleur;
};

TControleurActiviteUtilisateur::TControleurActiviteUtilisateur(IPersistanceParametresApplicatif* APersistance,
                                                               std::int32_t ADelaiInitial, TypeEnvironnementActivite AEnvironnement)
    : TObjetInterfacable(true), FPersistance(APersistance), FEnvironnement(std::move(AEnvironnement))
{
  // Until a countdown starts, the deadline reads as the moment of creation.
  FEcheance = Maintenant();
  FMinuterie = std::make_unique<QTimer>();
  QObject::connect(FMinuterie.get(), &QTimer::timeout, [this] { SurExpiration(); });
  if (ADelaiInitial != 0)
    FDelai = ADelaiInitial;
  else
    AffecterDelaiParDefaut();
  // Comes after the initial value because a valid stored delay replaces it: 600 passed and 300
  // stored gives 300.
  ChargerDelai();
  // Input of every window of the console reaches the application's filters first.
  FFiltre = std::make_unique<TFiltre>(this);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(FFiltre.get());
}

TControleurActiviteUtilisateur::~TControleurActiviteUtilisateur()
{
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(FFiltre.get());
}

TDateTime TControleurActiviteUtilisateur::Maintenant() const
{
  if (FEnvironnement.Maintenant) return FEnvironnement.Maintenant();
  return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
}

bool TControleurActiviteUtilisateur::FiltrerEvenement(QObject*, QEvent* AEvenement)
{
  // Input never starts a stopped countdown: after an expiry or an Arreter, Demarrer is what sets
  // it going again.
  if (!FMinuterie->isActive()) return false;
  switch (AEvenement->type())
  {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      break;
    case QEvent::MouseMove:
    {
      const bool active = FEnvironnement.ApplicationActive ? FEnvironnement.ApplicationActive()
                                                           : QGuiApplication::applicationState() == Qt::ApplicationActive;
      // Moves over the console while another application is in use do not count as activity.
      if (!active) return false;
      // The screen position: a move delivered to a widget and then to its parent is one move.
      const QPoint position = static_cast<QMouseEvent*>(AEvenement)->globalPosition().toPoint();
      // FSourisConnue lets the first move count whatever its position, even one equal to the
      // initial value of FDerniereSouris.
      if (FSourisConnue && position == FDerniereSouris) return false;
      FDerniereSouris = position;
      FSourisConnue = true;
      break;
    }
    default:
      return false;
  }
  RelancerDecompte();
  return true;
}

void TControleurActiviteUtilisateur::RelancerDecompte()
{
  FMinuterie->stop();
  FMinuterie->start();
  // A date-time counts in days, so 300 s adds 300 / 86400, about 0.00347. This deadline is for
  // those who ask for it; the timer alone decides the expiry.
  FEcheance = Maintenant() + static_cast<double>(FDelai) / 86400.0;
}

void TControleurActiviteUtilisateur::SurExpiration()
{
  // Stopped even when the lock raised: input after the expiry must not postpone it.
  struct TArret
  {
    QTimer* Minuterie;
    ~TArret() { Minuterie->stop(); }
  } arret{FMinuterie.get()};
  // The timer is not single-shot, so without the stop made by arret it would fire again after
  // another interval. The stop comes after this call, whether it returns or raises.
  SurInactivite();
}

void TControleurActiviteUtilisateur::Arreter() { FMinuterie->stop(); }

void TControleurActiviteUtilisateur::Demarrer()
{
  // A delay of 0 turns the automatic lock off.
  if (FDelai == 0)
  {
    FMinuterie->stop();
    return;
  }
  // Seconds to the timer's milliseconds: 300 becomes 300000. The product is made in 64 bits and
  // capped, since a delay above 2147483 s would not fit in an int.
  const int intervalle = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(FDelai) * 1000, INT32_MAX));
  // A new interval restarts a running timer: the expiry follows it.
  const bool change = FMinuterie->isActive() && FMinuterie->interval() != intervalle;
  FMinuterie->setInterval(intervalle);
  // Calling Demarrer again with the same delay leaves a running countdown alone, so a repeated
  // call does not postpone the lock.
  if (!FMinuterie->isActive() || change) RelancerDecompte();
}

// Changes and saves the delay without touching the timer, which keeps its interval until Demarrer;
// SetDelaiVerrouillage therefore calls both, in that order.
void TControleurActiviteUtilisateur::SetDelai(std::int32_t ADelai)
{
  FDelai = ADelai;
  SauverDelai();
}

bool TControleurActiviteUtilisateur::EstActif() { return FMinuterie->isActive(); }

std::int32_t TControleurActiviteUtilisateur::IntervalleMinuterie() const { return FMinuterie->interval(); }

// FDelai keeps the value it had if the node is absent or its text is not a number.
void TControleurActiviteUtilisateur::ChargerDelai()
{
  if (!FPersistance) return;
  const IDOMElement racine = FPersistance->GetNodeRoot();
  if (!racine) return;
  const IDOMNode noeud = racine.child(cNoeudControleur);
  if (!noeud) return;
  const IDOMNode delai = noeud.child(cNoeudDelai);
  if (!delai) return;
  const std::string texte(TrimBlancs(delai.text().as_string()));
  std::int32_t valeur = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  // The whole text must be one number that fits: "300" is taken, while "300s", an empty text or an
  // overflowing value is refused.
  if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size()) return;
  FDelai = valeur;
}

void TControleurActiviteUtilisateur::SauverDelai()
{
  // Without persistence, the new delay lasts as long as this object.
  if (!FPersistance) return;
  IDOMNode noeud = FPersistance->AjouterNoeud(cNoeudControleur, 1, true);
  TXMLUtils::AjouterNoeudTexte(noeud, cNoeudDelai, std::to_string(FDelai));
  FPersistance->EcrireFichier();
}

TControleurActiviteUtilisateurVerrouillageIU::TControleurActiviteUtilisateurVerrouillageIU(
    IPersistanceParametresApplicatif* APersistance, std::int32_t ADelaiInitial, TCustomVerrouillageAdmin* AVerrouillage,
    TypeEnvironnementActivite AEnvironnement)
    : TControleurActiviteUtilisateur(APersistance, ADelaiInitial, std::move(AEnvironnement)), FVerrouillage(AVerrouillage)
{
}

void TControleurActiviteUtilisateurVerrouillageIU::SurInactivite()
{
  // The lock is not applied here, inside the timer's signal: the treatment waits for its own
  // conditions and holds a counted reference to the lock until it has run.
  TRef<IGestionTraitementDiffere> traitements = TSingletonDictionnaireExtensions::GetExtension<IGestionTraitementDiffere>();
  traitements->AjouterTraitement(NouveauRef<TTraitementVerrouillageDiffere>(FVerrouillage).get(), false);
}

// --- lock -----------------------------------------------------------------

class TCustomVerrouillageAdmin::TFiltreBouton : public QObject
{
public:
  explicit TFiltreBouton(TCustomVerrouillageAdmin* AVerrouillage) : FVerrouillage(AVerrouillage) {}
  bool eventFilter(QObject* ACible, QEvent* AEvenement) override
  {
    auto* bouton = dynamic_cast<TKVFlatBoutonImage*>(ACible);
    if (!bouton) return false;
    switch (AEvenement->type())
    {
      case QEvent::MouseButtonPress:
        FVerrouillage->SurBoutonEnfonce(bouton, static_cast<QMouseEvent*>(AEvenement)->button());
        // The press goes on to the button even when it opened the menu.
        return false;
      case QEvent::KeyPress:
      {
        const auto* touche = static_cast<QKeyEvent*>(AEvenement);
        // Shift must be the sole modifier: Ctrl+Shift+F10 goes through to the button.
        const bool shiftF10 = touche->key() == Qt::Key_F10 && touche->modifiers() == Qt::ShiftModifier;
        if (touche->key() != Qt::Key_Menu && !shiftF10) return false;
        FVerrouillage->OuvrirMenuDelais(bouton);
        return true;
      }
      case QEvent::ContextMenu:
        // The platform follows the context-menu key with this event (the menu is then open
        // already); the right click was taken at its press and goes on as before.
        if (static_cast<QContextMenuEvent*>(AEvenement)->reason() != QContextMenuEvent::Keyboard) return false;
        // If the key press has already opened the menu, OuvrirMenuDelais returns at once, and the
        // event is still consumed.
        FVerrouillage->OuvrirMenuDelais(bouton);
        return true;
      default:
        return false;
    }
  }

private:
  TCustomVerrouillageAdmin* FVerrouillage;
};

TCustomVerrouillageAdmin::TCustomVerrouillageAdmin(IPersistanceParametresApplicatif* APersistance,
                                                   IControleurActiviteUtilisateur* AControleur,
                                                   TypeEnvironnementActivite AEnvironnement)
    : TObjetInterfacable(true), FControleur(AControleur)
{
  // The watcher made here receives this as a raw pointer: a counted one would form a cycle with
  // FControleur and neither object would be freed.
  if (!FControleur)
    FControleur = NouveauRef<TControleurActiviteUtilisateurVerrouillageIU>(APersistance, 0, this, std::move(AEnvironnement));
  FFiltreBouton = std::make_unique<TFiltreBouton>(this);
}

TCustomVerrouillageAdmin::~TCustomVerrouillageAdmin()
{
  delete FMenuDelais;
  // Releases the watcher while the lock it points to still exists.
  FControleur = nullptr;
}

void TCustomVerrouillageAdmin::SetVerrouille(bool AVerrou)
{
  // An unchanged state does nothing and notifies nobody; AppliquerEtat, called directly, applies
  // and notifies even then.
  if (EstVerrouille() == AVerrou) return;
  AppliquerEtat(AVerrou);
}

void TCustomVerrouillageAdmin::VerrouillerTout()
{
  // Asks for everything to be locked, without looking at the current state, so subscribers are
  // notified even if it was locked already. After an expiry the timer is stopped already; Arreter
  // serves the direct calls.
  AppliquerVerrouillage(true, true);
  FControleur->Arreter();
  FNotifications.Invoquer(true);
}

void TCustomVerrouillageAdmin::AppliquerEtat(bool AVerrou)
{
  try
  {
    AppliquerVerrouillage(AVerrou, false);
    // A lock that does not cover everything leaves EstToutVerrouille false, and the watcher then
    // keeps counting for what is still open.
    if (EstToutVerrouille())
      FControleur->Arreter();
    else
      FControleur->Demarrer();
  }
  catch (...)
  {
    // Subscribers hear of the change even when an entity refused it.
    FNotifications.Invoquer(AVerrou);
    throw;
  }
  FNotifications.Invoquer(AVerrou);
}

std::int32_t TCustomVerrouillageAdmin::GetDelaiVerrouillage() { return FControleur->GetDelai(); }

void TCustomVerrouillageAdmin::SetDelaiVerrouillage(std::int32_t ADelai)
{
  FControleur->SetDelai(ADelai);
  FControleur->Demarrer();
}

void TCustomVerrouillageAdmin::ActiverControleActivite(bool AActiver)
{
  if (AActiver)
    FControleur->Demarrer();
  else
    FControleur->Arreter();
}

TDateTime TCustomVerrouillageAdmin::GetEcheanceVerrouillage() { return FControleur->GetEcheance(); }

void TCustomVerrouillageAdmin::InitialiserBouton(TKVFlatBoutonImage* ABouton)
{
  if (!ABouton) return;
  // One filter, owned by the lock, serves the buttons initialised here; it gets the button
  // concerned as the target of the event.
  ABouton->installEventFilter(FFiltreBouton.get());
  ABouton->SetShowHint(true);
  ABouton->setVisible(true);
  ABouton->SetPictos(C_icon_lock, C_icon_unlock, clDefault, clDefault);
  const std::string suite = "\r\n" + LoadResString(VerrouillageAdministration_RS_ParametrerDelai);
  // The down position stands for unlocked, as ActualiserBouton sets it, so its hint offers to
  // lock.
  ABouton->SetHintDown(LoadResString(VerrouillageAdministration_RS_Verrouiller) + suite);
  ABouton->SetHintUp(LoadResString(VerrouillageAdministration_RS_Deverrouiller) + suite);
  ABouton->SetGroupIndex(1);
  ABouton->SetAllowAllUp(true);
  ABouton->SetDrawButtonFace(false);
  // In the Tab chain: the keyboard's only way to the lock and to its delay menu.
  ABouton->SetTabStop(true);
  ActualiserBouton(ABouton);
}

void TCustomVerrouillageAdmin::ActualiserBouton(TKVFlatBoutonImage* ABouton)
{
  if (ABouton) ABouton->SetDownSansClic(!EstVerrouille());
}

void TCustomVerrouillageAdmin::SurBoutonEnfonce(TKVFlatBoutonImage* ABouton, Qt::MouseButton ABoutonSouris)
{
  if (ABoutonSouris == Qt::RightButton) OuvrirMenuDelais(ABouton);
}

void TCustomVerrouillageAdmin::OuvrirMenuDelais(TKVFlatBoutonImage* ABouton)
{
  // The delay cannot be changed while locked. The flag covers the keyboard, where one key stroke
  // can bring both a key press and a context-menu event.
  if (EstVerrouille() || FMenuDelaisOuvert) return;
  const QPoint point = ABouton->mapToGlobal(QPoint(0, ABouton->height()));
  FMenuDelaisOuvert = true;
  struct TFin
  {
    bool& Ouvert;
    // Clears the flag when Popup returns or raises; otherwise the menu could not be opened again.
    ~TFin() { Ouvert = false; }
  } fin{FMenuDelaisOuvert};
  CreerMenuDelais()->Popup(point.x(), point.y());
}

TKVPopupMenu* TCustomVerrouillageAdmin::CreerMenuDelais()
{
  if (!FMenuDelais)
  {
    FMenuDelais = new TKVPopupMenu();
    const QString titre = QString::fromStdString(LoadResString(VerrouillageAdministration_RS_TitreMenuDelais));
    FMenuDelais->setTitle(titre);
    FMenuDelais->setAccessibleName(QString::fromStdString(LoadResString(VerrouillageAdministration_RS_NomMenuDelais)));
    // A heading above the items (a section's text the style would not draw), which the
    // arrows pass over; the items stay after it when the menu is built again.
    QAction* entete = FMenuDelais->addAction(titre);
    entete->setEnabled(false);
    QFont gras = entete->font();
    gras.setBold(true);
    entete->setFont(gras);
    FMenuDelais->addSeparator();
    ConstruireMenuDelais();
  }
  return FMenuDelais;
}

void TCustomVerrouillageAdmin::ConstruireMenuDelais()
{
  FMenuDelais->ClearItems();
  const std::int32_t courant = GetDelaiVerrouillage();
  for (const std::int32_t secondes : cDelaisProposes)
  {
    auto* item = new TKVMenuItem(FMenuDelais);
    item->SetCaption(std::to_string(secondes / 60) + " min");
    // The tag carries the delay in seconds, so SurClicDelai need not read it back from the
    // caption.
    item->SetTag(secondes);
    item->setCheckable(true);
    // A delay that is not among those proposed, such as 240, leaves the items unticked.
    item->setChecked(secondes == courant);
    item->SetOnClick([this](TKVMenuItem* AItem) { SurClicDelai(AItem); });
    FMenuDelais->Add(item);
  }
}

void TCustomVerrouillageAdmin::SurClicDelai(TKVMenuItem* AItem)
{
  const auto secondes = static_cast<std::int32_t>(AItem->Tag());
  if (secondes == GetDelaiVerrouillage()) return;
  SetDelaiVerrouillage(secondes);
  // The tick moves; the items stay, the one clicked is still running its handler.
  for (TKVMenuItem* item : FMenuDelais->ListeItems()) item->setChecked(item->Tag() == secondes);
}

// --- deferred lock --------------------------------------------------------

TTraitementVerrouillageDiffere::TTraitementVerrouillageDiffere(IVerrouillageAdministrationAuthentification* AVerrouillage)
    : TTraitementDiffereApresSortieSaisieEtFermetureFiches(Ecran::FormePrincipale(), "VerrouillageDiffere"),
      FVerrouillage(AVerrouillage)
{
}

std::uint8_t TTraitementVerrouillageDiffere::GetEtat(bool AApplicationTerminee)
{
  const std::uint8_t etat = TTraitementDiffereApresSortieSaisieEtFermetureFiches::GetEtat(AApplicationTerminee);
  // The base class's answer comes first: the wait is looked at only once that class is ready.
  if (etat != ETD_Pret) return etat;
  TRef<IAttente> attente;
  // Where no wait extension is registered, nothing holds the lock back.
  if (TSingletonDictionnaireExtensions::TryGetExtension(attente) && attente && attente->EstEnAttente()) return ETD_Attendre;
  return ETD_Pret;
}

void TTraitementVerrouillageDiffere::Executer() { FVerrouillage->VerrouillerTout(); }
