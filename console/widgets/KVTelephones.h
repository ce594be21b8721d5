// The editor of a person's phone numbers: one line per kind asked for (home, mobile,
// office, fax), each with the kind's pictogram, a masked edit for the international
// dialling prefix and one for the number, and on the mobile line an "SMS" box telling
// whether the number takes text messages (enabled once a number is typed). The numbers are
// kept digits only, their last 12; the editor lays itself out and sizes itself to its lines
// at its next paint. The user's edits are reported, values set in code are not. GUI thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_Telephone.h"

KV_RESOURCESTRING(KVTelephones_RS_Telephones, "Téléphones")
KV_RESOURCESTRING(KVTelephones_RS_SMS, "SMS")

KV_ENUM(TypeGenreTelephone, std::uint8_t, TGTFixe, TGTMobile, TGTBureau, TGTFax)
using TypeGenresTelephones = TEnsemble<TypeGenreTelephone>;
inline constexpr std::size_t NOMBRE_GENRES_TELEPHONE = 4;

using TProcedureNumeroDuGenreChanged = std::function<void(TypeGenreTelephone AGenre, const std::string& AValeur)>;
using TProcedureIndicatifDuGenreChanged = std::function<void(TypeGenreTelephone AGenre, const std::string& AValeur)>;
using TProcedureAccepteSMSChanged = std::function<void(bool AAccepteSMS)>;

class TKVCheckBox;
class TKVEditMask;
class TKVLabel;
class TKVTelephonesEdit;

// One line of the editor. Its texts are what the edits hold, digits only.
class TPanelTelephoneEdition : public TKVCustomSkinPanel
{
  KV_CLASSE(TPanelTelephoneEdition, TKVCustomSkinPanel)
public:
  using TEvenementLigne = std::function<void(TPanelTelephoneEdition* ALigne)>;

  TPanelTelephoneEdition(TKVTelephonesEdit* AOwner, TypeGenreTelephone AGenre);
  ~TPanelTelephoneEdition() override;

  TypeGenreTelephone Genre() const { return FGenre; }
  const std::string& Numero() const { return FNumero; }
  const std::string& Indicatif() const { return FIndicatif; }
  bool GestionSMS() const { return FGestionSMS; }
  bool AccepteSMS() const { return FAccepteSMS; }
  // Store the text only; the edits follow at the next MettreAJour.
  void SetNumero(const std::string& AValeur) { FNumero = AValeur; }
  void SetIndicatif(const std::string& AValeur) { FIndicatif = AValeur; }
  void SetGestionSMS(bool AValeur);
  void SetAccepteSMS(bool AValeur);
  void MettreAJour();
  std::int32_t LargeurNecessaire();
  // The line's and its edits' sizes for the current scale.
  void AjusterTailles();

  TKVEditMask* EditIndicatif() const { return FEditIndicatif; }
  TKVEditMask* EditNumero() const { return FEditNumero; }
  TKVCheckBox* CheckBoxSMS() const { return FCheckBoxSMS; }

  void SetOnNumeroChange(TEvenementLigne A) { FOnNumeroChange = std::move(A); }
  void SetOnIndicatifChange(TEvenementLigne A) { FOnIndicatifChange = std::move(A); }
  void SetOnAccepteSMSChange(TEvenementLigne A) { FOnAccepteSMSChange = std::move(A); }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  void NumeroEdite();
  void IndicatifEdite();
  void SMSClique();

  TypeGenreTelephone FGenre;
  std::string FIndicatif, FNumero;
  bool FGestionSMS = false, FAccepteSMS = false;
  TKVEditMask* FEditIndicatif = nullptr;  // child
  TKVEditMask* FEditNumero = nullptr;     // child
  TKVCheckBox* FCheckBoxSMS = nullptr;    // child
  TEvenementLigne FOnNumeroChange, FOnIndicatifChange, FOnAccepteSMSChange;
};

class TKVTelephonesEdit : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVTelephonesEdit, TKVCustomSkinPanel)
public:
  explicit TKVTelephonesEdit(QWidget* AParent = nullptr);
  ~TKVTelephonesEdit() override;

  // Digits only.
  std::string GetNumero(TypeGenreTelephone AGenre) const;
  std::string GetIndicatif(TypeGenreTelephone AGenre) const;
  void SetNumero(TypeGenreTelephone AGenre, const std::string& AValeur);
  void SetIndicatif(TypeGenreTelephone AGenre, const std::string& AValeur);
  // True when the digits of AValeur differ from those stored (then stored; the number
  // keeps its last 12 digits).
  bool AffecterNumeroGenre(TypeGenreTelephone AGenre, const std::string& AValeur);
  bool AffecterIndicatifGenre(TypeGenreTelephone AGenre, const std::string& AValeur);
  void Vider();

  TypeGenresTelephones GenreTelephones() const { return FGenreTelephones; }
  void SetGenreTelephones(TypeGenresTelephones AValeur);
  bool GestionSMS() const { return FGestionSMS; }
  void SetGestionSMS(bool AValeur);
  bool AccepteSMS() const { return FAccepteSMS; }

  void SetNumeroDuGenreChanged(TProcedureNumeroDuGenreChanged A) { FNumeroDuGenreChanged = std::move(A); }
  void SetIndicatifDuGenreChanged(TProcedureIndicatifDuGenreChanged A) { FIndicatifDuGenreChanged = std::move(A); }
  void SetAccepteSMSChanged(TProcedureAccepteSMSChanged A) { FAccepteSMSChanged = std::move(A); }

  TKVLabel* Libelle() const { return FLibelle; }
  TPanelTelephoneEdition* Panneau(TypeGenreTelephone AGenre) const { return FPanneaux[AGenre]; }
  // A layout waits for the next paint.
  bool MiseEnPageDemandee() const { return FMiseEnPageDemandee; }
  void MettreAJourPanneaux();

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;

private:
  void DemanderMiseEnPage();
  void MettreEnPage();

  TKVLabel* FLibelle = nullptr;  // child
  std::array<TypeTelephone, NOMBRE_GENRES_TELEPHONE> FTelephones{};
  std::array<TPanelTelephoneEdition*, NOMBRE_GENRES_TELEPHONE> FPanneaux{};  // children
  bool FAccepteSMS = false;
  bool FMiseEnPageDemandee = true;
  bool FEnMiseAJour = false;
  TypeGenresTelephones FGenreTelephones{TGTFixe, TGTMobile, TGTBureau};
  bool FGestionSMS = false;
  TProcedureNumeroDuGenreChanged FNumeroDuGenreChanged;
  TProcedureIndicatifDuGenreChanged FIndicatifDuGenreChanged;
  TProcedureAccepteSMSChanged FAccepteSMSChanged;
};
