/*
 * Builds the message boxes on the common dialog, gives each kind its colour, pictogram and
 * queueing, and decides when a box appears. A box that can't be queued opens modally at once. One
 * that can goes into a shared queue, emptied by the idle service, by the end of another box's
 * display, or by a caller that waits its turn. The boxes being shown are kept in a second list,
 * which tells the queue whether the screen is free. Both lists hold weak pointers, so a box
 * destroyed early drops out by itself. The queue is created on first use and taken out of the
 * services when finalised.
 */
#include "console/ui/forms/KVMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontImage.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVCustomMessage)
KV_CLASSE_IMPL(TKVInformation)
KV_CLASSE_IMPL(TKVConfirmation)
KV_CLASSE_IMPL(TKVMrFiche)
KV_CLASSE_IMPL(TPileMessagesEnAttente)

namespace
{
// The band's pictograms: information, exclamation and question circles.
constexpr TypeCodeChar PICTO_INFORMATION = 0xF05A, PICTO_ERREUR = 0xF06A, PICTO_QUESTION = 0xF059;

TypeInfoChar PictoBlanc(TypeCodeChar ACode) { return TypeInfoChar::CreateBasic(ACode, clWhite, efsNormal, rNormal); }

// A waiting caller sleeps at most this long between two looks at the open box.
constexpr int ATTENTE_MAX_MS = 50;

TColor CouleurFonceeCourante()
{
  // The skin service is optional: without it the band starts in a fixed dark grey. This is just a
  // starting colour, since the information, confirmation and assistant kinds set their own
  // afterwards.
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursCourant().CouleurFoncee;
  return CouleurHex(0x4B4B4B);
}
}  // namespace


std::string NomProduit()
{
  TRef<IInformationApplication> info;
  if (TSingletonDictionnaireExtensions::TryGetExtension(info) && info) return info->NomProduit();
  // Drops the folder and the last extension alone: "/opt/x/outil.1.bin" gives "outil.1".
  return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).stem().string();
}

// ---------------------------------------------------------------------------------------

TKVCustomMessage::TKVCustomMessage(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ATitre, QWidget* AContenu)
    : TKVCustomBoiteDeDialogue(AOwner, TKVBDBoutons{}, std::string{}, AContenu)
{
  // The band exists only now: the caption and the buttons again, this time in the band.
  ApresCreation();
  SetTitre(ATitre);
  SetBoutons(ABoutons);
  SetOnShow([this](TObject*) { TraiterAffichage(); });
  // Qualified because a virtual call made here could not reach a derived class anyway; each kind
  // calls its own version from its own constructor, once this one is done.
  TKVCustomMessage::ConfigurerGenre();
  SetColor(CouleurFondMessage());
  if (QWidget* c = Contenu())
    if (TKVControle* k = TKVControle::De(c)) k->SetParentColor(true);
  if (auto* p = dynamic_cast<TKVControle*>(PanneauBoutons())) p->SetColor(CouleurFondMessage());
  SetBorderWidth(LargeurCadre());
  SetSansBordure(true);
  SetStyleElements(0);
  SetOnMouseDown([](QObject* ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers, std::int32_t, std::int32_t) {
    DeplacerAvecSouris(qobject_cast<QWidget*>(ASender), AButton);
  });
}

TKVCustomMessage::~TKVCustomMessage() { CommencerDestruction(); }

void TKVCustomMessage::ApresCreation()
{
  // Makes the step repeatable: a second call would otherwise put another band on the box.
  if (FPanneauTitre) return;
  FPanneauTitre = new TKVCustomPanelTitre(this);
  FPanneauTitre->SetMargins(TMargins{0, 0, 0, 0});
  FPanneauTitre->SetAlignWithMargins(false);
  FPanneauTitre->SetAlign(alTop);
  InitialiserPolice(&FPanneauTitre->Font(), fsBold, 9, clWhite);
  FPanneauTitre->AppliquerFont();
  FPanneauTitre->SetStylePoliceTitre(fsBold);
  FPanneauTitre->SetCouleurPoliceTitre(clWhite);
  FPanneauTitre->SetBouton(TKVCustomPanelTitre::btAide, false);
  FPanneauTitre->SetBouton(TKVCustomPanelTitre::btConfiguration, false);
  FPanneauTitre->SetColor(CouleurFonceeCourante());
  // A press on the band (its pictogram included) moves the window.
  FPanneauTitre->installEventFilter(this);
  FPanneauTitre->show();
}

bool TKVCustomMessage::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The press is still passed on to the base below, so the band and its pictogram go on handling
  // it as usual.
  if (AEvenement->type() == QEvent::MouseButtonPress && FPanneauTitre &&
      (AObjet == FPanneauTitre || AObjet == FPanneauTitre->ImageTitre()))
    DeplacerAvecSouris(this, static_cast<QMouseEvent*>(AEvenement)->button());
  return TKVCustomBoiteDeDialogue::eventFilter(AObjet, AEvenement);
}

std::int32_t TKVCustomMessage::HauteurEntete() const
{
  if (!FPanneauTitre) return 0;
  // The lower edge of the band, its bottom margin counted when margins are in use: a band at y 2
  // and 30 high gives 32. ApresCreation turns the margins off, so nothing is added by default.
  return FPanneauTitre->y() + FPanneauTitre->height() + (FPanneauTitre->AlignWithMargins() ? FPanneauTitre->Margins().Bottom : 0);
}

void TKVCustomMessage::MettreAJourAide()
{
  if (!FPanneauTitre) return;
  TRef<IMonsieurFiche> service;
  // The help button needs both an identifier and a service able to resolve it; failing either, it
  // is taken off again, so the method can be run at each display.
  if (!IdentifiantAide().empty() && TryGetMonsieurFiche(service) && service)
  {
    // Must come before the button is fetched: the band has none to give while it is not shown.
    FPanneauTitre->SetBouton(TKVCustomPanelTitre::btAide, true);
    TKVFlatBoutonImage* bouton = FPanneauTitre->Bouton(TKVCustomPanelTitre::btAide);
    bouton->SetHint(service->GetTitreMessage(IdentifiantAide()));
    // White on the band, as its title and pictogram.
    TypeInfoChar picto = bouton->Picto();
    picto.FontColor = clWhite;
    bouton->SetPictoInfo(picto);
    // The box's own help handler, as any form's.
    bouton->SetOnClick([this](TObject*) { GestionAide(FPanneauTitre->Bouton(TKVCustomPanelTitre::btAide)); });
  }
  else
    FPanneauTitre->SetBouton(TKVCustomPanelTitre::btAide, false);
}

void TKVCustomMessage::SetTitre(const std::string& ATexte)
{
  // Tested because a title can be set before the band exists; the window's caption is then the one
  // updated.
  if (FPanneauTitre) FPanneauTitre->SetCaption(ATexte);
  // The window's title too: what the desktop's task list and window manager show.
  SetCaption(ATexte);
}

std::string TKVCustomMessage::Titre() const { return FPanneauTitre ? FPanneauTitre->Caption() : std::string{}; }

TKVFlatBoutonImage* TKVCustomMessage::BoutonAide() const
{
  return FPanneauTitre ? FPanneauTitre->Bouton(TKVCustomPanelTitre::btAide) : nullptr;
}

void TKVCustomMessage::SetCouleurTitre(TColor ACouleur)
{
  FPanneauTitre->SetColor(ACouleur);
  FPanneauTitre->update();
  // The whole window is repainted too, as paintEvent draws the frame in the band's colour.
  update();
}

TColor TKVCustomMessage::CouleurTitre() const { return FPanneauTitre->Color(); }

void TKVCustomMessage::SetPictoTitre(const TypeInfoChar& AInfo)
{
  FPanneauTitre->SetPictogrammeTitre(AInfo);
  // Put on the pictogram itself, which would otherwise receive the press without the band's filter
  // seeing it. Qt doesn't double a filter installed again on the same object, so changing the
  // pictogram repeatedly is harmless.
  FPanneauTitre->ImageTitre()->installEventFilter(this);
}

TypeInfoChar TKVCustomMessage::PictoTitre() const
{
  return FPanneauTitre->ImageTitre() ? FPanneauTitre->ImageTitre()->InfoChar() : TypeInfoChar{};
}

void TKVCustomMessage::ConfigurerGenre() { FEmpilable = false; }

void TKVCustomMessage::TraiterAffichage()
{
  // Done at display time, so that an identifier given after construction still brings up its
  // button.
  MettreAJourAide();
  DonnerFocusDefaut();
}

void TKVCustomMessage::DonnerFocusDefaut()
{
  // An exact match: Close takes the focus when it is the sole button. Otherwise Yes takes it if
  // present, and with neither case no button is chosen here.
  if (Boutons() == TKVBDBoutons{KVBFermer})
    DonnerFocusBouton(KVBFermer);
  else if (Boutons().Contient(KVBYes))
    DonnerFocusBouton(KVBYes);
}

void TKVCustomMessage::paintEvent(QPaintEvent*)
{
  // The frame in the band's colour, over the border.
  QPainter p(this);
  p.fillRect(rect(), EnQColor(Color()));
  const int l = LargeurCadre();
  if (l <= 0 || !FPanneauTitre) return;
  const QColor c = EnQColor(FPanneauTitre->Color());
  // Four strips, each as thick as the border. With a width of 400 and a border of 2, the right one
  // starts at 398.
  p.fillRect(0, 0, width(), l, c);
  p.fillRect(0, height() - l, width(), l, c);
  p.fillRect(0, 0, l, height(), c);
  p.fillRect(width() - l, 0, l, height(), c);
}

void TKVCustomMessage::Afficher(bool AAttendre)
{
  TPileMessagesEnAttente* pile = TSingletonPileMessagesEnAttente::GetPile();
  // Shown over whatever is open, without queueing; the call returns once the box is closed.
  // Messages queued in the meantime are then shown by the last line of this method.
  if (!FEmpilable)
    pile->AfficherMessage(this);
  else
  {
    // Queued before any waiting, so boxes queued earlier keep their place ahead of this one.
    pile->Empiler(this);
    if (!AAttendre)
    {
      // Frees itself once closed, and its content with it: the caller gets neither back.
      GarderContenu();
      SetOnClose([](TCloseAction& AAction) { AAction = caFree; });
      return;
    }
    // Another queued box is open: wait for it to close, sleeping between events rather
    // than spinning.
    TKVCustomMessage* affiche = nullptr;
    // Ends when no listed box is visible any more, or when the application is closing, which keeps
    // the wait from holding up the exit.
    while (pile->MessageAffiche(affiche) && !QCoreApplication::closingDown())
    {
      // The open box's ShowModal call lies beneath this wait on the stack and can't return before
      // it ends. A box that already has its result is therefore hidden by hand, otherwise it would
      // stay visible and the wait would never finish.
      if (affiche->ModalResult() != mrNone) affiche->hide();
      QEventLoop boucle;
      QTimer borne;
      borne.setSingleShot(true);
      QObject::connect(&borne, &QTimer::timeout, &boucle, &QEventLoop::quit);
      // Without this timer, WaitForMoreEvents could sleep on with no event to wake it, and the
      // conditions of the loop would not be looked at again.
      borne.start(ATTENTE_MAX_MS);
      boucle.processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  if (pile->AMessagesEnAttente()) pile->AfficherMessagesEnAttente();
}

// ---------------------------------------------------------------------------------------

TKVInformation::TKVInformation(QObject* AOwner, QWidget* AContenu)
    : TKVCustomMessage(AOwner, TKVBDBoutons{KVBFermer},
                       LoadResString(KVMessages_RS_KVMessageInformation) + " - " + NomProduit(), AContenu)
{
  // The virtual call now reaches this class's version, the base part being complete. It replaces
  // the defaults set by the base constructor.
  ConfigurerGenre();
}

void TKVInformation::ConfigurerGenre()
{
  SetCouleurTitre(CouleurHex(0x1B9465));
  SetPictoTitre(PictoBlanc(PICTO_INFORMATION));
  SetEmpilable(true);
}

TKVConfirmation::TKVConfirmation(QObject* AOwner, TKVBDBoutons ABoutons, QWidget* AContenu)
    : TKVCustomMessage(AOwner, ABoutons, LoadResString(KVMessages_RS_KVMessageConfiramtion) + " - " + NomProduit(),
                       AContenu)
{
  ConfigurerGenre();
}

void TKVInformation::PresenterCommeErreur()
{
  // Changes the look alone; the box stays queueable as ConfigurerGenre left it. With a product
  // named "Outil", the title reads "Erreur - Outil".
  SetTitre(LoadResString(KVMessages_RS_KVMessageErreur) + " - " + NomProduit());
  SetCouleurTitre(CouleurHex(0xE55555));
  SetPictoTitre(PictoBlanc(PICTO_ERREUR));
}

void TKVConfirmation::ConfigurerGenre()
{
  // A question, not an error: the red and the exclamation are the errors'.
  SetCouleurTitre(CouleurHex(0x4576BA));
  SetPictoTitre(PictoBlanc(PICTO_QUESTION));
  // Not queued, so Afficher returns after the box has closed and the caller can act on the answer.
  SetEmpilable(false);
}

TKVMrFiche::TKVMrFiche(QObject* AOwner, const std::string& ATitre, QWidget* AContenu)
    : TKVCustomMessage(AOwner, TKVBDBoutons{KVBFermer}, ATitre, AContenu)
{
  ConfigurerGenre();
}

void TKVMrFiche::ConfigurerGenre()
{
  SetCouleurTitre(CouleurHex(0xF38F19));
  // Same glyph as a confirmation; the band's colour tells the two apart.
  SetPictoTitre(PictoBlanc(PICTO_QUESTION));
  SetEmpilable(false);
}

// ---------------------------------------------------------------------------------------

TPileMessagesEnAttente::TPileMessagesEnAttente()
{
  TServicesApplication::Ajouter(this, dsiIdle, psiEnPremier, true);
}

// The singleton's finalisation takes it out of the services before its last release.
TPileMessagesEnAttente::~TPileMessagesEnAttente() = default;

void TPileMessagesEnAttente::Empiler(TKVCustomMessage* AMessage)
{
  FFileAttente.emplace_back(AMessage);
  // Wakes the services so that the new message needn't wait for some other event to be noticed.
  TServicesApplication::Reveiller();
}

std::int64_t TPileMessagesEnAttente::ProchaineEcheance()
{
  // At tick 5000 with a message waiting, the next look is due at 5100; INT64_MAX means no
  // deadline.
  return AMessagesEnAttente() ? TickCountActuel() + 100 : INT64_MAX;
}

TKVCustomMessage* TPileMessagesEnAttente::Depiler()
{
  // Entries whose box was destroyed while queued are thrown away on the way to the first living
  // one. A null result means the queue is exhausted, which ends the loop in
  // AfficherMessagesEnAttente.
  while (!FFileAttente.empty())
  {
    QPointer<TKVCustomMessage> m = FFileAttente.front();
    FFileAttente.pop_front();
    if (m) return m;
  }
  return nullptr;
}

bool TPileMessagesEnAttente::AMessagesEnAttente() const
{
  // Ignores entries of destroyed boxes, so a queue holding nothing else doesn't keep the 100 ms
  // deadline running.
  return std::any_of(FFileAttente.begin(), FFileAttente.end(), [](const auto& M) { return !M.isNull(); });
}

bool TPileMessagesEnAttente::MessageAffiche(TKVCustomMessage*& AMessage) const
{
  // From the latest shown to the oldest, so with nested boxes the caller gets the topmost visible
  // one. Destroyed or hidden boxes don't count, even while still listed.
  for (auto it = FMessagesAffiches.rbegin(); it != FMessagesAffiches.rend(); ++it)
    if (*it && (*it)->isVisible())
    {
      AMessage = *it;
      return true;
    }
  AMessage = nullptr;
  return false;
}

void TPileMessagesEnAttente::AfficherMessage(TKVCustomMessage* AMessage)
{
  // Listed before it opens, so that code run while it is open, the idle service included, sees the
  // screen as taken. Nested displays end in reverse order, so each pop_back removes its own entry.
  // AMessage must not be used after ShowModal: a box set to caFree may be gone by then.
  FMessagesAffiches.emplace_back(AMessage);
  AMessage->ShowModal();
  FMessagesAffiches.pop_back();
}

// Shows the boxes one at a time, each until closed. The queue is read again after each, so
// messages added meanwhile are shown in the same call.
void TPileMessagesEnAttente::AfficherMessagesEnAttente()
{
  while (TKVCustomMessage* m = Depiler()) AfficherMessage(m);
}

bool TPileMessagesEnAttente::Executer()
{
  TKVCustomMessage* affiche = nullptr;
  // While a box is visible, queueable or not, the messages stay queued for a later pass.
  if (!MessageAffiche(affiche)) AfficherMessagesEnAttente();
  return true;
}

namespace
{
// Not a static object: the finalisation runs at exit, after static objects may be gone.
TRef<TPileMessagesEnAttente>* g_pile = nullptr;
}  // namespace

TPileMessagesEnAttente* TSingletonPileMessagesEnAttente::GetPile()
{
  if (!g_pile)
  {
    // The finaliser is registered along with each creation, so it goes with the existing queue and
    // not with each call.
    g_pile = new TRef<TPileMessagesEnAttente>(NouveauRef<TPileMessagesEnAttente>());
    RecenserClasseFinalisable(&TSingletonPileMessagesEnAttente::Finaliser, cfFinalisationPrecoce);
  }
  return g_pile->get();
}

void TSingletonPileMessagesEnAttente::Finaliser()
{
  // Cleared first, so a second call finds nothing to release.
  TRef<TPileMessagesEnAttente>* pile = std::exchange(g_pile, nullptr);
  if (!pile) return;
  TServicesApplication::Enlever(pile->get());
  delete pile;
}
