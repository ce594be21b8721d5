// What the HTTP configuration's tests show: the results dialog (one line per test address,
// built-in ones included, with the outcome of each), the suggested configurations, and the
// test of the current configuration that leads from a failure to the search of better
// ones. GUI thread only; the tests run on the configuration's thread while the wait
// interface keeps the windows alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/lists/selection/KVSelec.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"

class IAttente;

KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_AjouterAdresseTest, "Ajouter une adresse de test")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_ChercherMeilleureConfig, "Chercher une meilleure configuration")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_TestConfigCourante, "Test de la configuration courante")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_AucuneMeilleureConfig,
                  "Aucune meilleure configuration n'a été trouvée.")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_ModificationsSuggerees, "Modifications suggérées")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_ConfigSysteme, "Utiliser les paramètres de proxy par défaut du système")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_ConfigKovalin, "Utiliser des paramètres personnalisés")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_UrlConfig,
                  "Utiliser une adresse de configuration automatique (peut être lent)")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_Wpad,
                  "Détecter automatiquement les paramètres (Protocole WPAD, peut être très lent)")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_PourHttp, "Pour les connexions HTTP :")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_PourHttps, "Pour les connexions HTTPS :")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_Libelle_S, "%s :")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_AucunServeur, "(aucun serveur)")
KV_RESOURCESTRING(ResultatsTestsConfigClientsHttp_RS_NomFichierTraces, "TracesAutoProxy.log")

// Flags of AfficherResultats.
inline constexpr std::uint32_t AfficherResultats_ColonneProxy = 0x1;       // "Serveur proxy utilisé"
inline constexpr std::uint32_t AfficherResultats_ChercherMeilleure = 0x2;  // the search button

// The state's text and picture name.
std::string TexteEtatTestConfigHttp(TypeEtatTestConfigClientsHttp AEtat);
std::string ImageEtatTestConfigHttp(TypeEtatTestConfigClientsHttp AEtat);
// The HTML of one suggested configuration.
std::string HtmlPropositionConfigHttp(const TypePropositionModifConfigClientsHttp& AProposition);
// Where Shift+Ctrl writes a line's automatic-proxy trace.
std::string CheminTracesAutoProxy();

// The test addresses of the configuration, each with its result when one matches.
class TContenuSelecResultat : public TContenuSelec
{
  KV_CLASSE(TContenuSelecResultat, TContenuSelec)
  TContenuSelecResultat(IConfigClientsHttp* AConfig, TypeTabResultatsTestsConfigClientsHttp AResultats);

  bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
               std::int32_t& ANbLignes, std::uint8_t AMode) override;
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  std::string GetTexteTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre) override;
  TGraphic* GetImageCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                            TypeOptionsAffichageImageCellule& AOptionsImage) override;
  bool Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t AColonne, std::int32_t& ALigne) override;
  bool EstLectureSeule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  bool EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes, std::string& AMessage) override;
  bool ConfirmerSuppression(TListeSelec*, const std::vector<std::int32_t>&) override { return true; }
  void Supprimer(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes) override;

  // A confirmed input: ALigne -1 adds a test address, another renames a user's one.
  bool AppliquerSaisie(std::int32_t ALigne, const std::string& ATexte);
  // With Shift+Ctrl, editing a line with a trace writes it and opens it; true when done.
  bool OuvrirTraces(std::int32_t ALigne);
  bool LigneModifiable(std::int32_t ALigne);
  const std::vector<std::string>& Lignes() const { return FLignes; }
  // The result of a line's address, false when none matches.
  bool Resultat(std::int32_t ALigne, TypeResultatTestConfigClientsHttp& AResultat) const;

private:
  TRef<IConfigClientsHttp> FConfig;
  TypeTabResultatsTestsConfigClientsHttp FResultats;
  std::vector<std::string> FLignes;
};

// The results dialog: remembers whether a better configuration was asked for.
class TKVSelecAvecMeilleureConfiguration : public TKVSelec
{
  KV_CLASSE(TKVSelecAvecMeilleureConfiguration, TKVSelec)
  TKVSelecAvecMeilleureConfiguration(const std::string& ACaption, QWidget* AControl) : TKVSelec(ACaption, AControl) {}
  TKVSelecAvecMeilleureConfiguration(QObject* AOwner, const std::string& ACaption, TKVSkinData* ASkinData,
                                     const TRect& ARect)
      : TKVSelec(AOwner, ACaption, ASkinData, ARect)
  {
  }
  bool MeilleureConfigurationDemandee() const { return FMeilleureConfigurationDemandee; }
  void DemanderMeilleureConfiguration();

private:
  bool FMeilleureConfigurationDemandee = false;
};

// The suggested configurations, one HTML row each; validating applies the chosen one.
class TContenuSelecProposition : public TContenuSelec
{
  KV_CLASSE(TContenuSelecProposition, TContenuSelec)
  TContenuSelecProposition(IConfigClientsHttp* AConfig, TypeTabPropositionsModifConfigClientsHttp APropositions);

  bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
               std::int32_t& ANbLignes, std::uint8_t AMode) override;
  bool Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
               const std::vector<std::int32_t>& ADecoches) override;
  std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  bool GetOptionsAffichageCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne,
                                  TypeOptionsAffichageCellule& AOptions) override;
  std::int32_t GetHauteurLigne(TListeSelec* AListeSelec, std::int32_t ALigne) override;

private:
  TRef<IConfigClientsHttp> FConfig;
  TypeTabPropositionsModifConfigClientsHttp FPropositions;
};

// The results list's options (its columns keep the widths their texts need, the list scrolling
// across when the window is narrower), and the suggestions list's.
inline constexpr std::uint32_t OptionsListeResultats =
    OptionsListeSelec::LigneCreation | OptionsListeSelec::BoutonCrayon | OptionsListeSelec::BoutonPoubelle |
    OptionsListeSelec::ToucheSuppr | OptionsListeSelec::MultiSelection | OptionsListeSelec::LargeursPropres;
inline constexpr std::uint32_t OptionsListePropositions = OptionsListeSelec::HauteursVariables;
// The columns, title row, creation line, export and search button of a results form (the
// detail column wide enough for AResultats' details); the column of the suggestions form.
void PreparerSelecResultats(TKVSelecAvecMeilleureConfiguration& ASelec, std::uint32_t AFlags,
                            const TypeTabResultatsTestsConfigClientsHttp& AResultats = {});
void PreparerSelecPropositions(TKVSelec& ASelec);
// Shows the results modally over AControle; AFlags: the proxy column, the search button.
// True when a better configuration was asked for.
bool AfficherResultats(QWidget* AControle, IConfigClientsHttp* AConfig, const std::string& ATitre,
                       const TypeTabResultatsTestsConfigClientsHttp& AResultats, std::uint32_t AFlags);
// Shows the suggestions modally; the chosen one is applied.
void AfficherPropositions(QWidget* AControle, IConfigClientsHttp* AConfig,
                          const TypeTabPropositionsModifConfigClientsHttp& APropositions);
// Searches better configurations behind a wait window and offers them; without any, tells
// "Aucune meilleure configuration n'a été trouvée." when AMessageSiAucune.
void RechercherMeilleuresConfigs(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                 bool AMessageSiAucune);
// The form's "Tester la configuration": tests, shows, and after a failure offers the search
// (Shift+Ctrl: straight to the search).
void TesterConfigCourante(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente);
