/*
 * Carries the options of a verification and finds earlier reports by name. The constructor moves
 * the report list in and indexes it in FParNom, and GetRapport then searches that map. The
 * pointers are only borrowed, so the reports must outlive the options object.
 */
#include "framework/database/OptionsVerification.h"

KV_CLASSE_IMPL_COMPLET(TRapportVerification, &KvCreerObjet<TRapportVerification>, nullptr)
KV_CLASSE_IMPL(TImplOptionsVerification)
KV_DECLARER_META_INFO(TRapportVerification)

void TRapportVerification::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FNom);
}

void TRapportVerification::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  FNom = AFormateur->ReadString();
}

TImplOptionsVerification::TImplOptionsVerification(std::uint8_t AOptions, TTableauRapportsVerification ARapports)
    : TObjetInterfacable(true), FOptions(AOptions)
{
  if (ARapports.empty()) return;
  FRapports = std::move(ARapports);
  // Options 3 given with one report become 19, and this bit is what lets GetRapport search.
  FOptions |= OPTION_VERIFICATION_AVEC_RAPPORTS;
  // Each report must be non-null, and a name used twice makes the construction fail.
  for (TRapportVerification* r : FRapports)
    if (!FParNom.emplace(r->Nom(), r).second) throw EListError(OptionsVerification_RS_RapportEnDouble_S, {r->Nom()});
}

TRapportVerification* TImplOptionsVerification::GetRapport(const std::string& ANom)
{
  if (!(FOptions & OPTION_VERIFICATION_AVEC_RAPPORTS)) return nullptr;
  auto it = FParNom.find(ANom);
  if (it == FParNom.end()) throw EListError(OptionsVerification_RS_RapportInconnu_S, {ANom});
  return it->second;
}

TRef<IOptionsVerification> CreerOptionsVerification(std::uint8_t AOptions, TTableauRapportsVerification ARapports)
{
  return NouveauRef<TImplOptionsVerification>(AOptions, std::move(ARapports));
}
