// The console's progress factory: wait windows driven by key, created at once or only
// when first shown (deferred: the other windows are disabled from the request on), unless
// the factory leaves the other windows alone. A relay's pending call and the progress a
// relay reports are shown that way, and only that way: the screens whose part is pending
// are busy on themselves (TOccupationEcran), the wait window disables nothing and never
// takes the focus from the window the user types in.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QPointer>

#include "console/ui/forms/KVMerePatience.h"

struct TypeInfoCreationDiffereeMerePatience
{
  QPointer<QWidget> ProprietaireInit;
  bool HandleProprietaireInit = false;  // the form in front had a window then
  TRef<IDesactivateurFenetres> DesactivateurFenetres;
  TKVPatienceOptions Options;
  std::string Caption, ChangeTitre, TexteInfo;
  std::int32_t ValeurMin = 0, ValeurMax = 0, Valeur = 0;
  bool ChangeTitreModifie = false, TexteInfoModifie = false, ValeurMinModifiee = false, ValeurMaxModifiee = false,
       ValeurModifiee = false;
};

class TFabriqueMerePatience : public TObjetInterfacable,
                              public virtual IFabriqueMerePatience,
                              public virtual IFabriqueProgressionAsyncLocale
{
  KV_CLASSE(TFabriqueMerePatience, TObjetInterfacable)
  KV_INTERFACES(IFabriqueMerePatience, IFabriqueProgressionAsync, IFabriqueProgressionAsyncLocale)
  explicit TFabriqueMerePatience(bool ADifferee, bool ADesactiverFenetres = true);
  ~TFabriqueMerePatience() override;

  bool Differee() const { return FDifferee; }
  // The window of a key, nullptr when none (yet).
  TKVMerePatience* Fenetre(const TGUID& AIdentifiant) const;
  bool CreationDifferee(const TGUID& AIdentifiant) const;

  void Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption) override;
  void Liberer(const TGUID& AIdentifiant) override;
  void Afficher(const TGUID& AIdentifiant) override;
  void Masquer(const TGUID& AIdentifiant) override;
  void SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte) override;
  void SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte) override;
  void SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur) override;
  void SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin) override;
  void SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax) override;
  void SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions) override;
  bool Interruption(const TGUID& AIdentifiant) override;
  void NettoyerInterruption(const TGUID& AIdentifiant) override;
  TRectEcran GetScreenRect(const TGUID& AIdentifiant) override;
  void Oublier(const TGUID& AIdentifiant) override;

private:
  TKVMerePatience* Creer(QWidget* AProprietaire, IDesactivateurFenetres* ADesactivateur, const TGUID& AIdentifiant,
                         const std::string& ACaption, TKVPatienceOptions AOptions);
  TypeInfoCreationDiffereeMerePatience* Differe(const TGUID& AIdentifiant);

  bool FDifferee;
  bool FDesactiverFenetres;
  std::map<std::string, QPointer<TKVMerePatience>> FFenetres;
  std::map<std::string, TypeInfoCreationDiffereeMerePatience> FCreationsDifferees;
};

TRef<IFabriqueProgression> CreerFabriqueMerePatience(bool ADifferee, bool ADesactiverFenetres = true);
// A wait window created at once, shown by the progress's Afficher, freed with it.
TRef<IProgression> AfficherPatience(TKVPatienceOptions AOptions, const std::string& ACaption);
