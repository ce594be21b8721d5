/*
 * Stores the sources from which users have connected and converts them to and from their stream
 * form. Each row belongs to a user, held as a row number in memory and as an Ident in the stream.
 * The system identifier and both labels stay enciphered on either side: reading attaches the
 * base's cipherer to them, writing repacks them without deciphering here. A single layout exists,
 * so the instantiator describes no older one.
 */
#include "relay/users/SourcesConnexionsConnues.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/Utilisateurs.h"

TXiSourceConnexionConnue_Base::TXiSourceConnexionConnue_Base(TXiUtilisateur* AUtilisateurs) : FUtilisateurs(AUtilisateurs)
{
  // The enciphered texts compare deciphered (the engine's comparer of the field type).
  CreerIndex(true, {"NumeroUtilisateur", "Genre", "IdentifiantSysteme"}, 2);
  // The closing argument is the position of the last field counted from 0: 3 for these four
  // fields, 2 for the three above.
  CreerIndex(true, {"NumeroUtilisateur", "Genre", "LibelleSysteme", "LibelleSaisi"}, 3);
}

void TXiSourceConnexionConnue_Base::DeclarerReferencements(std::int32_t APosition)
{
  // Inherited references come first, then the link to the owning user.
  TXiClientServeur<TypeSourceConnexionConnue>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroUtilisateur", FUtilisateurs, false);
}

// The table may be null; both article methods test FSources before asking it for the users.
TNetSourceConnexionConnue::TNetSourceConnexionConnue(TNetBase* ANetBase, TXiSourceConnexionConnue* ATable, std::string ANom,
                                                     std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                                     TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FSources(ATable)
{
}

TRef<IResultat> TNetSourceConnexionConnue::LireArticleNet(const TypeNetSourceConnexionConnue& N, TypeSourceConnexionConnue& A,
                                                          std::int32_t)
{
  TRef<IResultat> e;
  // Borrowed from the row information, which keeps ownership; it is used only during this call.
  IChiffreurBase* c = InfosArticle().ChiffreurBase.get();
  A.Ident = N.Ident;
  A.Genre = N.Genre;
  A.IdentifiantSysteme = N.IdentifiantSysteme.EnChaineChiffree(c);
  A.LibelleSysteme = N.LibelleSysteme.EnChaineChiffree(c);
  A.LibelleSaisi = N.LibelleSaisi.EnChaineChiffree(c);
  A.DatePremiereConnexion = N.DatePremiereConnexion;
  A.DateDerniereConnexion = N.DateDerniereConnexion;
  // Without a table the conversion still runs, with a null list of users, and reports through e.
  A.NumeroUtilisateur =
      NumeroDepuisIdent(FSources ? FSources->Utilisateurs() : nullptr, N.IdentUtilisateur, true, Table(), e, false, 0);
  return e;
}

// No cipherer is needed in this direction, since the memory fields are already enciphered texts.
TRef<IResultat> TNetSourceConnexionConnue::EcrireArticleNet(const TypeSourceConnexionConnue& A, TypeNetSourceConnexionConnue& N,
                                                            std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.Genre = A.Genre;
  N.IdentifiantSysteme = TypeNetChaineChiffree::DepuisChaineChiffree(A.IdentifiantSysteme);
  N.LibelleSysteme = TypeNetChaineChiffree::DepuisChaineChiffree(A.LibelleSysteme);
  N.LibelleSaisi = TypeNetChaineChiffree::DepuisChaineChiffree(A.LibelleSaisi);
  N.DatePremiereConnexion = A.DatePremiereConnexion;
  N.DateDerniereConnexion = A.DateDerniereConnexion;
  N.IdentUtilisateur =
      IdentDepuisNumero(FSources ? FSources->Utilisateurs() : nullptr, A.NumeroUtilisateur, true, Table(), e, false, 0);
  return e;
}

TNetXi* TInstanciateurSourceConnexionConnue::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  // The same text is given to the codec as its name below; change both together.
  d.Tag = "SOURCECONNEXIONCONNUE";
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetSourceConnexionConnue>(B, B->BaseXi() ? B->BaseXi()->Table<TXiSourceConnexionConnue>() : nullptr,
                                              "SOURCECONNEXIONCONNUE", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
