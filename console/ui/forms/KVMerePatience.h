// The wait window: a small borderless window with the product logo, a title, an optional
// secondary text, a progress bar or an endless gauge, "Veuillez patienter." and, when
// the work can be stopped, "&Interrompre". Driven by its factory through a key.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/panels/DesactivateurFenetres.h"
#include "console/ui/forms/I_Progressable.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/Guid.h"
#include "framework/core/Progression.h"

KV_RESOURCESTRING(KVMerePatience_RS_KVPatienceTraitementEnCours, "Traitement en cours...")
KV_RESOURCESTRING(KVMerePatience_RS_KVPatienceVeuillezPatienter, "Veuillez patienter.")

class QLabel;
class TKVButton;
class TKVGaugeInfinie;
class TKVProgressBar;
class TKVCustomSkinPanel;

class IFabriqueMerePatience : public virtual IInterface
{
public:
  KV_INTERFACE("{5EFEF9F8-0B04-4E2B-94AD-B0E97A4BE0F4}")
  // The window of that key is going away.
  virtual void Oublier(const TGUID& AIdentifiant) = 0;

protected:
  ~IFabriqueMerePatience() = default;
};

class TKVMerePatience : public TKVSkinForm, public virtual IProgressable, public virtual IRequeteFenetreDesactivable
{
  KV_CLASSE(TKVMerePatience, TKVSkinForm)
  KV_INTERFACES(IProgressable, IRequeteFenetreDesactivable)
  // Without a disabler the window makes its own and disables the others when shown.
  TKVMerePatience(QObject* AOwner, IDesactivateurFenetres* ADesactivateur, IFabriqueMerePatience* AFabrique,
                  const TGUID& AIdentifiant, const std::string& ACaption, TKVPatienceOptions AOptions);
  ~TKVMerePatience() override;

  // The window's description: its controls.
  static void Decrire(TKVCustomForm* AForme);

  void Demarrer();
  void Masquer();
  // Looks at the pending events first, so that a click on "&Interrompre" is seen; not
  // within another window (the wait of a relay's call, checked from the loop itself).
  bool Interruption();
  // Shown inside AHote, over its content, rather than as a window of its own: it then
  // never takes the focus, and moves with its host.
  void Incruster(QWidget* AHote);
  void NettoyerInterruption() { FInterrompu = false; }
  void SetChangeTitre(const std::string& ATexte);
  void SetTexteInfo(const std::string& ATexte);
  void SetOptions(TKVPatienceOptions AOptions);
  TKVPatienceOptions Options() const { return FOptions; }
  void SetValeurMin(std::int32_t AValeur);
  void SetValeurMax(std::int32_t AValeur);
  void Incrementer(std::int32_t APas);
  std::int32_t ValeurMin() const { return FValeurMin; }
  std::int32_t ValeurMax() const { return FValeurMax; }
  const std::string& Titre() const { return FTitre; }

  // IProgressable
  void Initialiser(std::int32_t AMaximum) override;
  void Avancer(std::int32_t APas, std::int32_t AAjoutMaximum) override;
  void SetTitre(const std::string& ATexte) override;
  std::int32_t GetValeur() override { return FValeur; }
  void SetValeur(std::int32_t AValeur) override;
  void SetSablier(bool AValeur) override;
  // IRequeteFenetreDesactivable
  bool RefuseDesactivation() override { return true; }
  bool EstModale() override { return false; }

  QLabel* Image() const { return FImage; }
  TKVCustomSkinPanel* PanneauControles() const { return PanelCtrls; }
  QLabel* LabelTitre() const { return FLabelTitre; }
  QLabel* LabelTexteSecondaire() const { return FLabelTexteSecondaire; }
  QLabel* LabelPatientez() const { return FLabelPatientez; }
  TKVProgressBar* ProgressBar() const { return FProgressBar; }
  TKVGaugeInfinie* JaugeInfinie() const { return FJaugeInfinie; }
  TKVButton* BoutonInterrompre() const { return FBoutonInterrompre; }

protected:
  void DoCreate() override;
  void DoShow() override;
  void DoHide() override;
  void PlacerParRapportAuProprietaire() override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  void MettreEnPage();
  void MettreAJourBarre();
  void MettreAJourEtTraiter();

  QLabel* FImage = nullptr;
  TKVCustomSkinPanel* PanelCtrls = nullptr;
  QLabel* FLabelTitre = nullptr;
  QLabel* FLabelTexteSecondaire = nullptr;
  QLabel* FLabelPatientez = nullptr;
  TKVProgressBar* FProgressBar = nullptr;
  TKVGaugeInfinie* FJaugeInfinie = nullptr;
  TKVButton* FBoutonInterrompre = nullptr;

  TRef<IDesactivateurFenetres> FDesactivateur;
  bool FDesactiverALAffichage = false;
  TRef<IFabriqueMerePatience> FFabrique;
  TGUID FIdentifiant;
  TKVPatienceOptions FOptions;
  std::string FTitre;
  bool FInterrompu = false;
  std::int32_t FValeurMin = 0, FValeurMax = 100, FValeur = 0;
};
