/*
 * Turns a message request into a skinned box, shows it and translates the button that closed it
 * into a modal result. Both entry points follow the same path: translate the button bits, create
 * the class of box that suits the kind, adjust its look, stacking and text, then hand it to
 * Montrer, which decides who frees it. Everything must be set before Montrer, because showing may
 * block until the user answers. A request carrying a control takes a separate branch, which puts
 * the control back in its former place at the end.
 */
#include "console/shell/GestionMessageSimpleSkin.h"

#include <algorithm>
#include <limits>

#include <QFont>
#include <QFontMetrics>
#include <QPointer>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/forms/KVMessages.h"
#include "console/widgets/KVMessagesAvecDelai.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"

KV_CLASSE_IMPL(TGestionMessageSimpleSkin)

namespace
{
constexpr std::int32_t LARGEUR_MINIMALE = 300;
constexpr std::int32_t MARGE_TEXTE = 30;

// Kinds answered by a box that is created without the requested buttons.
bool Information(std::uint8_t AGenre) { return AGenre == 0 || AGenre == 3; }

// An error is an information box in the errors' look.
void PresenterGenre(TKVCustomBoiteDeDialogue* ABoite, std::uint8_t AGenre)
{
  if (AGenre != GMS_Erreur) return;
  if (auto* information = dynamic_cast<TKVInformation*>(ABoite)) information->PresenterCommeErreur();
}

// Kinds 0, 1 and 3 take their title after creation; the others at creation.
bool TitreApresCreation(std::uint8_t AGenre) { return AGenre <= 1 || AGenre == 3; }

// Must come before Montrer, which reads the stacking state to decide whether it still has to free
// the box.
void ChoisirEmpilable(TKVCustomBoiteDeDialogue* ABoite, std::uint8_t AEmpilable)
{
  if (AEmpilable != 1 && AEmpilable != 2) return;
  if (auto* e = dynamic_cast<IGestionEmpilable*>(ABoite)) e->SetEmpilable(AEmpilable == 2);
}

// A box without INCheckBoxable is left entirely as created, default button included. The HTML mode
// is set before the text.
void Remplir(TKVCustomBoiteDeDialogue* ABoite, std::uint8_t AGenre, const std::string& AMessage,
             const std::string& ATitre, std::uint8_t AOptions)
{
  auto* n = dynamic_cast<INCheckBoxable*>(ABoite);
  if (!n) return;
  if (TitreApresCreation(AGenre)) n->SetTitreMessage(ATitre);
  if (AOptions & OMS_Html) n->SetDisplayHTML(true);
  n->SetTexteMessage(AMessage);
  if (AOptions & OMS_NonParDefaut) ABoite->SetBoutonParDefaut(KVBNo);
}

// Shows the box and reads the button pressed; a box that waits is freed after it. A
// stackable box that does not wait was queued and frees itself once closed.
std::int32_t Montrer(TKVCustomBoiteDeDialogue* ABoite, bool AAttendre)
{
  // The box can be destroyed while it is shown, so it is watched: in that case nothing is deleted
  // twice and the answer is mrNone.
  QPointer<TKVCustomBoiteDeDialogue> boite(ABoite);
  // Frees the box on leaving the function, even through an exception. The return value is worked
  // out before this destructor runs, so the closing button is still readable.
  struct Liberation
  {
    QPointer<TKVCustomBoiteDeDialogue>& Boite;
    bool Liberer;
    ~Liberation()
    {
      if (Liberer && Boite) delete Boite.data();
    }
  };
  auto* message = dynamic_cast<TKVCustomMessage*>(ABoite);
  // Only a stackable message that isn't waited for is left alive; every other combination is freed
  // here.
  Liberation liberation{boite, AAttendre || !message || !message->Empilable()};
  ABoite->Afficher(AAttendre);
  return boite ? TKVCustomBoiteDeDialogue::ModalResultBouton(boite->BoutonFermeture()) : mrNone;
}
}  // namespace

TGestionMessageSimpleSkin::TGestionMessageSimpleSkin(std::int32_t AGenre) : TObjetInterfacable(true), FGenre(AGenre) {}

// Each bit adds its button independently: 0x03 gives yes and no, 0x0C gives cancel and OK, 0x09
// gives yes and close. Bits 5 and 8 add no button but still count in the comparison with 0x0C, so
// 0x10C gives cancel and close. Bits above 8 are ignored.
TKVBDBoutons TGestionMessageSimpleSkin::BoutonsDialogue(std::uint16_t ABoutons)
{
  TKVBDBoutons r;
  if (ABoutons & (1u << 0)) r.Inclure(KVBYes);
  if (ABoutons & (1u << 1)) r.Inclure(KVBNo);
  if (ABoutons & (1u << 2)) r.Inclure(KVBCancel);
  // OK beside cancel alone reads OK; beside anything else it closes.
  if (ABoutons & (1u << 3)) r.Inclure((ABoutons & 0x1FF) == 0x0C ? KVBOK : KVBFermer);
  if (ABoutons & (1u << 4)) r.Inclure(KVBRetry);
  if (ABoutons & (1u << 6)) r.Inclure(KVBYesToAll);
  if (ABoutons & (1u << 7)) r.Inclure(KVBNoToAll);
  return r;
}

std::int32_t TGestionMessageSimpleSkin::LargeurAutomatique(const std::string& AMessage, const std::string& ATitre)
{
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  std::int32_t largeur = LARGEUR_MINIMALE;
  const QFontMetrics mesure(police);
  // With LF as the single line ending, one search character is enough and no carriage return is
  // measured.
  const std::string texte = NormaliserFinsDeLigne(AMessage, sflLF);
  std::size_t debut = 0;
  // The bound is inclusive so that an empty text or a final newline gives one last empty line, for
  // which substr is still valid. With "ab\nc", debut goes 0, 3, then 5, which is past the size of
  // 4 and ends the loop.
  while (debut <= texte.size())
  {
    std::size_t fin = texte.find('\n', debut);
    if (fin == std::string::npos) fin = texte.size();
    const QString ligne = QString::fromStdString(texte.substr(debut, fin - debut));
    largeur = std::max(largeur, mesure.horizontalAdvance(ligne) + MARGE_TEXTE);
    debut = fin + 1;
  }
  // The metrics above were made from the regular font and don't follow this change, so the title
  // is measured with new ones.
  police.setBold(true);
  largeur = std::max(largeur, QFontMetrics(police).horizontalAdvance(QString::fromStdString(ATitre)) + MARGE_TEXTE);
  return largeur;
}

std::int32_t TGestionMessageSimpleSkin::AfficherMessage(bool AModal, const std::string& AMessage,
                                                        const std::string& ATitre, std::uint8_t AGenre,
                                                        std::uint16_t ABoutons, void* AControle, bool AAjusterLargeur,
                                                        bool ALiberer, std::uint8_t ACaseACocher, std::uint8_t AOptions)
{
  // The answer given when nothing is shown: OK for kinds 3 and 4, yes for the others.
  std::int32_t resultat = AGenre == 3 || AGenre == 4 ? mrOk : mrYes;
  if (!AModal) return resultat;
  const TKVBDBoutons boutons = BoutonsDialogue(ABoutons);
  QWidget* proprietaire = GetFichePremierPlan();

  // The pointer must have been converted from a QWidget*, since the cast back from void* can't
  // adjust or check the type.
  if (auto* controle = static_cast<QWidget*>(AControle))
  {
    // The control is the caller's: it goes back where it was, whatever happens.
    struct Restitution
    {
      // Both are watched because the control or its parent may be destroyed while the box is open.
      QPointer<QWidget> Controle;
      QPointer<QWidget> Parent;
      TAlign Alignement;
      bool Visible;
      ~Restitution()
      {
        if (!Controle) return;
        Controle->setParent(Parent);
        if (TKVControle* c = TKVControle::De(Controle)) c->SetAlign(Alignement);
        // Must follow setParent, which hides the widget in Qt.
        Controle->setVisible(Visible);
      }
    };
    TKVControle* c = TKVControle::De(controle);
    // Recorded before the box takes the control. isHidden tells the control's own state, whereas
    // isVisible would also be false under a hidden parent. A widget that isn't a TKVControle has
    // no alignment to restore.
    Restitution restitution{controle, controle->parentWidget(), c ? c->Align() : alNone, !controle->isHidden()};
    TKVCustomBoiteDeDialogue* boite;
    if (Information(AGenre))
      boite = TKVCustomForm::Creer<TKVInformation>(proprietaire, controle);
    else if (AGenre == 1)
      boite = TKVCustomForm::Creer<TKVConfirmation>(proprietaire, boutons, controle);
    else if (AGenre == 4)
      boite = TKVCustomForm::Creer<TKVMrFiche>(proprietaire, ATitre, controle);
    else
      boite = TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(proprietaire, boutons, ATitre, controle);
    PresenterGenre(boite, AGenre);
    resultat = Montrer(boite, ALiberer);
    return resultat;
  }

  TKVCustomBoiteDeDialogue* boite;
  // Kind 4 has no box of its own without a control: it takes the general one, like the remaining
  // kinds.
  if (Information(AGenre))
    boite = TKVCustomForm::Creer<TKVInformationNCheckBox>(proprietaire, TKVBDBoutons{});
  else if (AGenre == 1)
    boite = TKVCustomForm::Creer<TKVConfirmationNCheckBox>(proprietaire, boutons);
  else
    boite = TKVCustomForm::Creer<TKVSkinBoiteDeDialogueNCheckBox>(proprietaire, boutons, ATitre);
  ChoisirEmpilable(boite, ACaseACocher);
  PresenterGenre(boite, AGenre);
  Remplir(boite, AGenre, AMessage, ATitre, AOptions);
  // With a content of 280 in a box of 300 and a wanted width of 430, the content becomes 280 + 430
  // - 300 = 410, and the frame's 20 brings the box to 430. The same sum narrows a box that is too
  // wide; the height is kept.
  if (AAjusterLargeur)
    if (QWidget* contenu = boite->Contenu())
    {
      // The box takes its width from its content's: the content gets what is left of the
      // wanted width once the frame and margins are counted.
      boite->SetTailleContenu(contenu->width() + LargeurAutomatique(AMessage, ATitre) - boite->width(),
                              contenu->height());
    }
  return Montrer(boite, ALiberer);
}

// Same sequence as the text branch of AfficherMessage, with the classes that have a delay. AFlag1
// is what Montrer receives as its wait flag.
std::int32_t TGestionMessageSimpleSkin::AfficherMessageTemporise(const std::string& AMessage,
                                                                 const std::string& ATitre, std::int64_t ADelai,
                                                                 std::uint8_t AGenre, std::uint16_t ABoutons,
                                                                 bool AFlag1, std::uint8_t AEmpilable, std::uint8_t AOptions)
{
  const TKVBDBoutons boutons = BoutonsDialogue(ABoutons);
  QWidget* proprietaire = GetFichePremierPlan();
  TKVCustomBoiteDeDialogue* boite;
  if (Information(AGenre))
    boite = TKVCustomForm::Creer<TKVInformationNCheckBoxAvecDelai>(proprietaire, TKVBDBoutons{});
  else if (AGenre == 1)
    boite = TKVCustomForm::Creer<TKVConfirmationNCheckBoxAvecDelai>(proprietaire, boutons);
  else
    boite = TKVCustomForm::Creer<TKVSkinBoiteDeDialogueNCheckBoxAvecDelai>(proprietaire, boutons, ATitre);
  ChoisirEmpilable(boite, AEmpilable);
  PresenterGenre(boite, AGenre);
  // Zero or a negative delay sets no time limit. A larger value than 32 bits can hold is capped at
  // 2147483647 ms, about 24.8 days, where a bare cast of 3000000000 would come out negative.
  if (ADelai > 0)
    if (auto* d = dynamic_cast<IDelai*>(boite))
      d->SetDelai(static_cast<std::int32_t>(std::min<std::int64_t>(ADelai, std::numeric_limits<std::int32_t>::max())));
  Remplir(boite, AGenre, AMessage, ATitre, AOptions);
  return Montrer(boite, AFlag1);
}
