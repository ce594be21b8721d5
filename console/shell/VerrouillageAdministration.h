// The generic machinery of the administration lock: the inactivity watcher (an event
// filter on the application counts key and mouse input, a timer fires after the delay),
// the delay kept in the console's settings, the abstract lock with its button, delay
// menu and notifications, and the deferred treatment that locks everything once no form
// or input is left open. What "locked" means is the concrete lock's. GUI thread only.
//
// Settings, under the root of the console's own file:
//   <ControleurActiviteUtilisateur VERSION="1"><Delai>300</Delai></ControleurActiviteUtilisateur>
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QPoint>
#include <QPointer>

#include "console/shell/FermetureFenetres.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class IPersistanceParametresApplicatif;
class QObject;
class QTimer;
class TKVMenuItem;
class TKVPopupMenu;

inline constexpr std::int32_t cDelaiVerrouillageParDefaut = 180;

KV_RESOURCESTRING(VerrouillageAdministration_RS_Verrouiller, "Verrouiller l'accès à l'application.")
KV_RESOURCESTRING(VerrouillageAdministration_RS_Deverrouiller, "Déverrouiller l'accès à l'application.")
KV_RESOURCESTRING(VerrouillageAdministration_RS_ParametrerDelai,
                  "Clic droit pour paramétrer le délais de verrouillage automatique.")
// The delay menu's heading, and its name for assistive technologies.
KV_RESOURCESTRING(VerrouillageAdministration_RS_TitreMenuDelais, "Verrouillage automatique après")
KV_RESOURCESTRING(VerrouillageAdministration_RS_NomMenuDelais, "Délai de verrouillage automatique")

// What the watcher asks of the world, replaceable by tests.
struct TypeEnvironnementActivite
{
  // Now, as a date-time; empty: the system's.
  std::function<TDateTime()> Maintenant;
  // The console is the active application (mouse moves count only then); empty: Qt's state.
  std::function<bool()> ApplicationActive;
};

class TControleurActiviteUtilisateur : public TObjetInterfacable, public virtual IControleurActiviteUtilisateur
{
  KV_CLASSE(TControleurActiviteUtilisateur, TObjetInterfacable)
  KV_INTERFACES(IControleurActiviteUtilisateur)
  // APersistance may be absent (nothing read or written). ADelaiInitial 0: 180 s; a delay
  // in the settings replaces it. The watcher does not start by itself.
  TControleurActiviteUtilisateur(IPersistanceParametresApplicatif* APersistance, std::int32_t ADelaiInitial,
                                 TypeEnvironnementActivite AEnvironnement = {});
  ~TControleurActiviteUtilisateur() override;

  // IControleurActiviteUtilisateur
  void Arreter() override;
  void Demarrer() override;
  void SetDelai(std::int32_t ADelai) override;
  bool EstActif() override;
  std::int32_t GetDelai() override { return FDelai; }
  void AffecterDelaiParDefaut() override { FDelai = cDelaiVerrouillageParDefaut; }
  TDateTime GetEcheance() override { return FEcheance; }

  // The input filter's rule: true when the event counted as activity (the countdown
  // then restarted).
  bool FiltrerEvenement(QObject* ACible, QEvent* AEvenement);
  // The timer's expiry, as it fires (tests run it without waiting).
  void TEST_Expirer() { SurExpiration(); }
  // The timer's interval in milliseconds.
  std::int32_t IntervalleMinuterie() const;

protected:
  // The countdown ran out.
  virtual void SurInactivite() = 0;

private:
  class TFiltre;
  TDateTime Maintenant() const;
  void RelancerDecompte();
  void SurExpiration();
  void ChargerDelai();
  void SauverDelai();

  TRef<IPersistanceParametresApplicatif> FPersistance;
  std::int32_t FDelai = 0;
  TDateTime FEcheance = 0;
  QPoint FDerniereSouris{-1, -1};
  bool FSourisConnue = false;
  TypeEnvironnementActivite FEnvironnement;
  std::unique_ptr<QTimer> FMinuterie;
  std::unique_ptr<TFiltre> FFiltre;
};

class TCustomVerrouillageAdmin;

// The watcher of the console: its expiry posts the lock of everything.
class TControleurActiviteUtilisateurVerrouillageIU : public TControleurActiviteUtilisateur
{
  KV_CLASSE(TControleurActiviteUtilisateurVerrouillageIU, TControleurActiviteUtilisateur)
  // AVerrouillage creates and outlives it.
  TControleurActiviteUtilisateurVerrouillageIU(IPersistanceParametresApplicatif* APersistance, std::int32_t ADelaiInitial,
                                               TCustomVerrouillageAdmin* AVerrouillage, TypeEnvironnementActivite AEnvironnement = {});

protected:
  void SurInactivite() override;

private:
  TCustomVerrouillageAdmin* FVerrouillage;
};

class TCustomVerrouillageAdmin : public TObjetInterfacable, public virtual IVerrouillageAdministrationAuthentification
{
  KV_CLASSE(TCustomVerrouillageAdmin, TObjetInterfacable)
  KV_INTERFACES(IVerrouillageAdministrationAuthentification)
  // Without a watcher one is made over APersistance (180 s, then the stored delay).
  TCustomVerrouillageAdmin(IPersistanceParametresApplicatif* APersistance, IControleurActiviteUtilisateur* AControleur = nullptr,
                           TypeEnvironnementActivite AEnvironnement = {});
  ~TCustomVerrouillageAdmin() override;

  // IVerrouillageAdministrationAuthentification
  bool EstVerrouille() override = 0;
  void SetVerrouille(bool AVerrou) override;
  void VerrouillerTout() override;
  void AppliquerEtat(bool AVerrou) override;
  std::int32_t GetDelaiVerrouillage() override;
  void SetDelaiVerrouillage(std::int32_t ADelai) override;
  void ActiverControleActivite(bool AActiver) override;
  TDateTime GetEcheanceVerrouillage() override;
  void InitialiserBouton(TKVFlatBoutonImage* ABouton) override;
  void ActualiserBouton(TKVFlatBoutonImage* ABouton) override;
  TNotificationsChangementVerrouillageIU& GetNotificationsChangement() override { return FNotifications; }

  IControleurActiviteUtilisateur* Controleur() const { return FControleur.get(); }
  // The delay menu, made on first use (nullptr before).
  TKVPopupMenu* MenuDelais() const { return FMenuDelais; }
  // The right click on the button: the delay menu under it, unless locked.
  void SurBoutonEnfonce(TKVFlatBoutonImage* ABouton, Qt::MouseButton ABoutonSouris);
  // The delay menu under the button, unless locked or already open (the context-menu key
  // and Shift+F10 on the focused button, the right click).
  void OuvrirMenuDelais(TKVFlatBoutonImage* ABouton);

protected:
  virtual void AppliquerVerrouillage(bool AVerrou, bool ATous) = 0;
  virtual bool EstToutVerrouille() = 0;

private:
  class TFiltreBouton;
  TKVPopupMenu* CreerMenuDelais();
  void ConstruireMenuDelais();
  void SurClicDelai(TKVMenuItem* AItem);

  TRef<IControleurActiviteUtilisateur> FControleur;
  // Parentless, ours.
  TKVPopupMenu* FMenuDelais = nullptr;
  bool FMenuDelaisOuvert = false;
  TNotificationsChangementVerrouillageIU FNotifications;
  std::unique_ptr<TFiltreBouton> FFiltreBouton;
};

// Locks everything once no input or form is left open and no blocking wait runs.
class TTraitementVerrouillageDiffere : public TTraitementDiffereApresSortieSaisieEtFermetureFiches
{
  KV_CLASSE(TTraitementVerrouillageDiffere, TTraitementDiffereApresSortieSaisieEtFermetureFiches)
  explicit TTraitementVerrouillageDiffere(IVerrouillageAdministrationAuthentification* AVerrouillage);

  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;

private:
  TRef<IVerrouillageAdministrationAuthentification> FVerrouillage;
};
