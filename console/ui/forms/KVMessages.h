// The console's message boxes: borderless dialogs with a coloured title band and its
// pictogram (information green, error red, question blue, assistant orange), a frame in
// the band's colour, the caller's content and the standard buttons; the band's title is
// the window's title too. Information boxes go through the pending-message queue, which shows them one
// after the other (when the program is idle or when the open box closes) instead of
// piling them up on the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <QPointer>

#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "framework/core/ServicesApplication.h"

KV_RESOURCESTRING(KVMessages_RS_KVMessageInformation, "Information")
KV_RESOURCESTRING(KVMessages_RS_KVMessageConfiramtion, "Confirmation")
KV_RESOURCESTRING(KVMessages_RS_KVMessageErreur, "Erreur")

class TKVCustomPanelTitre;
class TKVFlatBoutonImage;

class IGestionEmpilable : public virtual IInterface
{
public:
  KV_INTERFACE("{026E9895-F86C-4C04-83E3-C974CDAEFD62}")
  virtual void SetEmpilable(bool AValeur) = 0;

protected:
  ~IGestionEmpilable() = default;
};

// The product name of the titles: the application information's, else the program's
// file name without folder and extension.
std::string NomProduit();

class TKVCustomMessage : public TKVCustomBoiteDeDialogue, public virtual IGestionEmpilable
{
  KV_CLASSE(TKVCustomMessage, TKVCustomBoiteDeDialogue)
  KV_INTERFACES(IGestionEmpilable)
  TKVCustomMessage(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ATitre, QWidget* AContenu);
  ~TKVCustomMessage() override;

  bool Empilable() const { return FEmpilable; }
  void SetEmpilable(bool AValeur) override { FEmpilable = AValeur; }
  // A message box is an alert to a reader: read whole as it shows.
  QAccessible::Role RoleAccessible() const override
  {
    return isWindow() ? QAccessible::AlertMessage : TKVCustomBoiteDeDialogue::RoleAccessible();
  }
  void SetCouleurTitre(TColor ACouleur);
  TColor CouleurTitre() const;
  // The band's pictogram, a glyph of the pictogram font.
  void SetPictoTitre(const TypeInfoChar& AInfo);
  TypeInfoChar PictoTitre() const;
  std::string Titre() const;
  TKVCustomPanelTitre* PanneauTitre() const { return FPanneauTitre; }
  // The band's help button; nil while the box shows none.
  TKVFlatBoutonImage* BoutonAide() const;

  void SetTitre(const std::string& ATexte) override;
  void Afficher(bool AAttendre) override;
  bool EstModale() override { return false; }

protected:
  // Each kind sets its colour, pictogram and queueing; its constructor calls it.
  virtual void ConfigurerGenre();
  virtual void TraiterAffichage();
  virtual void DonnerFocusDefaut();
  void ApresCreation() override;
  std::int32_t HauteurEntete() const override;
  void MettreAJourAide() override;
  void paintEvent(QPaintEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  bool FEmpilable = false;
  TKVCustomPanelTitre* FPanneauTitre = nullptr;
};

class TKVInformation : public TKVCustomMessage
{
  KV_CLASSE(TKVInformation, TKVCustomMessage)
  TKVInformation(QObject* AOwner, QWidget* AContenu);
  // An error's look and title: the red band, the exclamation circle, "Erreur - " and the
  // product's name; queued as any information.
  void PresenterCommeErreur();

protected:
  void ConfigurerGenre() override;
};

class TKVConfirmation : public TKVCustomMessage
{
  KV_CLASSE(TKVConfirmation, TKVCustomMessage)
  TKVConfirmation(QObject* AOwner, TKVBDBoutons ABoutons, QWidget* AContenu);

protected:
  void ConfigurerGenre() override;
};

class TKVMrFiche : public TKVCustomMessage
{
  KV_CLASSE(TKVMrFiche, TKVCustomMessage)
  TKVMrFiche(QObject* AOwner, const std::string& ATitre, QWidget* AContenu);

protected:
  void ConfigurerGenre() override;
};

// The queue of boxes waiting to be shown, served when the program is idle.
class TPileMessagesEnAttente : public TServiceKovalinBase, public virtual IServiceKovalinEcheance
{
  KV_CLASSE(TPileMessagesEnAttente, TServiceKovalinBase)
  KV_INTERFACES(IServiceKovalin, IServiceKovalinEcheance)
  TPileMessagesEnAttente();
  ~TPileMessagesEnAttente() override;

  void Empiler(TKVCustomMessage* AMessage);
  TKVCustomMessage* Depiler();
  bool AMessagesEnAttente() const;
  bool MessageAffiche(TKVCustomMessage*& AMessage) const;
  void AfficherMessage(TKVCustomMessage* AMessage);
  void AfficherMessagesEnAttente();
  bool Executer() override;
  // Looked at every 100 ms while messages wait for the shown one to close; never otherwise.
  std::int64_t ProchaineEcheance() override;

private:
  std::deque<QPointer<TKVCustomMessage>> FFileAttente;
  std::vector<QPointer<TKVCustomMessage>> FMessagesAffiches;
};

class TSingletonPileMessagesEnAttente : public TClasseFinalisable
{
public:
  static TPileMessagesEnAttente* GetPile();
  static void Finaliser();
};
