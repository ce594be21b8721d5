// The columns of the connected-users list, and the icon of a connected application.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Poste, "Poste")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Utilisateur, "Utilisateur")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Base, "Base")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Mode, "Mode")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Etat, "État")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Duree, "Durée")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_Appli, "Appli.")
KV_RESOURCESTRING(ColonnesUtilisateursConnectes_RS_ApplicationConnectee, "Application connectée")

KV_ENUM(TypeColonneUtilisateurConnecte, std::uint8_t, TCUC_Poste, TCUC_NomUtil, TCUC_Base, TCUC_Mode, TCUC_EtatCnx,
        TCUC_DureeCnx, TCUC_Appli)

// The column whose identifier (the name the list saves its layout under) is ANom; TCUC_Poste when none is.
TypeColonneUtilisateurConnecte ChaineEnColonneUtilisateurConnecte(const std::string& ANom);
std::string ColonneUtilisateurConnecteEnChaine(TypeColonneUtilisateurConnecte AColonne);
// Outside the enumeration: empty captions and the width 80.
std::string LibelleColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne);
std::string LibelleLongColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne);
std::int32_t LargeurColonneUtilisateurConnecte(TypeColonneUtilisateurConnecte AColonne);

class IGestionColonneApplication : public virtual IInterface
{
public:
  KV_INTERFACE("{88D7F556-95D7-49FF-A6EB-7A1F3287D4EA}")
  virtual void InitialiserImages() = 0;
  // The name of the image of the console's image list; empty when none.
  virtual std::string GetNomImageApplication(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre) = 0;
  virtual bool GereApplications() = 0;
};

class TGestionColonneApplicationULV : public TObjetInterfacable, public virtual IGestionColonneApplication
{
  KV_CLASSE(TGestionColonneApplicationULV, TObjetInterfacable)
  KV_INTERFACES(IGestionColonneApplication)
  struct TypeImagesApplications
  {
    TypeProduitKovalin Produit;
    TypeGenreApplicationKovalin Genre;
    std::string Image;
  };
  TGestionColonneApplicationULV() : TObjetInterfacable(true) {}
  void InitialiserImages() override;
  std::string GetNomImageApplication(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre) override;
  bool GereApplications() override { return true; }

private:
  std::vector<TypeImagesApplications> FImages;
};
