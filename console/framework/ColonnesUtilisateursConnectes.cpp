/*
 * Serves a list of connected users: captions and widths of its columns, conversion between a
 * column and its saved name, and the icon name for an application. The caption and width functions
 * share one bounds-checked table lookup and supply their own fallback when it finds no row. The
 * icon table starts empty, so InitialiserImages has to run before GetNomImageApplication can find
 * a match.
 */
#include "console/framework/ColonnesUtilisateursConnectes.h"

KV_CLASSE_IMPL(TGestionColonneApplicationULV)

namespace
{
struct TColonne
{
  const TResourceString* Libelle;
  const TResourceString* LibelleLong;
  std::int32_t Largeur;
};

const TColonne* Colonne(TypeColonneUtilisateurConnecte AColonne)
{
  // Rows are found by position, so they must stay in the order of the enumeration. Only the last
  // column has a distinct long caption.
  static const TColonne colonnes[] = {
      {&ColonnesUtilisateursConnectes_RS_Poste, &ColonnesUtilisateursConnectes_RS_Poste, 130},
      {&ColonnesUtilisateursConnectes_RS_Utilisateur, &ColonnesUtilisateursConnectes_RS_Utilisateur, 150},
      {&ColonnesUtilisateursConnectes_RS_Base, &ColonnesUtilisateursConnectes_RS_Base, 170},
      {&ColonnesUtilisateursConnectes_RS_Mode, &ColonnesUtilisateursConnectes_RS_Mode, 70},
      {&ColonnesUtilisateursConnectes_RS_Etat, &ColonnesUtilisateursConnectes_RS_Etat, 150},
      {&ColonnesUtilisateursConnectes_RS_Duree, &ColonnesUtilisateursConnectes_RS_Duree, 55},
      {&ColonnesUtilisateursConnectes_RS_Appli, &ColonnesUtilisateursConnectes_RS_ApplicationConnectee, 85},
  };
  return AColonne < std::size(colonnes) ? &colonnes[AColonne] : nullptr;
}
}  // namespace

TypeColonneUtilisateurConnecte ChaineEnColonneUtilisateurConnecte(const std::string& ANom)
{
  // The comparison is exact, case included, and the position of the name is the enumeration value.
  for (std::size_t i = 0; i < std::size(KvNoms_TypeColonneUtilisateurConnecte); ++i)
    if (ANom == KvNoms_TypeColonneUtilisateurConnecte[i]) return static_cast<TypeColonneUtilisateurConnecte>(i);
  return TCUC_Poste;
}

std::string ColonneUtilisateurConnecteEnChaine(TypeColonneUtilisateurConnecte AColonne)
{
  return NomValeurEnum(AColonne);
}

std::string LibelleColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne)
{
  const TColonne* c = Colonne(AColonne);
  return c ? LoadResString(*c->Libelle) : std::string();
}

std::string LibelleLongColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne)
{
  const TColonne* c = Colonne(AColonne);
  return c ? LoadResString(*c->LibelleLong) : std::string();
}

std::int32_t LargeurColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne)
{
  const TColonne* c = Colonne(AColonne);
  return c ? c->Largeur : 80;
}

void TGestionColonneApplicationULV::InitialiserImages()
{
  // Assigning the whole list means a second call replaces the entries instead of doubling them.
  FImages = {
      {PKV_ORB, GAI_Client, "IconeClientORB"},         {PKV_MIRELTO, GAI_Client, "IconeClientMR"},
      {PKV_ORB, GAI_Zororo, "IconeZororoORB"},         {PKV_MIRELTO, GAI_Zororo, "IconeZororoMR"},
      {PKV_ORB, GAI_ServeurHttp, "IconeMRNet"},        {PKV_MIRELTO, GAI_ServeurHttp, "IconeMRNet"},
      {PKV_MIRELTOPRIM, GAI_Client, "IconeClientMRPrim"},
  };
}

std::string TGestionColonneApplicationULV::GetNomImageApplication(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre)
{
  // The product and the genre must both match; PKV_MIRELTOPRIM with GAI_Zororo has no entry and
  // gives an empty name.
  for (const auto& i : FImages)
    if (i.Produit == AProduit && i.Genre == AGenre) return i.Image;
  return {};
}
