/*
 * Keeps the sender accounts and the sending options of each user, and moves both between their
 * stored form and the rows in memory. A stored row names other rows by Ident, a row in memory by
 * number, so the reading side calls NumeroDepuisIdent and the writing side IdentDepuisNumero,
 * against the tables given to the options table when it was built. An account refers to no other
 * row; an options row refers to an account, a data server and perhaps a user. The two
 * instantiators describe each section to InstancierNetTable, with a function that builds its codec
 * on the base's table.
 */
#include "relay/users/Expediteurs.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

// The address is the only key of an account; nothing is indexed by Nom.
TXiCompteExpediteur_Base::TXiCompteExpediteur_Base() { CreerIndex(true, {"Adresse"}, 0); }

// Only the four pointers are kept, and they are used later for the references and by the codec, so
// those tables must outlive this one.
TXiInformationsExpediteur_Base::TXiInformationsExpediteur_Base(TXiCompteExpediteur* AComptes, TXiServeurDonnees* AServeurs,
                                                               TXiUtilisateur* AUtilisateurs,
                                                               TXiUtilisateurServeurDonnees* AUtilisateursServeurs)
    : FComptes(AComptes), FServeurs(AServeurs), FUtilisateurs(AUtilisateurs), FUtilisateursServeurs(AUtilisateursServeurs)
{
  // The genre belongs to the key because the two user tables number their rows separately: user 5
  // of the base and user 5 of a data server are two people. In each of these calls the last
  // argument is the position of the last key field counted from 0, so four fields give 3.
  CreerIndex(true, {"NumeroCompteExpediteur", "NumeroUtilisateur", "GenreUtilisateur", "NumeroServeurDonnees"}, 3);
  // Without the server the key can repeat: one account and one user may have a row for each data
  // server.
  CreerIndex(false, {"NumeroCompteExpediteur", "NumeroUtilisateur", "GenreUtilisateur"}, 2);
  // Finds a user's rows whatever the account; the number alone would mix users of both genres.
  CreerIndex(false, {"NumeroUtilisateur", "GenreUtilisateur"}, 1);
  CreerIndex(false, {"NumeroServeurDonnees"}, 0);
}

void TXiInformationsExpediteur_Base::DeclarerReferencements(std::int32_t APosition)
{
  // The inherited declarations come first, at the same position; the three links of this table are
  // added to them.
  TXiClientServeur<TypeInformationsExpediteur>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroCompteExpediteur", FComptes, false);
  AjouterReferencementsSimples("NumeroServeurDonnees", FServeurs, false);
  // The last argument is true here and false for the element of a family relation: this link may
  // be empty, with NumeroUtilisateur at 0.
  AjouterReferencementsParGenre(TypeInfo<TypeGenreUtilisateur>(), false, "NumeroUtilisateur", "GenreUtilisateur", true);
}

TXiClientServeur_* TXiInformationsExpediteur_Base::TableUtilisateurs(TypeGenreUtilisateur AGenre) const
{
  // Both genres have their own table, so a new genre needs a case here before its users can be
  // translated.
  switch (AGenre)
  {
    case GU_BaseUti:
      return FUtilisateurs;
    case GU_ServeurDonnees:
      return FUtilisateursServeurs;
  }
  // Reached when the value, for example one read from a file, is neither of the two genres.
  return nullptr;
}

void TXiInformationsExpediteur::Defaut(TypeInformationsExpediteur& AContenu)
{
  // Emptying comes first: done last, it would wipe the two options set below.
  ViderContenu(AContenu);
  AContenu.TousEnCopieCachee = true;
  AContenu.EnvoyerSurLeServeur = true;
}

// ---------------------------------------------------------------------------

TRef<IResultat> TNetCompteExpediteur::LireArticleNet(const TypeNetCompteExpediteur& N, TypeCompteExpediteur& A, std::int32_t)
{
  // Borrowed from the article's information, which keeps hold of it; it is needed for the two
  // encrypted texts only.
  IChiffreurBase* c = InfosArticle().ChiffreurBase.get();
  A.Ident = N.Ident;
  // The name has the same encrypted type in both forms, so it is copied without the cipher.
  A.Nom = N.Nom;
  A.Adresse = N.Adresse.EnChaineChiffree(c);
  A.CleRecuperation = N.CleRecuperation.EnChaineChiffree(c);
  A.EstPartage = N.EstPartage;
  // An empty result means no error; with no link to translate, none can arise from a missing row.
  return {};
}

TRef<IResultat> TNetCompteExpediteur::EcrireArticleNet(const TypeCompteExpediteur& A, TypeNetCompteExpediteur& N, std::int32_t,
                                                       std::uint32_t)
{
  N.Ident = A.Ident;
  N.Nom = A.Nom;
  // Writing needs no cipher, unlike reading: the stored form is made from the encrypted text
  // alone.
  N.Adresse = TypeNetChaineChiffree::DepuisChaineChiffree(A.Adresse);
  N.CleRecuperation = TypeNetChaineChiffree::DepuisChaineChiffree(A.CleRecuperation);
  N.EstPartage = A.EstPartage;
  return {};
}

// The table goes to the base class and is also kept under its own type, since the conversions need
// its linked tables. It may be null.
TNetInformationsExpediteur::TNetInformationsExpediteur(TNetBase* ANetBase, TXiInformationsExpediteur* ATable, std::string ANom,
                                                       std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                                       TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FInformations(ATable)
{
}

// The user is optional, as the table's reference to him: a row without user is kept
// with an Ident of 0 instead of failing the whole section.
TRef<IResultat> TNetInformationsExpediteur::LireArticleNet(const TypeNetInformationsExpediteur& N, TypeInformationsExpediteur& A,
                                                           std::int32_t)
{
  // Shared by the three conversions below and not tested between them, so a link that fails
  // doesn't keep the others from being tried.
  TRef<IResultat> e;
  TXiInformationsExpediteur* t = FInformations;
  A.Ident = N.Ident;
  A.TousEnCopieCachee = N.TousEnCopieCachee;
  A.EnvoyerSurLeServeur = N.EnvoyerSurLeServeur;
  A.Utilise = N.Utilise;
  A.AUneQuestionSecrete = N.AUneQuestionSecrete;
  A.GenreUtilisateur = N.GenreUtilisateur;
  A.AdresseReponse = N.AdresseReponse.EnChaineChiffree(InfosArticle().ChiffreurBase.get());
  // The genre picks the table searched: GU_ServeurDonnees looks the Ident up among the data
  // servers' users. The false marks a link that may be missing, where the account and the server
  // pass true.
  A.NumeroUtilisateur =
      NumeroDepuisIdent(t ? t->TableUtilisateurs(N.GenreUtilisateur) : nullptr, N.IdentUtilisateur, false, Table(), e, false, 0);
  A.NumeroCompteExpediteur = NumeroDepuisIdent(t ? t->Comptes() : nullptr, N.IdentCompteExpediteur, true, Table(), e, false, 0);
  A.NumeroServeurDonnees = NumeroDepuisIdent(t ? t->ServeursDonnees() : nullptr, N.IdentServeurDonnees, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetInformationsExpediteur::EcrireArticleNet(const TypeInformationsExpediteur& A, TypeNetInformationsExpediteur& N,
                                                             std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  TXiInformationsExpediteur* t = FInformations;
  N.Ident = A.Ident;
  N.TousEnCopieCachee = A.TousEnCopieCachee;
  N.EnvoyerSurLeServeur = A.EnvoyerSurLeServeur;
  N.Utilise = A.Utilise;
  N.AUneQuestionSecrete = A.AUneQuestionSecrete;
  N.GenreUtilisateur = A.GenreUtilisateur;
  N.AdresseReponse = TypeNetChaineChiffree::DepuisChaineChiffree(A.AdresseReponse);
  // Must choose the table by the same genre as the reading side, or the Ident written would later
  // be looked up among the wrong users.
  N.IdentUtilisateur =
      IdentDepuisNumero(t ? t->TableUtilisateurs(A.GenreUtilisateur) : nullptr, A.NumeroUtilisateur, false, Table(), e, false, 0);
  N.IdentCompteExpediteur = IdentDepuisNumero(t ? t->Comptes() : nullptr, A.NumeroCompteExpediteur, true, Table(), e, false, 0);
  N.IdentServeurDonnees = IdentDepuisNumero(t ? t->ServeursDonnees() : nullptr, A.NumeroServeurDonnees, true, Table(), e, false, 0);
  return e;
}

TNetXi* TInstanciateurCompteExpediteur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "CompteExpediteur";
  // Captures nothing: the base comes as an argument when the codec is built, and a base without
  // BaseXi gives it a null table.
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetCompteExpediteur>(B, B->BaseXi() ? B->BaseXi()->Table<TXiCompteExpediteur>() : nullptr, "CompteExpediteur",
                                         std::vector<std::uint32_t>{1}, T, I);
  };
  // The average size is signed here and unsigned in the codec, so it has to be zero or more.
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurInformationsExpediteur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "InformationsExpediteur";
  // Same scheme as for the accounts, but this codec also follows the table's links, hence its null
  // tests on FInformations.
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetInformationsExpediteur>(B, B->BaseXi() ? B->BaseXi()->Table<TXiInformationsExpediteur>() : nullptr,
                                               "InformationsExpediteur", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
