/*
 * Holds the secondary servers in memory, indexed by GUID and by data server, kind and published
 * name, and carries their rows to and from transfer streams. The row codecs translate between the
 * memory record, which points to its data server by row number, and the net record, which names it
 * by Ident. State and current user are not part of the net record: they travel in a separate
 * block, filled and applied by the two file-local functions. The instantiator describes the
 * current layout and the one before 8.0.3, then leaves the choice to the shared table factory.
 */
#include "relay/users/ServeursSecondaires.h"

#include "framework/core/Guid.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"

KV_CLASSE_IMPL(TRequetesVisuServeurSecondaire)

TXiServeurSecondaire_Base::TXiServeurSecondaire_Base(TXiServeurDonnees* AServeursDonnees)
    : FServeursDonnees(AServeursDonnees),
      FIndexGUID(&CreerIndex(true, {"GUID"}, 0)),
      FIndexServeurGenreNom(&CreerIndex(true, {"NumeroServeurDonnees", "Genre", "NomPublie"}, 2))
{
}

// The inherited references are declared first, then the link from each secondary server to its
// data server.
void TXiServeurSecondaire_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeServeurSecondaire>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroServeurDonnees", FServeursDonnees, false);
}

// Throws when the number has no row, so callers get a complete record or an exception;
// LireServeurSecondaire is the variant that answers false.
TypeServeurSecondaire TXiServeurSecondaire_Base::ServeurSecondaire(std::uint32_t ANumero) const
{
  TypeServeurSecondaire r;
  if (!Lire(ANumero, r)) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

void TXiServeurSecondaire::Defaut(TypeServeurSecondaire& AContenu)
{
  // Clearing has to come first, otherwise it would wipe the flag set on the next line.
  ViderContenu(AContenu);
  AContenu.Synchronise = true;
}

// Only the GUID of the key record is filled, which is enough because the index compares that
// single field.
std::uint32_t TXiServeurSecondaire::ChercherParGUID(const std::string& AGUID)
{
  TypeServeurSecondaire cle;
  cle.GUID = AGUID;
  return IndexGUID().PremierNumeroPourCle(cle, 0);
}

// Reads the row, changes state and user together and writes the row back. The length is checked
// and the row looked up before anything is modified, so a short array or an unknown number throws
// with the table unchanged.
void TXiServeurSecondaire::ModifierEtat(std::uint32_t ANumero, TypeEtatServeur AEtat, const TBytes& AUtilisePar)
{
  // DepuisOctets receives a bare pointer without a length, so this check must stay ahead of it: 15
  // bytes throw, 16 or more are accepted.
  if (AUtilisePar.size() < 16)
    throw EConvertError(Format(LoadResString(ServeursDonnees_RS_UtiliseParTropCourt), {static_cast<std::int32_t>(AUtilisePar.size())}));
  TypeServeurSecondaire s = ServeurSecondaire(ANumero);
  s.Etat = AEtat;
  s.UtilisePar = TGUID::DepuisOctets(AUtilisePar.data());
  ModifierArticle(ANumero, s);
}

// ---------------------------------------------------------------------------

namespace
{
// Gives the block writer a callback that maps a row number to its state. The callback dereferences
// the row directly, so it must be called with numbers of existing rows.
void EcrireEtats(IFormatter* AFormateur, TXiServeurSecondaire& ATable)
{
  TBlocEtatsServeurs::Ecrire(AFormateur, ATable, [&](std::uint32_t N) {
    const TypeServeurSecondaire& s = *ATable.Ligne(N);
    return TBlocEtatsServeurs::TEtat{static_cast<std::uint8_t>(s.Etat), s.UtilisePar};
  });
}

// Works in two passes: the whole block is read and checked first, the rows are changed afterwards.
// A stream that turns out bad halfway therefore throws before any row has been touched.
void LireEtats(IFormatter* AFormateur, TXiServeurSecondaire& ATable)
{
  std::vector<std::pair<std::uint32_t, TBlocEtatsServeurs::TEtat>> entrees;
  TBlocEtatsServeurs::Lire(AFormateur, ATable, [&](std::uint32_t N, const TBlocEtatsServeurs::TEtat& E) {
    // Values above ES_EnService are refused here, which is what lets the second pass cast the byte
    // to the enumeration without testing it again.
    if (E.Etat > ES_EnService) throw Exception(NetXiBaseUtilisateurs_RS_Decalage);
    entrees.emplace_back(N, E);
  });
  for (const auto& [n, e] : entrees)
  {
    // Starting from the existing row keeps its name, GUID and publication settings; only state and
    // user are replaced. An entry whose number has no row throws here.
    TypeServeurSecondaire s = ATable.ServeurSecondaire(n);
    s.Etat = static_cast<TypeEtatServeur>(e.Etat);
    s.UtilisePar = e.UtilisePar;
    ATable.ModifierArticle(n, s);
  }
}
}  // namespace

// A null table is accepted, since the instantiator passes one when the net base has no memory
// base; the data servers are then null too.
TNetServeurSecondaire::TNetServeurSecondaire(TNetBase* ANetBase, TXiServeurSecondaire* ATable, std::string ANom,
                                             std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                             TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FServeursDonnees(ATable ? ATable->ServeursDonnees() : nullptr)
{
}

// Fills a memory row from the stream. Etat and UtilisePar are absent from the net record and stay
// as the caller left them; LireEtats sets them. The result stays empty unless the Ident conversion
// fills it.
TRef<IResultat> TNetServeurSecondaire::LireArticleNet(const TypeNetServeurSecondaire& N, TypeServeurSecondaire& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.GUID = N.GUID;
  A.NomPublie = N.NomPublie;
  A.Genre = N.Genre;
  // Converts the data server's Ident from the stream to the row number that the memory record and
  // its index use.
  A.NumeroServeurDonnees = NumeroDepuisIdent(FServeursDonnees, N.IdentServeurDonnees, true, Table(), e, false, 0);
  A.ParametresPublication = N.ParametresPublication;
  A.Synchronise = true;
  return e;
}

// Mirror of LireArticleNet: the data server goes out as an Ident, while state, user and the
// Synchronise flag are left out.
TRef<IResultat> TNetServeurSecondaire::EcrireArticleNet(const TypeServeurSecondaire& A, TypeNetServeurSecondaire& N, std::int32_t,
                                                        std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.GUID = A.GUID;
  N.NomPublie = A.NomPublie;
  N.Genre = A.Genre;
  N.IdentServeurDonnees = IdentDepuisNumero(FServeursDonnees, A.NumeroServeurDonnees, true, Table(), e, false, 0);
  N.ParametresPublication = A.ParametresPublication;
  return e;
}

// The leading :: is required: inside the class, the member's own name hides the two-argument
// function. Table() is dereferenced, so a table must be attached.
void TNetServeurSecondaire::EcrireEtats(IFormatter* AFormateur) { ::EcrireEtats(AFormateur, static_cast<TXiServeurSecondaire&>(*Table())); }
void TNetServeurSecondaire::LireEtats(IFormatter* AFormateur) { ::LireEtats(AFormateur, static_cast<TXiServeurSecondaire&>(*Table())); }

TNetServeurSecondaireAvant_8_0_3::TNetServeurSecondaireAvant_8_0_3(TNetBase* ANetBase, TXiServeurSecondaire* ATable, std::string ANom,
                                                                   std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                                                   TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FServeursDonnees(ATable ? ATable->ServeursDonnees() : nullptr)
{
}

TRef<IResultat> TNetServeurSecondaireAvant_8_0_3::LireArticleNet(const TypeNetServeurSecondaireAvant_8_0_3& N,
                                                                 TypeServeurSecondaire& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.GUID = N.GUID;
  A.NomPublie = N.NomPublie;
  A.Genre = N.Genre;
  A.NumeroServeurDonnees = NumeroDepuisIdent(FServeursDonnees, N.IdentServeurDonnees, true, Table(), e, false, 0);
  // Older publication settings are converted while reading, so the memory row has one shape
  // whatever the version of the stream.
  A.ParametresPublication = N.ParametresPublicationV1.EnParametresPublication();
  A.Synchronise = true;
  return e;
}

// Unlike the current codec, no per-row callback is passed: this layout exchanges no state entries
// with the rows.
void TNetServeurSecondaireAvant_8_0_3::EcrireEtats(IFormatter* AFormateur) { TBlocEtatsServeurs::EcrireSansEntrees(AFormateur, *Table()); }
void TNetServeurSecondaireAvant_8_0_3::LireEtats(IFormatter* AFormateur) { TBlocEtatsServeurs::LireSansEntrees(AFormateur, *Table()); }

TNetXi* TInstanciateurServeurSecondaire::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "ServeurSecondaire";
  // Yields null when the net base has no memory base, a case both codec constructors allow for.
  // Sharing it keeps the old and current layouts on the same table.
  auto table = [](TNetBase* B) { return B->BaseXi() ? B->BaseXi()->Table<TXiServeurSecondaire>() : nullptr; };
  d.Anciens.push_back({TypeVersion({8, 0, 3}), [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
                         return Nouveau<TNetServeurSecondaireAvant_8_0_3>(B, table(B), "ServeurSecondaire",
                                                                          std::vector<std::uint32_t>{1}, T, I);
                       }});
  d.Courant = [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetServeurSecondaire>(B, table(B), "ServeurSecondaire", std::vector<std::uint32_t>{1}, T, I);
  };
  // The size is signed on entry and unsigned from here on, so it must not be negative: -1 would
  // become 4294967295.
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
