// A server's address and TCP port, each edited in place by a click on its field, with an
// optional button that fills them from the search for servers on the local network. The
// frame keeps no value of its own beyond the port shown: each entry is handed to the
// owner's events, and the owner shows the values it keeps through Initialiser.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"

class TKVFlatBoutonImage;
class TKVLabel;
class TKVPanelEdit;

KV_RESOURCESTRING(Frame_ConnexionServeurAvecDecouverte_RS_Selectionner, "Sélectionner")

class TFrame_ConnexionServeurAvecDecouverte : public TKVSkinFrame
{
  KV_CLASSE(TFrame_ConnexionServeurAvecDecouverte, TKVSkinFrame)
  using TSurSaisieAdresse = std::function<void(const std::string& AAdresse)>;
  using TSurSaisiePort = std::function<void(std::uint16_t APort)>;
  using TSurEvenement = std::function<void()>;

  explicit TFrame_ConnexionServeurAvecDecouverte(QWidget* AOwner);
  ~TFrame_ConnexionServeurAvecDecouverte() override;

  // The fields show AHote and APort; they and the search button answer clicks when AActif.
  void Initialiser(const std::string& AHote, std::uint16_t APort, bool AActif);
  // Shows the search button and its label; the three discovery parameters go to the
  // search's compatibility verdict unchanged. An empty title or instruction keeps the
  // search dialog's own.
  void ActiverRechercheUDP(std::int32_t ANombreNumerosVersion, std::int32_t AProduits, std::int32_t AApplications,
                           bool AAvecNomBase, const std::string& ATitre, const std::string& AConsigne);

  // After a host entry or a search: the host, without its spaces unless it reads as an
  // IPv4 address.
  void SetSurSaisieAdresse(TSurSaisieAdresse AEvenement) { FSurSaisieAdresse = std::move(AEvenement); }
  // A valid port different from the one shown was entered, or a search found one.
  void SetSurSaisiePort(TSurSaisiePort AEvenement) { FSurSaisiePort = std::move(AEvenement); }
  // After a validated port entry.
  void SetSurApresSaisiePort(TSurEvenement AEvenement) { FSurApresSaisiePort = std::move(AEvenement); }
  // After every port entry and every search.
  void SetSurFinSaisie(TSurEvenement AEvenement) { FSurFinSaisie = std::move(AEvenement); }

  // The owner sets the labels' captions.
  TKVLabel* LabelAdresseIP() const { return FLabelAdresseIP; }
  TKVLabel* LabelPortTCP() const { return FLabelPortTCP; }
  TKVLabel* LabelRechercheUDP() const { return FLabelRechercheUDP; }
  TKVPanelEdit* EditAdresseIP() const { return FEditAdresseIP; }
  TKVPanelEdit* EditPortTCP() const { return FEditPortTCP; }
  TKVFlatBoutonImage* BtnRechercheUDP() const { return FBtnRechercheUDP; }
  std::uint16_t Port() const { return FPort; }

  // What a click on each field and on the button does (the in-place entries are modal).
  void EditAdresseIPClick();
  void EditPortTCPClick();
  void BtnRechercheUDPClick();

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  // The host handed to SurSaisieAdresse; nothing when only spaces were given.
  void ChangerAdresse(const std::string& AAdresse);
  // A port entered or found: the event when it is valid and, for an entry, new.
  bool PortValide(std::uint16_t APort) const;

  TKVLabel* FLabelAdresseIP = nullptr;
  TKVPanelEdit* FEditAdresseIP = nullptr;
  TKVLabel* FLabelPortTCP = nullptr;
  TKVPanelEdit* FEditPortTCP = nullptr;
  TKVLabel* FLabelRechercheUDP = nullptr;
  TKVFlatBoutonImage* FBtnRechercheUDP = nullptr;

  std::uint16_t FPort = 0;
  std::int32_t FNombreNumerosVersion = 0;
  std::int32_t FProduits = 0;
  std::int32_t FApplications = 0;
  bool FAvecNomBase = false;
  std::string FTitreRecherche;
  std::string FConsigneRecherche;
  TSurSaisieAdresse FSurSaisieAdresse;
  TSurSaisiePort FSurSaisiePort;
  TSurEvenement FSurApresSaisiePort;
  TSurEvenement FSurFinSaisie;
};
