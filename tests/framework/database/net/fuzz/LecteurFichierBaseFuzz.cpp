// libFuzzer target: random bytes read as a base file, through the header inspection,
// the skeleton walk and a whole read into a base that knows no netdonnee. Only our
// own exceptions may come out; a crash, another exception, a leak or a huge
// allocation is a fault.
#include <cstdint>
#include <vector>

#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/NetDatabaseFormatter.h"

namespace
{
// Whatever file or formatter it is asked about, this list hands back the one
// TNetDatabaseFormatterClasse instance, so the input can't steer the run towards another format.
class TListeFuzz : public TInterfacedObject, public virtual IListeNetFormatterClass
{
  KV_CLASSE(TListeFuzz, TInterfacedObject)
  KV_INTERFACES(IListeNetFormatterClass)
  TNetFormatterClass ClasseEcriture() override { return TNetDatabaseFormatterClasse::Instance(); }
  TNetFormatterClass ClassePourFichier(IFichierNetBase*) override { return TNetDatabaseFormatterClasse::Instance(); }
  TNetFormatterClass ClassePourFormateur(IFormatter*, const std::string&) override { return TNetDatabaseFormatterClasse::Instance(); }
  // Leaves its output references as the caller set them and answers InfosEnteteInvalide, so a
  // reader that asks the list gets no version, product or secret management from here.
  std::int32_t InfosFichier(TypeStrategieCertificatChiffrement, const std::string&, TNetFormatterClass&, TypeVersion&,
                            TypeProduitKovalin&, TRef<IGestionSecretChiffrementSymetrique>&) override
  {
    return InfosEnteteInvalide;
  }
  std::int32_t InfosFormateur(TypeStrategieCertificatChiffrement, IFormatter*, const std::string&, TNetFormatterClass&,
                              TypeVersion&, TypeProduitKovalin&, TRef<IGestionSecretChiffrementSymetrique>&) override
  {
    return InfosEnteteInvalide;
  }
  TRef<IInterface> Source() override { return {}; }
};

// The least a base can be for the file reader. Getters give fixed answers and setters drop their
// argument, except AppliquerVersion(), so nothing read from one input changes how the base answers
// later, apart from its version.
class TBaseFuzz : public TInterfacedObject, public virtual IBaseFichierNet
{
  KV_CLASSE(TBaseFuzz, TInterfacedObject)
  KV_INTERFACES(IBaseFichierNet, IInfosNetBase)
  bool EtatPresent(std::int32_t) override { return false; }
  void AjouterEtat(std::int32_t) override {}
  void RetirerEtat(std::int32_t) override {}
  std::uint8_t OptionsCreation() override { return 0; }
  bool FlagBaseClient0() override { return false; }
  TRef<IListeNetFormatterClass> ListeFormatterClass() override { return FListe; }
  TRef<IContexteSerialisation> ContexteSerialisation() override { return FContexte; }
  TypeModeOuvertureFichier ModeOuvertureFichier() override { return GOF_LectureSeule; }
  bool EstCopiePubliee() override { return false; }
  void DefinirProduitAttendu(TypeProduitKovalin) override {}
  void UtiliserTraducteurNoms(INetTranslateurNomNetDonnee*) override {}
  void FinLectureParametres() override {}
  TypeVersion VersionBase() override { return FVersion; }
  TypeVersion VersionProgramme() override { return {1, 0, 0, 0}; }
  bool AccepteCommandesSurConversion() override { return true; }
  void ExecuterCommande(TCommandeModification*) override {}
  void InfosEcrivain(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypePaysDistribution&, TypeVersion&) override {}
  std::string IdentifiantBase() override { return {}; }
  void DefinirIdentifiantBase(const std::string&) override {}
  std::uint32_t FlagsBase() override { return 0; }
  void DefinirFlagsBase(std::uint32_t) override {}
  void DefinirProduitEcrivain(TypeProduitKovalin) override {}
  void DefinirPaysDistribution(TypePaysDistribution) override {}
  TRef<IGestionSecretChiffrementSymetrique> GestionSecret() override { return {}; }
  void DefinirGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  // The one setter that keeps its value: the version stored here is what VersionBase() returns
  // from then on.
  void AppliquerVersion(const TypeVersion& AVersion, bool) override { FVersion = AVersion; }
  void ApresEnteteLu() override {}
  void VerifierEcritureBaseClient() override {}
  // Null for whatever name the input holds, so the reader has to cope with an unknown name each
  // time it asks.
  TCustomNetDonnee* NetDonneeParNom(const std::string&) override { return nullptr; }

private:
  TRef<IListeNetFormatterClass> FListe = NouveauRef<TListeFuzz>();
  TRef<IContexteSerialisation> FContexte = NouveauRef<TContexteSerialisation>();
  TypeVersion FVersion;
};
}  // namespace

KV_CLASSE_IMPL(TListeFuzz)
KV_CLASSE_IMPL(TBaseFuzz)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ATaille)
{
  // A view on libFuzzer's buffer, not a copy. Both passes below read it through a stream of their
  // own, so the second starts again at the first byte.
  const std::span<const std::uint8_t> octets(AData, ATaille);
  {
    // The order of these locals matters: the formatters work on the stream through plain pointers,
    // and reverse destruction ends them before it.
    TBytesStream flux(octets);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TPossede<TNetFormatter> n(TNetDatabaseFormatterClasse::Instance()->CreerSurFormateur(f.get(), {}));
    // Unchecked cast: it holds as long as TNetDatabaseFormatterClasse creates
    // TNetDatabaseFormatter objects.
    auto* lecteur = static_cast<TNetDatabaseFormatter*>(n.get());
    TypeVersion version;
    TRef<IGestionSecretChiffrementSymetrique> gestion;
    // Stands outside the try, so an exception leaving the header inspection, even one of ours,
    // ends the run as a finding. Its return value is not looked at: the skeleton walk also runs on
    // a refused header.
    lecteur->LireInfosEnteteFormateur(SCC_CertificatActuel, version, gestion);
    try
    {
      // The skeleton is owned here and freed at once, whether the walk stops early or reaches the
      // end.
      std::unique_ptr<TSqueletteNetFichier> s(lecteur->ConstruireSquelette(nullptr));
    }
    catch (const Exception&)
    {
    }
  }
  // Declared before the file, which gets it as a plain interface pointer, so that it is released
  // after it.
  auto base = NouveauRef<TBaseFuzz>();
  auto fichier = NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(base.get()), ".kvb");
  fichier->SetFichierReseau(Nouveau<TFichierReseau>(new TBytesStream(octets), true));
  TRef<IResultat> r;
  try
  {
    fichier->Lire(r, SCC_CertificatActuel, nullptr, nullptr);
  }
  catch (const Exception&)
  {
  }
  // libFuzzer takes 0 as an input that was processed, so refused bytes may still join the corpus
  // when they reach new code.
  return 0;
}
