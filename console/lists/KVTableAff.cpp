/*
 * Passes a display table's rules to its companion and lets the companion call back the table's
 * base rules. The table asks FCompagnon when one is attached and otherwise uses its base rule or a
 * neutral answer. In the other direction the companion reaches the table through FXi, which
 * InitialiserChamps sets along with the fields that LireDeploiement, LireRef and EcrireRef need.
 * Until then those methods give false or 0, or write nothing.
 */
#include "console/lists/KVTableAff.h"

#include "framework/database/InfosChamps.h"

// Must call the Base form: EstToutDeploye would come straight back to this companion and recurse
// without end. ToutDeployer below follows the same rule.
bool TTableAff_::EstToutDeployeNonType() { return FXi && FXi->EstToutDeployeBase(); }

bool TTableAff_::ToutDeployer(bool AValeur) { return FXi && FXi->ToutDeployerBase(AValeur); }

void TTableAff_::InitialiserChamps(const std::string& AChampDeploiement, const std::vector<std::string>& AChampsRef,
                                   const std::string& AChampParente, const std::string& AChampVisibilite,
                                   TXiTableAffListeSelec_* AXi)
{
  // Reset here because the last line assigns it only when exactly one name is given; the other
  // three fields are overwritten on each call.
  FChampRef = nullptr;
  FXi = AXi;
  TInfosChamps* infos = FXi ? FXi->GetInfosChamps() : nullptr;
  auto champ = [infos](const std::string& ANom, PTypeInfo AType) -> TInfoChamp* {
    if (!infos || ANom.empty()) return nullptr;
    TInfoChamp* c = infos->GetInfoChamp(ANom);
    // A null AType accepts a field of any type; otherwise a type mismatch counts as a missing
    // field.
    return c && (!AType || c->TypeInfo() == AType) ? c : nullptr;
  };
  FChampDeploiement = champ(AChampDeploiement, TypeInfo<bool>());
  FChampVisible = champ(AChampVisibilite, TypeInfo<bool>());
  FChampParent = champ(AChampParente, TypeInfo<std::uint32_t>());
  if (AChampsRef.size() == 1) FChampRef = champ(AChampsRef.front(), nullptr);
}

std::vector<std::uint32_t> TTableAff_::GetListeFils(std::uint32_t ANumeroPere, bool AFilsDirects)
{
  return FXi ? FXi->GetListeFils(ANumeroPere, AFilsDirects, false) : std::vector<std::uint32_t>{};
}

bool TTableAff_::LireDeploiement(const void* AContenu) const
{
  return FChampDeploiement && FChampDeploiement->GetBoolean(AContenu);
}

std::uint32_t TTableAff_::LireRef(const void* AContenu) const
{
  return FChampRef ? FChampRef->GetCardinal(AContenu) : 0;
}

void TTableAff_::EcrireRef(void* AContenu, std::uint32_t AValeur) const
{
  if (FChampRef) FChampRef->SetCardinal(AContenu, AValeur);
}

bool TTableAff_::DeployerNumero(std::uint32_t ANumero, bool AValeur)
{
  // Deployer demands these two outputs; the selection they may carry is dropped.
  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  return FXi && FXi->Deployer(ANumero, AValeur, fournie, lignes);
}

// ---------------------------------------------------------------------------
// Before a companion is attached the table keeps the base rules.

bool TXiTableAffListeSelec_::CalculerVisibilite(std::uint32_t ANumero)
{
  return FCompagnon ? FCompagnon->CalculerVisibilite(ANumero) : CalculerVisibiliteBase(ANumero);
}

bool TXiTableAffListeSelec_::CalculerVisibiliteArticle(std::uint32_t, const void* AContenu)
{
  // Without a companion each article passes.
  return !FCompagnon || FCompagnon->CalculerVisibiliteArticleNonType(AContenu);
}

std::int32_t TXiTableAffListeSelec_::ComparerPourTri(const void* AContenu1, const void* AContenu2)
{
  return FCompagnon ? FCompagnon->ComparerPourTriNonType(AContenu1, AContenu2) : 0;
}

bool TXiTableAffListeSelec_::EstDeployable(std::uint32_t ANumero, const void* AContenu)
{
  return FCompagnon ? FCompagnon->EstDeployableNonType(ANumero, AContenu) : EstDeployableBase(ANumero, AContenu);
}

void TXiTableAffListeSelec_::SurDeploiementArticle(std::uint32_t ANumero, const void* AContenu, bool ADeployer)
{
  if (FCompagnon) FCompagnon->SurDeploiementArticleNonType(ANumero, AContenu, ADeployer);
}

bool TXiTableAffListeSelec_::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  // Reset first, so that a false answer without a companion leaves a default record and not the
  // caller's old values.
  AInfo = TypeInfoCumul();
  return FCompagnon && FCompagnon->GetInfosCumul(ANumero, AInfo);
}

bool TXiTableAffListeSelec_::ToutDeployer(bool ADeployer, bool& ASelectionFournie, std::vector<std::uint32_t>& ALignesSelection)
{
  ALignesSelection.clear();
  // No selection is handed back, whichever branch runs.
  ASelectionFournie = false;
  return FCompagnon ? FCompagnon->ToutDeployer(ADeployer) : ToutDeployerBase(ADeployer);
}

bool TXiTableAffListeSelec_::EstToutDeploye()
{
  return FCompagnon ? FCompagnon->EstToutDeployeNonType() : EstToutDeployeBase();
}

void TXiTableAffListeSelec_::Vider()
{
  TXiTableAffListe_::Vider();
  FVidee = true;
}

void TXiTableAffListeSelec_::AttacherTableAff(TTableAff_* ACompagnon)
{
  DefinirSansRepliCumul(true);
  FCompagnon = ACompagnon;
}

bool TXiTableAffListeSelec_::ToutDeployerBase(bool AValeur)
{
  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  // The qualified name picks the ancestor's three-argument form, hidden here by the one-argument
  // method.
  return TXiTableAffListe_::ToutDeployerBase(AValeur, fournie, lignes);
}
