/*
 * Keeps the table of data servers in memory and converts its rows to and from the stored or
 * streamed layouts, old and current. An instantiator picks a codec by the version of the base; the
 * codec copies each record into a row, while run state travels apart in a block that is read
 * through and checked before it is applied. Profiles from bases older than version 4 take another
 * path: each is turned into a data server and then abandoned as a record. In single-server mode
 * the table also holds one protected row number, which is saved and restored with its
 * transactions.
 */
#include "relay/users/ServeursDonnees.h"

#include <charconv>
#include <typeindex>

#include "framework/core/Guid.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/NetBase.h"

KV_CLASSE_IMPL(TRequetesVisuServeurDonnees)

namespace
{
// Extends the base table's saved state with the protected number, so that one snapshot covers
// both. CreerEtat must build exactly this type, because CopierEtat casts to it unchecked.
struct TEtatXiServeurDonnees : TEtatXiCS
{
  std::uint32_t NumeroMonoServeur = 0;
};

TBlocEtatsServeurs::TEtat EtatDe(const TypeServeurDonnees& AServeur) { return {static_cast<std::uint8_t>(AServeur.Etat), AServeur.UtilisePar}; }
}  // namespace

// The whole text must be a number: "8080" gives 8080, while an empty text, "80a" or " 80" gives 0.
// A value beyond 16 bits wraps instead of being refused: "70000" gives 70000 - 65536 = 4464, and
// "-1" gives 65535.
std::uint16_t PortStockeDepuisTexte(const std::string& ATexte)
{
  std::int64_t v = 0;
  const char* fin = ATexte.data() + ATexte.size();
  const char* debut = ATexte.data();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
  if (debut != fin && *debut == '+') ++debut;
  auto [p, ec] = std::from_chars(debut, fin, v);
  // A 32-bit decimal integer, kept in its low 16 bits.
  if (ec != std::errc() || p != fin || debut == fin || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF);
}

// Copies field by field; just the three ports change type, and a port text that is no integer
// becomes 0 without any error.
BaseUtilisateurs::TypeParametresPublication BaseUtilisateurs::TypeParametresPublicationV1::EnParametresPublication() const
{
  TypeParametresPublication r;
  r.AdresseIPEcoute = AdresseIPEcoute;
  r.PortTcpEcoute = PortStockeDepuisTexte(PortTcpEcoute);
  r.AdresseIPEcouteAdmin = AdresseIPEcouteAdmin;
  r.PortTcpAdmin = PortStockeDepuisTexte(PortTcpAdmin);
  r.Chiffre = Chiffre;
  r.Racine = Racine;
  r.AdressesIPLocale = AdressesIPLocale;
  r.NomMachineLocal = NomMachineLocal;
  r.AdressePublique = AdressePublique;
  r.PortTcpPublic = PortStockeDepuisTexte(PortTcpPublic);
  r.DateDerniereUtilisation = DateDerniereUtilisation;
  return r;
}

// ---------------------------------------------------------------------------

TXiServeurDonnees_Base::TXiServeurDonnees_Base()
    : FIndexGUID(&CreerIndex(true, {"GUID"}, 0)), FIndexNomSysteme(&CreerIndex(true, {"NomSysteme"}, 0))
{
  // An empty published name is not indexed: any number of rows may have none.
  auto c = TComparateurChamps::CreerDepuisChamps({"NomPublie"}, 0, GetInfosChamps());
  // The virtual call is resolved when the index asks for the mode, so the derived table decides.
  // It must not run while this constructor does, since the method is still pure at that point.
  TProcModeIndex_ mode = [this](const void* A) { return ModeIndexNomPublie(*static_cast<const TypeServeurDonnees*>(A)); };
  FIndexNomPublie = &static_cast<TIndexComparaison<TypeServeurDonnees>&>(TIndexComparaison_::Installer(
      new TIndexComparaison<TypeServeurDonnees>(*this, {}, std::move(c), std::move(mode))));
}

// Raises when the row does not exist; use LireServeurDonnees where a missing row is an expected
// case.
TypeServeurDonnees TXiServeurDonnees_Base::ServeurDonnees(std::uint32_t ANumero) const
{
  TypeServeurDonnees r;
  if (!Lire(ANumero, r)) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

bool TXiServeurDonnees::AutoriseNumero2(std::uint32_t ANumero)
{
  // 0 means that no number is protected, and the inherited check then decides alone.
  return TXiServeurDonnees_Base::AutoriseNumero2(ANumero) && (FNumeroMonoServeur == 0 || ANumero != FNumeroMonoServeur);
}

void TXiServeurDonnees::Vider()
{
  TXiServeurDonnees_Base::Vider();
  // The protected row went with the others, so its number must not go on blocking a row created
  // later.
  FNumeroMonoServeur = 0;
}

void TXiServeurDonnees::Defaut(TypeServeurDonnees& AContenu)
{
  // Wipes the whole row first, so callers fill in their own fields after this call, not before.
  ViderContenu(AContenu);
  AContenu.Synchronise = true;
}

TypeModeIndexation TXiServeurDonnees::ModeIndexNomPublie(const TypeServeurDonnees& AServeur) const
{
  return AServeur.NomPublie.empty() ? modeNonIndexe : modeUnique;
}

std::uint32_t TXiServeurDonnees::ChercherParGUID(const std::string& AGUID)
{
  // The key row carries just the field this index compares; the rest stays at its defaults.
  TypeServeurDonnees cle;
  cle.GUID = AGUID;
  return IndexGUID().PremierNumeroPourCle(cle, 0);
}

std::uint32_t TXiServeurDonnees::ChercherParNomSysteme(const std::string& ANomSysteme)
{
  TypeServeurDonnees cle;
  cle.NomSysteme = ANomSysteme;
  return IndexNomSysteme().PremierNumeroPourCle(cle, 0);
}

void TXiServeurDonnees::SetNumeroMonoServeur(std::uint32_t ANumero)
{
  // Opens the transaction before the change, so that the state saved for a rollback still holds
  // the old number.
  ActiverTransaction();
  FNumeroMonoServeur = ANumero;
}

void TXiServeurDonnees::ModifierEtat(std::uint32_t ANumero, TypeEtatServeur AEtat, const TBytes& AUtilisePar)
{
  // Checked before the row is read: the GUID is built from 16 raw bytes, and a shorter buffer
  // would be read past its end.
  if (AUtilisePar.size() < 16)
    throw EConvertError(Format(LoadResString(ServeursDonnees_RS_UtiliseParTropCourt), {static_cast<std::int32_t>(AUtilisePar.size())}));
  // The full row is read, two fields are changed and the row is written back, so the other fields
  // keep their values. An unknown number raises here.
  TypeServeurDonnees s = ServeurDonnees(ANumero);
  s.Etat = AEtat;
  s.UtilisePar = TGUID::DepuisOctets(AUtilisePar.data());
  ModifierArticle(ANumero, s);
}

std::unique_ptr<TEtatXi> TXiServeurDonnees::CreerEtat() const { return std::make_unique<TEtatXiServeurDonnees>(); }

// Runs in both directions: the number is always saved, but it is put back only in single-server
// mode. Outside that mode a restore leaves the current number as it is.
void TXiServeurDonnees::CopierEtat(TEtatXi& AEtat, bool AVersEtat)
{
  TXiServeurDonnees_Base::CopierEtat(AEtat, AVersEtat);
  auto& e = static_cast<TEtatXiServeurDonnees&>(AEtat);
  if (AVersEtat)
    e.NumeroMonoServeur = FNumeroMonoServeur;
  else if (FModeMonoServeur)
    FNumeroMonoServeur = e.NumeroMonoServeur;
}

TXiModeleServeurDonnees_Base::TXiModeleServeurDonnees_Base() : FIndexNom(&CreerIndex(true, {"NomModeleServeurDonnees"}, 0)) {}

// ---------------------------------------------------------------------------
// Codecs.

namespace
{
// Etat and UtilisePar are not part of the record and are left untouched here; they come from the
// state block.
void CopierServeur(const TypeNetServeurDonnees& N, TypeServeurDonnees& A)
{
  A.Ident = N.Ident;
  A.GUID = N.GUID;
  A.NomSysteme = N.NomSysteme;
  A.NomPublie = N.NomPublie;
  A.FichierBase = N.FichierBase;
  A.ParametresPublication = N.ParametresPublication;
  A.Synchronise = true;
}

// Works in two passes: the entries are collected first, then handed to AAppliquer in stream order.
// An exception while reading therefore leaves the table as it was.
void LireEtatsTable(IFormatter* AFormateur, TXiClientServeur_& ATable,
                    const std::function<void(std::uint32_t, TypeEtatServeur, const TGUID&)>& AAppliquer)
{
  // Every entry read and checked before the first change.
  std::vector<std::pair<std::uint32_t, TBlocEtatsServeurs::TEtat>> entrees;
  TBlocEtatsServeurs::Lire(AFormateur, ATable, [&](std::uint32_t ANumero, const TBlocEtatsServeurs::TEtat& AEtat) {
    // ES_EnService is the highest state, with value 2, so a byte of 3 or more raises before it can
    // be cast to the enumeration.
    if (AEtat.Etat > ES_EnService) throw Exception(NetXiBaseUtilisateurs_RS_Decalage);
    entrees.emplace_back(ANumero, AEtat);
  });
  for (const auto& [n, e] : entrees) AAppliquer(n, static_cast<TypeEtatServeur>(e.Etat), e.UtilisePar);
}
}  // namespace

TRef<IResultat> TNetServeurDonnees::LireArticleNet(const TypeNetServeurDonnees& ANet, TypeServeurDonnees& AArticle, std::int32_t)
{
  CopierServeur(ANet, AArticle);
  return {};
}

// Etat, UtilisePar and Synchronise are left out of the record; EcrireEtats carries the first two,
// and reading sets Synchronise to true again.
TRef<IResultat> TNetServeurDonnees::EcrireArticleNet(const TypeServeurDonnees& A, TypeNetServeurDonnees& N, std::int32_t,
                                                     std::uint32_t)
{
  N.Ident = A.Ident;
  N.GUID = A.GUID;
  N.NomSysteme = A.NomSysteme;
  N.NomPublie = A.NomPublie;
  N.FichierBase = A.FichierBase;
  N.ParametresPublication = A.ParametresPublication;
  return {};
}

void TNetServeurDonnees::EcrireEtats(IFormatter* AFormateur)
{
  auto& t = static_cast<TXiServeurDonnees&>(*Table());
  // The row is dereferenced without a test, so the block must ask only for numbers that exist in
  // the table.
  TBlocEtatsServeurs::Ecrire(AFormateur, t, [&](std::uint32_t N) { return EtatDe(*t.Ligne(N)); });
}

void TNetServeurDonnees::LireEtats(IFormatter* AFormateur)
{
  auto& t = static_cast<TXiServeurDonnees&>(*Table());
  // Each entry goes through ModifierArticle on a fresh copy of the row, so only the two state
  // fields differ from what the table held.
  LireEtatsTable(AFormateur, t, [&](std::uint32_t N, TypeEtatServeur AEtat, const TGUID& AUtilisePar) {
    TypeServeurDonnees s = t.ServeurDonnees(N);
    s.Etat = AEtat;
    s.UtilisePar = AUtilisePar;
    t.ModifierArticle(N, s);
  });
}

// Differs from the current layout in the publication settings alone, whose port texts are
// converted on the way in.
TRef<IResultat> TNetServeurDonneesAvant_8_0_3::LireArticleNet(const TypeNetServeurDonneesAvant_8_0_3& N, TypeServeurDonnees& A,
                                                              std::int32_t)
{
  A.Ident = N.Ident;
  A.GUID = N.GUID;
  A.NomSysteme = N.NomSysteme;
  A.NomPublie = N.NomPublie;
  A.FichierBase = N.FichierBase;
  A.ParametresPublication = N.ParametresPublicationV1.EnParametresPublication();
  A.Synchronise = true;
  return {};
}

// This layout carries no state per row, so both directions use the variant of the block without
// entries and must stay paired.
void TNetServeurDonneesAvant_8_0_3::EcrireEtats(IFormatter* AFormateur) { TBlocEtatsServeurs::EcrireSansEntrees(AFormateur, *Table()); }
void TNetServeurDonneesAvant_8_0_3::LireEtats(IFormatter* AFormateur) { TBlocEtatsServeurs::LireSansEntrees(AFormateur, *Table()); }

TRef<IResultat> TNetModeleServeurDonnees::LireArticleNet(const TypeNetModeleServeurDonnees& ANet, TypeModeleServeurDonnees& AArticle,
                                                         std::int32_t)
{
  // The stored type is an alias of the row type, so plain assignment is the whole conversion.
  AArticle = ANet;
  return {};
}

TRef<IResultat> TNetModeleServeurDonnees::EcrireArticleNet(const TypeModeleServeurDonnees& AArticle, TypeNetModeleServeurDonnees& ANet,
                                                           std::int32_t, std::uint32_t)
{
  ANet = AArticle;
  return {};
}

// The base class gets a null table because profiles are never stored as such; FServeurs is kept
// apart as the table that receives the data servers.
TNetProfilServeurAvant_4_0_0::TNetProfilServeurAvant_4_0_0(TNetBase* ANetBase, TXiServeurDonnees* AServeurs,
                                                           std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, nullptr, "ProfilServeur", std::vector<std::uint32_t>{1}, ATailleMoyenne,
                                 std::move(AInfosArticle)),
      FServeurs(AServeurs)
{
  // Default way to create the single server, replaceable through DefinirCreationMonoServeur. The
  // base is looked up at call time, and 0 is returned without one. FServeurs is used untested,
  // which holds because ConvertirProfil returns early when it is null.
  FCreationMonoServeur = [this]() -> std::uint32_t {
    if (!BaseXi()) return 0;
    const std::type_index classe(typeid(TXiServeurDonnees));
    BaseXi()->CreerArticlesInitiaux(&classe, false);
    return FServeurs->NumeroMonoServeur();
  };
}

// The target row is ignored, since the result goes into the data servers' table. Without a NetBase
// the profile is still converted, but no translation is kept.
TRef<IResultat> TNetProfilServeurAvant_4_0_0::ConvertirNetVersArticle(const void* AEnregistrement, void*, std::int32_t)
{
  return ConvertirProfil(*static_cast<const TypeNetProfilServeurAvant_4_0_0*>(AEnregistrement),
                         NetBase() ? NetBase()->Convertisseurs() : nullptr);
}

TRef<IResultat> TNetProfilServeurAvant_4_0_0::ConvertirProfil(const TypeNetProfilServeurAvant_4_0_0& AProfil,
                                                              TDictionnaireConvertisseurs* AConvertisseurs)
{
  // Without a data servers' table nothing is created, and an empty result is returned instead of
  // the abandonment.
  if (!FServeurs) return {};
  std::uint32_t numero = 0;
  if (FServeurs->ModeMonoServeur())
  {
    // Any existing row counts, not just one made from a profile. With two profiles and an empty
    // table, the first creates the server and the second stops here.
    if (FServeurs->NombreArticles() != 0)
    {
      // One data server only: the later profiles are given up, and nothing is translated any more.
      if (AConvertisseurs) AConvertisseurs->Supprimer(cTranslateur);
      return NouveauRef<TErreurAbandonLectureArticle>(std::string("ProfilServeur ") + AProfil.Nom);
    }
    numero = FCreationMonoServeur ? FCreationMonoServeur() : 0;
  }
  else
  {
    // A profile that cannot be turned into a row must not stop the reading of the others: an
    // exception leaves the number at 0, and no translation is added.
    try
    {
      TypeServeurDonnees s;
      // Must come before the fields below, because Defaut wipes the row.
      FServeurs->Defaut(s);
      s.NomSysteme = AProfil.Nom;
      s.NomPublie = AProfil.Nom;
      s.ParametresPublication.PortTcpEcoute = PortStockeDepuisTexte(AProfil.PortTcpEcoute);
      s.ParametresPublication.NomMachineLocal = AProfil.PosteHote;
      // A new GUID while the table refuses the row for its GUID; refused for another
      // reason, the profile is given up.
      for (int essai = 0; essai < 16 && numero == 0; ++essai)
      {
        s.GUID = TKVFactoryGUID::CreateGUID();
        // A GUID already in the table uses up one of the 16 attempts. If all of them fail, the
        // number stays 0 and the profile is dropped.
        if (FServeurs->ChercherParGUID(s.GUID) != 0) continue;
        if (!FServeurs->HooksRefusantAjout(&s).empty()) break;
        numero = FServeurs->CreerArticle(s);
      }
    }
    catch (const Exception&)
    {
      numero = 0;
    }
  }
  // The translator maps Ident to Ident, not to the row number, hence IdentDeNumero. It may be
  // absent, either never registered or removed in single-server mode, so its presence is tested
  // first.
  if (numero != 0 && AConvertisseurs && AConvertisseurs->ContainsKey(cTranslateur))
    AConvertisseurs->AjouterTranslation(cTranslateur, AProfil.Ident, FServeurs->IdentDeNumero(numero));
  // The profile itself goes into no table.
  return NouveauRef<TErreurAbandonLectureArticle>(std::string("ProfilServeur ") + AProfil.Nom);
}

// ---------------------------------------------------------------------------
// Instantiators.

TNetXi* TInstanciateurServeurDonnees::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "ServeurDonnees";
  // Looks the table up when a codec is built; both layouts share it and get a null table when
  // there is no base.
  auto table = [](TNetBase* B) { return B->BaseXi() ? B->BaseXi()->Table<TXiServeurDonnees>() : nullptr; };
  // Ties the layout with ports as texts to version 8.0.3, its upper bound; the current layout is
  // set separately below.
  d.Anciens.push_back({TypeVersion({8, 0, 3}), [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
                         return Nouveau<TNetServeurDonneesAvant_8_0_3>(B, table(B), "ServeurDonnees", std::vector<std::uint32_t>{1}, T, I);
                       }});
  d.Courant = [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetServeurDonnees>(B, table(B), "ServeurDonnees", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurModeleServeurDonnees::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "ModeleServeurDonnees";
  // Version 4 is also where server profiles stop being read, so the two tables belong to opposite
  // sides of that limit.
  d.VersionMin = TypeVersion({4});
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetModeleServeurDonnees>(B, B->BaseXi() ? B->BaseXi()->Table<TXiModeleServeurDonnees>() : nullptr,
                                             "ModeleServeurDonnees", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurProfilServeur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  // Files older than version 4 only.
  if (!(ANetBase->VersionBase() < TypeVersion({4}))) return nullptr;
  // Registered before the codec exists, so that the first profile converted already finds it. The
  // test avoids adding it a second time when it is already there.
  if (TDictionnaireConvertisseurs* c = ANetBase->Convertisseurs())
    if (!c->ContainsKey(TNetProfilServeurAvant_4_0_0::cTranslateur)) c->AjouterTranslateurCardinal(TNetProfilServeurAvant_4_0_0::cTranslateur);
  TDescriptionNetTable d;
  d.Tag = "ProfilServeur";
  // The codec receives the data servers' table, not one of its own; it is null when there is no
  // base, and profiles are then passed over.
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetProfilServeurAvant_4_0_0>(B, B->BaseXi() ? B->BaseXi()->Table<TXiServeurDonnees>() : nullptr, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
