// The choice lists of the HTTP configuration form: known proxies, bypass entries and
// automatic-configuration addresses, each a pop-up choice form over the console's live
// configuration, where the user adds, renames and deletes what he typed (entries found
// automatically stay read-only) and tests the selected proxy or address. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/lists/selection/KVSelec.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"

class IAttente;

KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_ServeursProxy, "Serveurs proxy")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_ServeursAccesDirect, "Serveurs en accès direct")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_AdressesConfigAuto, "Adresses de configuration automatique")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_Tester, "Tester")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_PasDeServeurProxy, "(pas de serveur proxy)")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_AdresseMalFormee_S, "\"%s\" n'est pas une adresse bien formée.")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_TestProxy_S, "Test du serveur proxy %s")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_TestSansProxy, "Test sans passer par un serveur proxy")
KV_RESOURCESTRING(ChoixConfigClientsHttp_RS_TestUrlConfig_S, "Test de l'adresse de configuration automatique %s")

// The longest text typed in a line.
inline constexpr std::int32_t LongueurMaxSaisieConfigHttp = 200;

// True when ATexte splits as a URL; otherwise shows "… n'est pas une adresse bien formée.".
bool VerifierAdresseConfigHttp(const std::string& ATexte);
// Shift and Ctrl held, no other modifier. Tests replace the reading (nullptr restores it).
bool ShiftCtrlEnfonces();
void DefinirLectureShiftCtrl(std::function<bool()> ALecture);

// One text per line, read from the configuration at each load; one text column. The
// creation line and the edition of a modifiable line open an in-place input of at most
// 200 characters; the text is trimmed, an empty one changes nothing.
class TContenuSelecListeConfigHttp : public TContenuSelec
{
  KV_CLASSE(TContenuSelecListeConfigHttp, TContenuSelec)
  explicit TContenuSelecListeConfigHttp(IConfigClientsHttp* AConfig);

  bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
               std::int32_t& ANbLignes, std::uint8_t AMode) override;
  std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  bool Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t AColonne, std::int32_t& ALigne) override;
  bool EstLectureSeule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  bool EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes, std::string& AMessage) override;
  bool ConfirmerSuppression(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes) override;
  void Supprimer(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes) override;

  // What a confirmed input does: ALigne -1 creates, another renames that line. False when
  // nothing changed (blank text, malformed address, a read-only line).
  bool AppliquerSaisie(std::int32_t ALigne, const std::string& ATexte);
  const std::vector<std::string>& Lignes() const { return FLignes; }
  // The line of a text (case ignored), -1 when none.
  std::int32_t LigneDe(const std::string& ATexte) const;
  // The text behind a line ("" for the empty proxy row).
  virtual std::string ValeurLigne(std::int32_t ALigne) const;
  virtual bool LigneModifiable(std::int32_t ALigne);
  // The current choice (preselected, replaced by a new or renamed text in the one-row lists).
  const std::string& Choix() const { return FChoix; }

protected:
  virtual std::vector<std::string> LireLignes() = 0;
  virtual bool EstModifiable(const std::string& ATexte) = 0;
  virtual void Ajouter(const std::string& ATexte) = 0;
  virtual void Renommer(const std::string& AAvant, const std::string& AApres) = 0;
  virtual void SupprimerTextes(const std::vector<std::string>& ATextes) = 0;
  virtual bool AdresseExigee() const { return false; }
  // The one-row lists take the new text as their choice; the checked list does not.
  virtual bool ChoixUnique() const { return true; }

  TRef<IConfigClientsHttp> FConfig;
  std::vector<std::string> FLignes;
  std::string FChoix;
};

// An empty row ("(pas de serveur proxy)") then the known proxies; the choice sets the
// custom HTTP or HTTPS proxy.
class TContenuSelecProxy : public TContenuSelecListeConfigHttp
{
  KV_CLASSE(TContenuSelecProxy, TContenuSelecListeConfigHttp)
  TContenuSelecProxy(IConfigClientsHttp* AConfig, bool AHttps);
  bool Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
               const std::vector<std::int32_t>& ADecoches) override;
  std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  std::string ValeurLigne(std::int32_t ALigne) const override;
  bool LigneModifiable(std::int32_t ALigne) override;

protected:
  std::vector<std::string> LireLignes() override;
  bool EstModifiable(const std::string& ATexte) override;
  void Ajouter(const std::string& ATexte) override;
  void Renommer(const std::string& AAvant, const std::string& AApres) override;
  void SupprimerTextes(const std::vector<std::string>& ATextes) override;

private:
  bool FHttps;
};

// The known bypass entries, the custom list's checked; validating sets that list.
class TContenuSelecException : public TContenuSelecListeConfigHttp
{
  KV_CLASSE(TContenuSelecException, TContenuSelecListeConfigHttp)
  explicit TContenuSelecException(IConfigClientsHttp* AConfig);
  bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
               std::int32_t& ANbLignes, std::uint8_t AMode) override;
  bool Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
               const std::vector<std::int32_t>& ADecoches) override;

protected:
  std::vector<std::string> LireLignes() override;
  bool EstModifiable(const std::string& ATexte) override;
  void Ajouter(const std::string& ATexte) override;
  void Renommer(const std::string& AAvant, const std::string& AApres) override;
  void SupprimerTextes(const std::vector<std::string>& ATextes) override;
  bool ChoixUnique() const override { return false; }
};

// The known automatic-configuration addresses; every one may be deleted, a typed one must
// be a URL; the choice sets the address in use.
class TContenuSelecUrlConfig : public TContenuSelecListeConfigHttp
{
  KV_CLASSE(TContenuSelecUrlConfig, TContenuSelecListeConfigHttp)
  explicit TContenuSelecUrlConfig(IConfigClientsHttp* AConfig);
  bool Valider(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ACoches,
               const std::vector<std::int32_t>& ADecoches) override;

protected:
  std::vector<std::string> LireLignes() override;
  bool EstModifiable(const std::string&) override { return true; }
  void Ajouter(const std::string& ATexte) override;
  void Renommer(const std::string& AAvant, const std::string& AApres) override;
  void SupprimerTextes(const std::vector<std::string>& ATextes) override;
  bool AdresseExigee() const override { return true; }
};

// The "Tester" button of the proxy list: tests the single selected row and shows the
// results; the list stays open.
class TTesteurProxy
{
public:
  TTesteurProxy(IConfigClientsHttp* AConfigHttp, IAttente* AAttente, TKVSelec* ASelec, TContenuSelecProxy* AContenu)
      : FConfigHttp(AConfigHttp), FAttente(AAttente), FSelec(ASelec), FContenuSelec(AContenu)
  {
  }
  TypeResultatActionCustom Tester(const TRect& ARectListe);

private:
  IConfigClientsHttp* FConfigHttp;
  IAttente* FAttente;
  TKVSelec* FSelec;
  TContenuSelecProxy* FContenuSelec;
};

// The "Tester" button of the address list.
class TTesteurUrlConfig
{
public:
  TTesteurUrlConfig(IConfigClientsHttp* AConfigHttp, IAttente* AAttente, TKVSelec* ASelec,
                    TContenuSelecUrlConfig* AContenu)
      : FConfigHttp(AConfigHttp), FAttente(AAttente), FSelec(ASelec), FContenuSelec(AContenu)
  {
  }
  TypeResultatActionCustom Tester(const TRect& ARectListe);

private:
  IConfigClientsHttp* FConfigHttp;
  IAttente* FAttente;
  TKVSelec* FSelec;
  TContenuSelecUrlConfig* FContenuSelec;
};

// The lists' options (one row or checks, a creation line, a pencil and a bin) and column.
inline constexpr std::uint32_t OptionsListeChoixConfigHttp = OptionsListeSelec::LigneCreation |
                                                             OptionsListeSelec::BoutonCrayon |
                                                             OptionsListeSelec::BoutonPoubelle | OptionsListeSelec::ToucheSuppr;
void PreparerSelecChoixConfigHttp(TKVSelec& ASelec);

// The three lists, modal beside AControle; what is validated goes to the configuration.
void ChoisirProxy(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente, bool AHttps);
void ChoisirExceptionsProxies(QWidget* AControle, IConfigClientsHttp* AConfig);
void ChoisirUrlConfigProxies(QWidget* AControle, IConfigClientsHttp* AConfig, IAttente* AAttente);

// Called with each choice form of this unit and of the results before it shows, so that a
// test can drive it; none by default.
void DefinirObservateurSelecConfigHttp(std::function<void(TKVSelec*)> AObservateur);
void NotifierOuvertureSelecConfigHttp(TKVSelec* ASelec);
