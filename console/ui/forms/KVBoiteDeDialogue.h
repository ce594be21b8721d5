// Dialog boxes built in code around one content control, with a row of standard
// buttons at the bottom right: the dialog sizes itself from its content, closes when a
// button is pressed and tells which one closed it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QPointer>

#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/TypeInfo.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(Vcl_Consts_SYesButton, "&Oui")
KV_RESOURCESTRING(ChainesStd_RS_OuiTous, "Oui pour tous")
KV_RESOURCESTRING(Vcl_Consts_SNoButton, "&Non")
KV_RESOURCESTRING(ChainesStd_RS_NonTous, "Non pour tous")
KV_RESOURCESTRING(ChainesStd_RS_Annuler, "&Annuler")
KV_RESOURCESTRING(ChainesStd_RS_Valider, "&Valider")
KV_RESOURCESTRING(ChainesStd_RS_Reessayer, "&Réessayer")
KV_RESOURCESTRING(ChainesStd_RS_VoirDonnees, "Voir les données concernées")
KV_RESOURCESTRING(ChainesStd_RS_ExtraireDonnees, "Extraire les données concernées")
KV_RESOURCESTRING(Vcl_Consts_SCloseButton, "&Fermer")
KV_RESOURCESTRING(ChainesStd_RS_Creer, "&Créer")
KV_RESOURCESTRING(ChainesStd_RS_Interrompre, "&Interrompre")
KV_RESOURCESTRING(ChainesStd_RS_Exporter, "&Exporter")
KV_RESOURCESTRING(ChainesStd_RS_RappErr, "&Envoyer le rapport")
KV_RESOURCESTRING(ChainesStd_RS_ConfirmerSuppression, "&Confirmer la suppression")

KV_ENUM(TKVBDBouton, std::uint8_t, KVBAucun, KVBYes, KVBYesToAll, KVBNo, KVBNoToAll, KVBCancel, KVBOK, KVBRetry,
        KVBVoirDonnees, KVBExtraireDonnees, KVBFermer, KVBCreer, KVBInterrompre, KVBExporter, KVBRappErr,
        KVBSuppression, KVBInfo)
using TKVBDBoutons = TEnsemble<TKVBDBouton>;
inline constexpr std::size_t NOMBRE_KVBD_BOUTONS = 17;

class TPanneauBoutonsDialogue;

class TKVCustomBoiteDeDialogue : public TKVSkinForm
{
  KV_CLASSE(TKVCustomBoiteDeDialogue, TKVSkinForm)
  // AContenu is not owned: the caller takes it back (its parent and alignment) afterwards.
  TKVCustomBoiteDeDialogue(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption, QWidget* AContenu);
  ~TKVCustomBoiteDeDialogue() override;

  static TModalResult ModalResultBouton(TKVBDBouton ABouton);
  // The dialog that encloses the control (from its parent upward), nullptr when none.
  static TKVCustomBoiteDeDialogue* BoiteDeDialogueDe(QWidget* AControle);

  QWidget* Contenu() const { return FContenu; }
  TKVBDBoutons Boutons() const { return FBoutons; }
  void SetBoutons(TKVBDBoutons ABoutons);
  QWidget* PanneauBoutons() const;
  TKVButton* Bouton(TKVBDBouton ABouton) const { return FInfos[static_cast<std::size_t>(ABouton)].Bouton; }
  TKVBDBouton BoutonFermeture() const { return FBoutonFermeture; }
  TSize TailleContenu() const { return FTailleContenu; }
  std::int32_t LargeurCadre() const { return FLargeurCadre; }
  const TMargins& MargesContenu() const { return FMargesContenu; }

  void SetTailleContenu(std::int32_t ALargeur, std::int32_t AHauteur);
  void Ajuster(bool AvecMinimum);
  void SetEvenementBouton(TKVBDBouton ABouton, TNotifyEvent AEvenement);
  void SetBoutonActif(TKVBDBouton ABouton, bool AActif);
  void DonnerFocusBouton(TKVBDBouton ABouton);
  // The button that has the focus when the box shows, and that Enter presses: the safe
  // answer of a question that destroys or stops something.
  void SetBoutonParDefaut(TKVBDBouton ABouton) { FBoutonParDefaut = ABouton; }
  std::int32_t HauteurPanneauBoutons() const;

  virtual void SetTitre(const std::string& ATexte);
  // Shows the dialog modally (AAttendre matters to the message boxes).
  virtual void Afficher(bool AAttendre);
  TModalResult ShowModal() override;
  // Scale change by M / D.
  void ChangerEchelle(std::int32_t AM, std::int32_t AD);

protected:
  // Called at the end of the construction, before the buttons.
  virtual void ApresCreation() {}
  virtual std::int32_t HauteurEntete() const { return 0; }
  virtual void MettreAJourAide() {}
  void ApresInitialisation() override;
  void AvantAffichage() override;
  void DoShow() override;

  // Lets the message boxes finish their construction before the buttons are made.
  void Construire(TKVBDBoutons ABoutons, const std::string& ACaption);
  void SetLargeurCadre(std::int32_t AValeur) { FLargeurCadre = AValeur; }
  // The dialog frees its content with itself: for a dialog that frees itself, whose
  // caller gets nothing back.
  void GarderContenu() { FContenuGarde = true; }

private:
  struct TInfoBouton
  {
    TKVButton* Bouton = nullptr;
    std::int32_t Largeur = 0;
    TNotifyEvent Evenement;
    bool Actif = true;
    std::string Caption;
  };
  void CreerBoutons();
  std::int32_t PlacerBoutons();
  void CalculerLargeurMinimale();
  void LibererBoutons();
  void GestionBouton(TKVButton* ASender);
  void GestionEchap(QObject* ASender, int& AKey, Qt::KeyboardModifiers AShift);

  // The caller's: may be freed before the dialog.
  QPointer<QWidget> FContenu;
  bool FContenuGarde = false;
  TKVBDBoutons FBoutons;
  TPanneauBoutonsDialogue* FPanneauBoutons = nullptr;
  std::array<TInfoBouton, NOMBRE_KVBD_BOUTONS> FInfos;
  TKVBDBouton FBoutonFermeture = KVBAucun;
  TKVBDBouton FBoutonParDefaut = KVBAucun;
  TSize FTailleContenu{};
  bool FAutoTaille = true;
  std::int32_t FLargeurCadre = 3;
  TMargins FMargesContenu;
};

class TKVBoiteDeDialogueGenerale : public TKVCustomBoiteDeDialogue
{
  KV_CLASSE(TKVBoiteDeDialogueGenerale, TKVCustomBoiteDeDialogue)
  TKVBoiteDeDialogueGenerale(QObject* AOwner, TKVBDBoutons ABoutons, const std::string& ACaption, QWidget* AContenu);

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
};
