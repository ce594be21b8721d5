// The host configuration the console opens for itself: its parameters and their text
// form (the second parameter of the mode "CONFIG_ADMIN_WINDOWS"), the rights on a data
// folder, and the configuration form with its pages. Here the form applies the folder's
// rights and shows the pages asked for; their settings come with the console's host
// configuration screens. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class IAttente;
class IExecuteurRequetesHttp;
class TKVButton;
class TKVLabel;
class TKVEdit;

KV_RESOURCESTRING(ConfigAdminWindows_RS_ParametreIncorrect, "Paramètre incorrect")
KV_RESOURCESTRING(ConfigAdminWindows_RS_PageServeurHttp, "Serveur HTTP")
KV_RESOURCESTRING(ConfigAdminWindows_RS_PageServices, "Services")

KV_ENUM(TypeAffichageConfigAdminWindows, std::uint8_t, cawServeurHttp, cawServices)
using TypeAffichagesConfigAdminWindows = TEnsemble<TypeAffichageConfigAdminWindows>;

KV_ENUM(TypeGenreActionServiceWindows, std::uint8_t, gaswAucune, gaswInstaller, gaswDemarrer, gaswArreter,
        gaswSupprimer)

struct TypeParamGestionServiceWindows
{
  TypeGenreActionServiceWindows Action = gaswAucune;
  std::string NomApplication, Identifiant, Titre, Description, Executable, LigneDeCommande, CritereTitre;
  std::vector<std::string> Dependances;
};

struct TypeParamConfigAdminWindows
{
  bool ModeSilencieux = false;
  bool SansMessageReussite = false;
  TypeAffichagesConfigAdminWindows Affichages;
  std::string Titre;
  bool SignalementSvcMiseAJour = false;
  std::string DossierConfig;
  bool ChangerConfigHttpSysteme = false;
  std::string UrlAReserver, FiltreReservations, HotePourLiaisonSni;
  TypeParamGestionServiceWindows ServiceWindows;

  // Twenty texts joined with ";" (each followed by it), "\" escaping: "CAW3" first,
  // Booleans "-1"/"0", the pages as two hexadecimal digits, the action by name.
  std::string EnTexte() const;
  // Raises "Paramètre incorrect" unless the text splits into twenty texts, "CAW3" first,
  // whose values read back.
  static TypeParamConfigAdminWindows DepuisTexte(const std::string& ATexte);
};

// Gives the folder to the console's user only (owner read, write and search; nothing for
// the group and others), its files and sub-folders keeping their own modes. Without
// AForcer a folder already so changes nothing. 0 when done, else the system's error.
std::int32_t AccorderControleTotalUtilisateurs(const std::string& ADossier, bool AForcer);

class TFicheConfigAdminWindows : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigAdminWindows, TKVSkinForm)
  explicit TFicheConfigAdminWindows(QObject* AOwner = nullptr);

  // Sets the caption to Titre, applies the folder's rights, shows a page for each one
  // asked; true when a page is left to show.
  bool Executer(const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp* ASessions, IAttente* AAttente);
  // The pages' titles, in order.
  std::vector<std::string> Pages() const;
  // The error code of the last change of a folder's rights (0: done or nothing asked).
  std::int32_t ResultatDroits() const { return FResultatDroits; }

private:
  std::vector<TKVLabel*> FPages;
  std::int32_t FResultatDroits = 0;
};

// Shows the host configuration for AParametres in this process, modally when a page is
// left to show. A console cannot raise its own rights on this system: it applies what
// it may as the user it runs as.
void OuvrirConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres,
                              IExecuteurRequetesHttp* ASessions);
